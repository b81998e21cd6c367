list(APPEND TARVIK_APP_SOURCES
    dialogs/Qv_Tarvik_PreferencesDialog.h dialogs/Qv_Tarvik_PreferencesDialog.cpp
    dialogs/Qv_Tarvik_PreferencesDialog.ui
    dialogs/Qv_Tarvik_ProfilePrivateDataDialog.h dialogs/Qv_Tarvik_ProfilePrivateDataDialog.cpp
    dialogs/Qv_Tarvik_ProfilePrivateDataDialog.ui
    dialogs/Qv_Tarvik_MonitorProfileDialog.h dialogs/Qv_Tarvik_MonitorProfileDialog.cpp
    dialogs/Qv_Tarvik_MonitorProfileDialog.ui
    dialogs/Qv_Tarvik_RenderingIntentList.h dialogs/Qv_Tarvik_RenderingIntentList.cpp
    dialogs/Qv_Tarvik_CurveEditorLauncher.h dialogs/Qv_Tarvik_CurveEditorLauncher.cpp
    dialogs/Qv_Tarvik_MakerProfileFilter.h dialogs/Qv_Tarvik_MakerProfileFilter.cpp
    dialogs/Qv_Tarvik_ProfileEntries.h dialogs/Qv_Tarvik_ProfileEntries.cpp
    dialogs/Qv_Tarvik_ProfileKinds.h dialogs/Qv_Tarvik_ProfileKinds.cpp
    dialogs/Qv_Tarvik_ScreenFit.h dialogs/Qv_Tarvik_ScreenFit.cpp
    dialogs/Qv_Tarvik_SaveFileDialog.h dialogs/Qv_Tarvik_SaveFileDialog.cpp
    dialogs/Qv_Tarvik_WorkProfileDialog.h dialogs/Qv_Tarvik_WorkProfileDialog.cpp
    dialogs/Qv_Tarvik_WorkProfileDialog.ui
    dialogs/Qv_Tarvik_SpotListDialog.h dialogs/Qv_Tarvik_SpotListDialog.cpp dialogs/Qv_Tarvik_SpotListDialog.ui
    dialogs/Qv_Tarvik_OutputProfileDialog.h dialogs/Qv_Tarvik_OutputProfileDialog.cpp
    dialogs/Qv_Tarvik_OutputProfileDialog.ui
    dialogs/Qv_Tarvik_ImageProfileDialog.h dialogs/Qv_Tarvik_ImageProfileDialog.cpp
    dialogs/Qv_Tarvik_ImageProfileDialog.ui
)
