tarvik_add_test(test_profile_platform SOURCES tst_profile_platform.cpp ProfileFixtures.h FakePlatform.h
    LIBS tarvik_profiles)
