tarvik_add_test(test_files SOURCES tst_files.cpp LIBS tarvik_maths PkgConfig::LCMS2 COMMA_LOCALE)
tarvik_add_test(test_blockreaders SOURCES tst_blockreaders.cpp LIBS tarvik_maths COMMA_LOCALE)
tarvik_add_test(test_cgatscolumns SOURCES tst_cgatscolumns.cpp LIBS tarvik_maths COMMA_LOCALE)
tarvik_add_test(test_openedfile SOURCES tst_openedfile.cpp LIBS tarvik_maths)
