tarvik_add_test(test_spectral SOURCES tst_spectral.cpp LIBS tarvik_maths)
