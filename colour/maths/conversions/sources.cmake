list(APPEND TARVIK_MATHS_SOURCES
    conversions/LabConversions.h
    conversions/LabConversions.cpp
)
