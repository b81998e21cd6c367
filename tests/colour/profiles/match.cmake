tarvik_add_test(test_colourmatch SOURCES tst_colourmatch.cpp LIBS tarvik_profiles Qt5::Gui COMMA_LOCALE)
tarvik_add_test(test_transformcache SOURCES tst_transformcache.cpp LIBS tarvik_profiles)
