tarvik_add_test(test_conversions SOURCES tst_conversions.cpp LIBS tarvik_maths PkgConfig::LCMS2)
tarvik_add_test(test_differences SOURCES tst_differences.cpp LIBS tarvik_maths PkgConfig::LCMS2)
tarvik_add_test(test_temperature SOURCES tst_temperature.cpp LIBS tarvik_maths PkgConfig::LCMS2)
tarvik_add_test(test_devicemodels SOURCES tst_devicemodels.cpp LIBS tarvik_maths Qt5::Gui PkgConfig::LCMS2)
