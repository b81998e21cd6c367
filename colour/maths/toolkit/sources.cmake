list(APPEND TARVIK_MATHS_SOURCES
    toolkit/RowBands.h
    toolkit/UsableCores.h
    toolkit/UsableCores.cpp
    toolkit/SpectrumTools.h
    toolkit/SpectrumTools.cpp
    toolkit/StatusDensity.h
    toolkit/StatusDensity.cpp
    toolkit/FixedD50Weighting.h
    toolkit/FixedD50Weighting.cpp
    toolkit/ReflectanceEstimate.h
    toolkit/ReflectanceEstimate.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    toolkit/CubicSplines.h
    toolkit/CubicSplines.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    toolkit/ExtractionRules.h
    toolkit/ExtractionRules.cpp
    toolkit/SetPairing.h
    toolkit/SetPairing.cpp
    toolkit/PatchExtraction.h
    toolkit/PatchExtraction.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    toolkit/GreyBalance.h
    toolkit/GreyBalance.cpp
    toolkit/GreyCurves.h
    toolkit/GreyCurves.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    toolkit/DataFlags.h
    toolkit/WhiteBlackNormalisation.h
    toolkit/WhiteBlackNormalisation.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    toolkit/ShadingCheck.h
    toolkit/ShadingCheck.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    toolkit/FloatArray.h
    toolkit/TargetGrid.h
    toolkit/TargetGrid.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    toolkit/GridAlignment.h
    toolkit/GridAlignment.cpp
    toolkit/ReferenceComparison.h
    toolkit/ReferenceComparison.cpp
    toolkit/LightnessCorrections.h
    toolkit/LightnessCorrections.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    toolkit/SpectralRefresh.h
    toolkit/SpectralRefresh.cpp
    toolkit/GridSmoothing.h
    toolkit/GridSmoothing.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    toolkit/WedgeSmoothing.h
    toolkit/WedgeSmoothing.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    toolkit/LinearisationCurves.h
    toolkit/LinearisationCurves.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    toolkit/GridExtrapolation.h
    toolkit/GridExtrapolation.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    toolkit/ChromaPlus.h
    toolkit/ChromaPlus.cpp
    toolkit/SingleColours.h
    toolkit/SingleColours.cpp
)
