list(APPEND TARVIK_MATHS_SOURCES
    records/ColourRecords.h
    records/Spectrum.h
    records/FixedText.h
    records/GColor.h
    records/KLevels.h
    records/MeasurementStatus.h
    records/CollectData.h
    records/CollectData.cpp
    records/GamutTable.cpp
    records/SetCopying.cpp
    records/KLevelAnalysis.cpp
    records/MediaNormalisation.cpp
    records/SetQueries.cpp
    records/SetEditing.cpp
    records/SetColorimetry.cpp
)
