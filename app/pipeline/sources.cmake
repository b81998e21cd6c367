list(APPEND TARVIK_CONVERSION_SOURCES
    pipeline/Qv_Tarvik_SpectralSettings.h pipeline/Qv_Tarvik_SpectralSettings.cpp
    pipeline/Qv_Tarvik_SpectralRows.h
    pipeline/Qv_Tarvik_ConversionSteps.h pipeline/Qv_Tarvik_ConversionSteps.cpp
    pipeline/Qv_Tarvik_SpaceNumbers.h
    pipeline/Qv_Tarvik_BandRunner.h pipeline/Qv_Tarvik_BandRunner.cpp
    pipeline/Qv_Tarvik_FileProfile.h pipeline/Qv_Tarvik_FileProfile.cpp
    pipeline/Qv_Tarvik_FileReading.h pipeline/Qv_Tarvik_FileReading.cpp
    pipeline/Qv_Tarvik_SetUpProfile.h pipeline/Qv_Tarvik_SetUpProfile.cpp
    pipeline/Qv_Tarvik_SpotMix.h pipeline/Qv_Tarvik_SpotMix.cpp
    pipeline/Qv_Tarvik_HeldProfile.h pipeline/Qv_Tarvik_HeldProfile.cpp
    pipeline/Qv_Tarvik_ProfileInUse.h pipeline/Qv_Tarvik_ProfileInUse.cpp
    pipeline/Qv_Tarvik_AssumedProfiles.h pipeline/Qv_Tarvik_AssumedProfiles.cpp
)
