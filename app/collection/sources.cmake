list(APPEND TARVIK_APP_SOURCES
    collection/Qv_Tarvik_CollectionWindow.h collection/Qv_Tarvik_CollectionWindow.cpp
)
