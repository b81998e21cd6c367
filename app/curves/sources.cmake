# The profile curve editor: spline curves, the spline widget, the editor dialog and its curve files.
list(APPEND TARVIK_APP_SOURCES
    curves/aaSpline.h
    curves/aaCurve.h curves/aaCurve.cpp
    curves/aaCubicSpline.h curves/aaCubicSpline.cpp
)
list(APPEND TARVIK_APP_SOURCES
    curves/SplineDisplayerWidget.h curves/SplineDisplayerWidget.cpp
)
list(APPEND TARVIK_APP_SOURCES
    curves/Qv_Tarvik_CurveFile.h curves/Qv_Tarvik_CurveFile.cpp
    curves/Qv_Tarvik_EditProfileDialog.h curves/Qv_Tarvik_EditProfileDialog.cpp curves/Qv_Tarvik_EditProfileDialog.ui
)
