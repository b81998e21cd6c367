list(APPEND TARVIK_MATHS_SOURCES
    curves/Curves.h
    curves/Curves.cpp
)
