tarvik_add_test(test_profile_platform SOURCES tst_profile_platform.cpp ProfileFixtures.h FakePlatform.h
    LIBS tarvik_profiles)
tarvik_add_test(test_profile_x11 SOURCES tst_profile_x11.cpp ProfileFixtures.h LIBS tarvik_profiles PkgConfig::XCB XVFB)
