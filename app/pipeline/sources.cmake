list(APPEND TARVIK_APP_SOURCES
    pipeline/Qv_Tarvik_SpectralPixel.h pipeline/Qv_Tarvik_SpectralPixel.cpp
    pipeline/Qv_Tarvik_ConversionSteps.h pipeline/Qv_Tarvik_ConversionSteps.cpp
    pipeline/Qv_Tarvik_BandRunner.h pipeline/Qv_Tarvik_BandRunner.cpp
    pipeline/Qv_Tarvik_FileProfile.h pipeline/Qv_Tarvik_FileProfile.cpp
)
