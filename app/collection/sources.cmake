list(APPEND TARVIK_APP_SOURCES
    collection/Qv_Tarvik_CollectionWindow.h collection/Qv_Tarvik_CollectionWindow.cpp
    collection/Qv_Tarvik_CollectionWindowPanel.cpp collection/Qv_Tarvik_CollectionWindowForm.cpp
    collection/Qv_Tarvik_ElidedLabel.h collection/Qv_Tarvik_ElidedLabel.cpp
    collection/Qv_Tarvik_ImageFileDialog.h collection/Qv_Tarvik_ImageFileDialog.cpp
    collection/Qv_Tarvik_CurveEditor.h collection/Qv_Tarvik_CurveEditor.cpp
    collection/Qv_Tarvik_LoadImageWorker.h collection/Qv_Tarvik_LoadImageWorker.cpp
    collection/Qv_Tarvik_ImageViewer.h collection/Qv_Tarvik_ImageViewer.cpp
    collection/Qv_Tarvik_ResultWorker.h collection/Qv_Tarvik_ResultWorker.cpp
    collection/Qv_Tarvik_MixStripWorker.h collection/Qv_Tarvik_MixStripWorker.cpp
    collection/Qv_Tarvik_ImageMatcher.h collection/Qv_Tarvik_ImageMatcherForm.h
    collection/Qv_Tarvik_ImageMatcher.cpp collection/Qv_Tarvik_ImageMatcherView.cpp
    collection/Qv_Tarvik_ImageMatcherProfiles.h collection/Qv_Tarvik_ImageMatcherState.h
    collection/Qv_Tarvik_ImageMatcherFixedPoints.cpp
    collection/Qv_Tarvik_ImageMatcherClouds.cpp collection/Qv_Tarvik_ImageMatcherExport.cpp
    collection/Qv_Tarvik_ImageMatcherImageFile.cpp collection/Qv_Tarvik_ImageMatcherResult.cpp
    collection/Qv_Tarvik_ImageMatcherGamut.cpp collection/Qv_Tarvik_ImageMatcherLight.cpp
    collection/Qv_Tarvik_ImageKindNames.h collection/Qv_Tarvik_ImageKindNames.cpp
    collection/collection.qrc
)
