tarvik_add_test(test_curves SOURCES tst_curves.cpp LIBS tarvik_maths)
