// Linked into the program only in the sanitizer build (app/CMakeLists.txt): once the application
// object exists, it arranges for every loaded library to be kept when the event loop ends, before
// the application closes the display and with it the OpenGL driver (LeakCheckLibraries.h says
// why). It registers itself, so the program's own code needs nothing from the tests.
#include "tests/support/LeakCheckLibraries.h"

#include <QCoreApplication>

namespace {

void keepLibrariesAtQuit()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, application, &keepLibrariesForLeakCheck);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(keepLibrariesAtQuit)
