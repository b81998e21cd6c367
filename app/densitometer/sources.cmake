list(APPEND TARVIK_APP_SOURCES
    densitometer/Qv_Tarvik_SpectrumWidget.h densitometer/Qv_Tarvik_SpectrumWidget.cpp
    densitometer/Qv_Tarvik_Densitometer.h densitometer/Qv_Tarvik_Densitometer.cpp
    densitometer/Qv_Tarvik_DensitometerWidget.h densitometer/Qv_Tarvik_DensitometerWidget.cpp
    densitometer/Qv_Tarvik_FixedDensiListWidget.h densitometer/Qv_Tarvik_FixedDensiListWidget.cpp
)
list(APPEND TARVIK_CONVERSION_SOURCES
    densitometer/Qv_Tarvik_ExportStripWorker.h densitometer/Qv_Tarvik_ExportStripWorker.cpp
    densitometer/Qv_Tarvik_ExportWorker.h densitometer/Qv_Tarvik_ExportWorker.cpp
)
