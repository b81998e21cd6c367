list(APPEND TARVIK_PROFILES_SOURCES
    core/Qv_ColorProfileIF.h core/Qv_ColorProfileIF.cpp
    core/Qv_ColorProfile.h core/Qv_ColorProfile.cpp core/Qv_ColorProfileList.cpp
    core/ProfileFolderWalk.h core/ProfileFolderWalk.cpp
    core/ProfileFile.h core/ProfileFile.cpp
    core/Qv_ColorProfileDCPSeam.h core/Qv_ColorProfileDCPSeam.cpp
    core/Qv_ColorResourceIF.h core/Qv_ColorResource.h core/Qv_ColorResource.cpp
    core/Qv_Tessivo.qrc
    core/IccTagTable.h core/IccTagTable.cpp
    core/IccTagEditor.h core/IccTagEditor.cpp
    core/IccByteOrder.h core/IccByteOrder.cpp
    core/IccIdentityProfiles.h core/IccIdentityProfiles.cpp
)
