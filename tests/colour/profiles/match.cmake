tarvik_add_test(test_colourmatch SOURCES tst_colourmatch.cpp LIBS tarvik_profiles Qt5::Gui COMMA_LOCALE)
