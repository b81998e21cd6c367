# The colour worlds on Little CMS (included from match/sources.cmake).
list(APPEND TARVIK_PROFILES_SOURCES
    lcms/Qv_ColorWorld_LCMS.h
    lcms/Qv_ColorWorld_LCMS.cpp
    lcms/Qv_LcmsWorldContext.h
    lcms/Qv_LcmsWorldContext.cpp
    lcms/Qv_LcmsImageRows.h
    lcms/Qv_LcmsImageRows.cpp
    lcms/Qv_LcmsLabV2Reader.h
    lcms/Qv_LcmsLabV2Reader.cpp
)
