list(APPEND TARVIK_PROFILES_SOURCES
    spectral/IccFields.h spectral/IccFields.cpp
    spectral/SpectralViewingConditions.h spectral/SpectralViewingConditions.cpp
    spectral/MultiProcessTag.h spectral/MultiProcessTag.cpp
    spectral/SpectralProfileBytes.h spectral/SpectralProfileBytes.cpp
    spectral/SpectralChain.h spectral/SpectralChain.cpp
    spectral/SpectralFolderProfiles.h spectral/SpectralFolderProfiles.cpp
    spectral/Qv_SpectralCMMIF.h spectral/Qv_SpectralCMMIF.cpp
    spectral/Qv_SpectralCMM.h spectral/Qv_SpectralCMM.cpp
    spectral/Qv_SpectralCMM_LCMS.h spectral/Qv_SpectralCMM_LCMS.cpp spectral/SpectralObserverFile.cpp
    spectral/Qv_SpectralCMM_LCL.h spectral/Qv_SpectralCMM_LCL.cpp
)
