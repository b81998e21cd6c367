list(APPEND TARVIK_MATHS_SOURCES
    files/CgatsText.h
    files/CgatsText.cpp
    files/FirstWord.h
    files/FirstWord.cpp
    files/MeasurementText.h
    files/MeasurementText.cpp
    files/OpenedFile.h
    files/OpenedFile.cpp
    files/FileStamp.h
    files/FileStamp.cpp
    files/CgatsColumns.h
    files/CgatsColumns.cpp
    files/CgatsProbes.h
    files/CgatsProbes.cpp
    files/CgatsReader.h
    files/CgatsReader.cpp
    files/CgatsValues.h
    files/CgatsValues.cpp
    files/CgatsLayout.h
    files/CgatsScan.cpp
    files/CgatsColumnRoles.cpp
    files/CgatsPatches.h
    files/CgatsPatches.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    files/AtomicTextFile.h
    files/AtomicTextFile.cpp
    files/FileReplacement.h
    files/FileReplacement.cpp
    files/FolderEntries.h
    files/FolderEntries.cpp
    files/HeldReplacement.h
    files/HeldReplacement.cpp
    files/CgatsNumbers.h
    files/CgatsNumbers.cpp
    files/CgatsWriters.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    files/ReferenceHeader.h
    files/CgatsBlockReaders.h
    files/CgatsBlockReaders.cpp
)
list(APPEND TARVIK_MATHS_SOURCES
    files/ProfileLimit.h
    files/DescriptorPaths.h
)
