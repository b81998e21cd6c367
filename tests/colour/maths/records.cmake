tarvik_add_test(test_records SOURCES tst_records.cpp LIBS tarvik_maths)
