tarvik_add_test(test_dcp
    SOURCES
        dcp/tst_main.cpp
        dcp/DcpTestFile.h
        dcp/tst_gradationcurve.cpp
        dcp/tst_dcpfile.cpp
        dcp/DcpFixtures.h
        dcp/tst_dcpprofile.cpp
        dcp/tst_dcpconversion.cpp
        dcp/tst_dcpwhitebalance.cpp
        dcp/tst_dcpgreys.cpp
        dcp/tst_dcpviewtable.cpp
        dcp/tst_dcpcameramatrix.cpp
    LIBS tarvik_profiles PkgConfig::LCMS2
    COMMA_LOCALE)
