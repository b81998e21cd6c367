// A library use without an application object: the framework object makes one of its own.
#include "QvFramework/libQvFramework/QvFramework.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

// Asserts first that no application object exists yet (exit 1). It then builds and registers the
// framework object and checks three things: a QApplication now exists, it carries
// Qt::AA_PluginApplication, and the framework's appContentPath and vendor are filled. Exit codes 2
// to 4 name the failed check, and 0 means all passed.
int main()
{
    if (QCoreApplication::instance())
        return 1;
    auto* framework = new QvFramework();
    QvFramework::setInstance(framework);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fputs("no application object was made\n", stderr);
        return 2;
    }
    if (!QCoreApplication::testAttribute(Qt::AA_PluginApplication)) {
        std::fputs("the application is not marked as a plug-in's\n", stderr);
        return 3;
    }
    if (framework->appContentPath.isEmpty() || framework->vendor.isEmpty()) {
        std::fputs("the framework object is not usable\n", stderr);
        return 4;
    }
    return 0;
}
