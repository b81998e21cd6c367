tarvik_add_test(test_colorimage SOURCES tst_colorimage.cpp LIBS tarvik_profiles Qt5::Gui COMMA_LOCALE)
