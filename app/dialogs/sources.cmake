list(APPEND TARVIK_APP_SOURCES
    dialogs/Qv_Tarvik_PreferencesDialog.h dialogs/Qv_Tarvik_PreferencesDialog.cpp
)
