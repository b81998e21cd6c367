list(APPEND TARVIK_PROFILES_SOURCES
    platform/Qv_ColorPlatformIF.h
    platform/Qv_ColorPlatform_Linux.h platform/Qv_ColorPlatform_Linux.cpp
    platform/Qv_ColorProfile_Linux.h platform/Qv_ColorProfile_Linux.cpp
)
