list(APPEND TARVIK_PROFILES_SOURCES
    image/Qv_ColorImageIF.h
    image/Qv_ColorImageIF.cpp
    image/Qv_ColorImage.h
    image/Qv_ColorImage.cpp
    image/Qv_ColorImagePsd.cpp
    image/Qv_ColorImageTone.cpp
)
