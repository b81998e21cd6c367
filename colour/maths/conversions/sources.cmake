list(APPEND TARVIK_MATHS_SOURCES
    conversions/LabConversions.h
    conversions/LabConversions.cpp
    conversions/LuvConversions.h
    conversions/LuvConversions.cpp
    conversions/Chromaticity.h
    conversions/Chromaticity.cpp
    conversions/ChromaHue.h
    conversions/ChromaHue.cpp
    conversions/HunterLab.h
    conversions/HunterLab.cpp
    conversions/ConeResponse.h
    conversions/ConeResponse.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    conversions/ColourDifferences.h
    conversions/ColourDifferences.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    conversions/IntegerHls.h
    conversions/IntegerHls.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    conversions/ColourTemperature.h
    conversions/ColourTemperature.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    conversions/FixedRgbMatrices.h
    conversions/FixedRgbMatrices.cpp
    conversions/AtdModel.h
    conversions/AtdModel.cpp
    conversions/HsvHls.h
    conversions/HsvHls.cpp
    conversions/TransferFunctions.h
    conversions/TransferFunctions.cpp
    conversions/SevenColour.h
    conversions/SevenColour.cpp
    conversions/Interpolation1D.h
    conversions/Interpolation1D.cpp
)
