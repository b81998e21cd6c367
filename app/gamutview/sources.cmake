list(APPEND TARVIK_APP_SOURCES
    gamutview/VertexData.h
    gamutview/GamutMeshBuilder.h gamutview/GamutMeshBuilder.cpp
    gamutview/glObject.h gamutview/glObject.cpp
    gamutview/GeometryEngine.h gamutview/GeometryEngine.cpp
    gamutview/gamutview_shaders.qrc
    gamutview/ProfileViewWidget.h gamutview/ProfileViewWidget.cpp
    gamutview/Qv_Tarvik_ProfileViewWindow.h gamutview/Qv_Tarvik_ProfileViewWindow.cpp
    gamutview/Qv_Tarvik_ProfileViewWindow.ui
)
