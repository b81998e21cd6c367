# The profile curve editor: spline curves, the spline widget, the editor dialog and its curve files.
list(APPEND TARVIK_APP_SOURCES
    curves/aaSpline.h
    curves/aaCurve.h curves/aaCurve.cpp
    curves/aaCubicSpline.h curves/aaCubicSpline.cpp
)
list(APPEND TARVIK_APP_SOURCES
    curves/SplineDisplayerWidget.h curves/SplineDisplayerWidget.cpp
)
