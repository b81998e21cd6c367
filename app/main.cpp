#include "QvFramework/libQvFramework/QvFrameworkEntry.h"
#include "app/Qv_Tarvik_Application.h"
#include "app/Qv_Tarvik_OutsideLinks.h"
#include "app/core/Qv_Tarvik_ProgramLog.h"
#include "app/core/Qv_Tarvik_RunFolder.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QDir>

int main(int argc, char** argv)
{
    // The temporary files of this run and of the helpers it starts lie in a folder of its own,
    // which a later run removes should this one be killed. Set before any thread reads it.
    const Qv_Tarvik_RunFolder runFolder(QDir::tempPath());
    runFolder.becomeTemporaryFolder();

    Qv_ColorProfileIF::setOpenModeReadOnly(true);

    Qv_Tarvik_ProgramLog::start(Qv_Tarvik_ApplicationPaths::logFilePath());

    int exitCode = 0;
    {
        Qv_Tarvik_Application app(argc, argv);
        const Qv_Tarvik_OutsideLinks links;
        Qv_init();
        exitCode = app.exec();
    }
    Qv_Tarvik_ProgramLog::stop();
    return exitCode;
}
