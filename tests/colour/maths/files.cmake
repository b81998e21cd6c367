tarvik_add_test(test_files SOURCES tst_files.cpp LIBS tarvik_maths COMMA_LOCALE)
