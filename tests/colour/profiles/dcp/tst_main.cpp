/*
 * Runs the camera-profile test objects one after another in one process. It exits with the sum of
 * their failure counts, so 0 means all of them passed.
 */
#include <QCoreApplication>
#include <QStandardPaths>

// The camera-profile tests run as one executable: each file runs its own test object.
int runGradationCurveTests(int argc, char** argv);
int runDcpFileTests(int argc, char** argv);
int runDcpProfileTests(int argc, char** argv);
int runDcpConversionTests(int argc, char** argv);
int runDcpWhiteBalanceTests(int argc, char** argv);
int runDcpGreyTests(int argc, char** argv);
int runDcpViewTableTests(int argc, char** argv);
int runDcpCameraMatrixTests(int argc, char** argv);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Test mode points QStandardPaths at test locations instead of the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    int failed = 0;
    // Each object receives the same argc and argv, so command-line options apply to every one.
    failed += runGradationCurveTests(argc, argv);
    failed += runDcpFileTests(argc, argv);
    failed += runDcpProfileTests(argc, argv);
    failed += runDcpConversionTests(argc, argv);
    failed += runDcpWhiteBalanceTests(argc, argv);
    failed += runDcpGreyTests(argc, argv);
    failed += runDcpViewTableTests(argc, argv);
    failed += runDcpCameraMatrixTests(argc, argv);
    return failed;
}
