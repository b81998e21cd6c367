tarvik_add_test(test_profile_interface SOURCES tst_profile_interface.cpp ProfileFixtures.h FakePlatform.h
    LIBS tarvik_profiles COMMA_LOCALE)
tarvik_add_test(test_icc_tag_editor SOURCES tst_icc_tag_editor.cpp ProfileFixtures.h LIBS tarvik_profiles)
tarvik_add_test(test_profile_files SOURCES tst_profile_files.cpp ProfileFixtures.h LIBS tarvik_profiles)
