#include "QvFramework/libQvFramework/QvFrameworkEntry.h"
#include "app/LeakCheckLibraries.h"
#include "app/Qv_Tarvik_Application.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

// The program's log file; it receives the welcome line of a run.
FILE* gLog = nullptr;

int main(int argc, char** argv)
{
    Qv_ColorProfileIF::setOpenModeReadOnly(true);

    const QString logPath = Qv_Tarvik_ApplicationPaths::logFilePath();
    if (!gLog && !logPath.isEmpty()) {
        QDir().mkpath(QFileInfo(logPath).absolutePath());
        gLog = std::fopen(QFile::encodeName(logPath).constData(), "w");
        if (gLog) {
            std::fputs("Welcome to Quorvel Tarvik!\n\n", gLog);
            std::fflush(gLog);
        }
    }

    int exitCode = 0;
    {
        Qv_Tarvik_Application app(argc, argv);
        Qv_init();
        exitCode = app.exec();
        // Before the application closes the display, which unloads the OpenGL driver.
        keepLibrariesForLeakCheck();
    }
    return exitCode;
}
