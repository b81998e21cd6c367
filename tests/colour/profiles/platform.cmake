tarvik_add_test(test_profile_platform SOURCES tst_profile_platform.cpp ProfileFixtures.h FakePlatform.h
    LIBS tarvik_profiles)
tarvik_add_test(test_profile_x11 SOURCES tst_profile_x11.cpp ProfileFixtures.h LIBS tarvik_profiles PkgConfig::XCB XVFB)
# The display profile from colord: the test starts its own bus with a stand-in colord on it.
tarvik_add_test(test_profile_colord SOURCES tst_profile_colord.cpp ProfileFixtures.h
    LIBS tarvik_profiles Qt5::DBus XVFB X_PLATFORM TIMEOUT 180)
