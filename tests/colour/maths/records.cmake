tarvik_add_test(test_records SOURCES tst_records.cpp LIBS tarvik_maths)
tarvik_add_test(test_measurementsets SOURCES tst_measurementsets.cpp LIBS tarvik_maths Qt5::Gui)
