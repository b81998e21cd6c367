# The hot folders' conversion, without a window: its worker and what it moves, reads and writes.
list(APPEND TARVIK_CONVERSION_SOURCES
    batch/Qv_Tarvik_HotfolderWorker.h batch/Qv_Tarvik_HotfolderWorker.cpp
    batch/Qv_Tarvik_HotfolderWorkerSetUp.cpp
    batch/Qv_Tarvik_HotfolderWorkerFiles.cpp batch/Qv_Tarvik_HotfolderWorkerFilling.cpp
    batch/Qv_Tarvik_HotfolderMoves.h batch/Qv_Tarvik_HotfolderMoves.cpp
    batch/Qv_Tarvik_HotfolderWorkerConversion.cpp
    batch/Qv_Tarvik_HotfolderWorkerMetadata.cpp batch/Qv_Tarvik_HotfolderWorkerKinds.cpp batch/Qv_Tarvik_HotfolderWorkerPairs.cpp batch/Qv_Tarvik_HotfolderSource.h
    batch/Qv_Tarvik_HotfolderPairNote.h batch/Qv_Tarvik_HotfolderPairNote.cpp
    batch/Qv_Tarvik_HotfolderKeptNote.h batch/Qv_Tarvik_HotfolderKeptNote.cpp
    batch/HotfolderNoteFile.h batch/HotfolderNoteFile.cpp
    batch/Qv_Tarvik_HotfolderVersions.h batch/Qv_Tarvik_HotfolderVersions.cpp
    batch/FileDigest.h batch/FileDigest.cpp
    batch/Qv_Tarvik_HotfolderRetry.h batch/Qv_Tarvik_HotfolderRetry.cpp
    batch/Qv_Tarvik_HotfolderFolder.h batch/Qv_Tarvik_HotfolderFolder.cpp
    batch/Qv_Tarvik_HotfolderFiles.h batch/Qv_Tarvik_HotfolderFiles.cpp
    batch/Qv_Tarvik_HotfolderTake.h batch/Qv_Tarvik_HotfolderTake.cpp
    batch/Qv_Tarvik_HotfolderFileMove.cpp batch/Qv_Tarvik_HotfolderGiveBack.cpp
    batch/Qv_Tarvik_ExiftoolSession.h batch/Qv_Tarvik_ExiftoolSession.cpp
    batch/Qv_Tarvik_CarrierHandOver.h batch/Qv_Tarvik_CarrierHandOver.cpp
)
# The hot folders' panel and list.
list(APPEND TARVIK_APP_SOURCES
    batch/Qv_Tarvik_HotfolderItem.h batch/Qv_Tarvik_HotfolderItem.cpp
    batch/Qv_Tarvik_HotfolderList.h batch/Qv_Tarvik_HotfolderList.cpp
    batch/Qv_Tarvik_HotfolderItemWidget.h batch/Qv_Tarvik_HotfolderItemWidget.cpp
    batch/Qv_Tarvik_HotfolderListWidget.h batch/Qv_Tarvik_HotfolderListWidget.cpp
)
