tarvik_add_test(test_spectrumtools SOURCES tst_spectrumtools.cpp LIBS tarvik_maths)
tarvik_add_test(test_splines SOURCES tst_splines.cpp LIBS tarvik_maths)
