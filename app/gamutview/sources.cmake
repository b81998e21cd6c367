list(APPEND TARVIK_APP_SOURCES
    gamutview/Qv_Tarvik_ProfileViewWindow.h gamutview/Qv_Tarvik_ProfileViewWindow.cpp
)
