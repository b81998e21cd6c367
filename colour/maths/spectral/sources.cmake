list(APPEND TARVIK_MATHS_SOURCES
    spectral/StandardTables.h
    spectral/StandardTables.cpp
    spectral/SpectralRefinement.h
    spectral/SpectralRefinement.cpp
    spectral/ToneCurveMidpoints.h
    spectral/ToneCurveMidpoints.cpp
    spectral/SpectralWeighting.h
    spectral/SpectralWeighting.cpp
)
