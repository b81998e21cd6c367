/*
 * Opens the three framework panels, each filled with values looked up in the product description.
 * The about and support panels store the profiler version on the framework, taking the caller's
 * text or else the description's libversion.
 */
#include "QvFramework/libQvFramework/QvFramework.h"

#include "QvFramework/libQvFramework/AboutDialog.h"
#include "QvFramework/libQvFramework/QvFrameworkPaths.h"
#include "QvFramework/libQvFramework/SupportDialog.h"
#include "QvFramework/libQvFramework/UpdateDialog.h"

void QvFramework::QvAboutPanel(QWidget* parent, const QString& version)
{
    // When no candidate exists, the last path is used and the dialog shows no logo.
    const QString imagePath = QvFrameworkPaths::firstExisting(
        {QStringLiteral("/about.png"), QStringLiteral("/pics_oem/about.png"), QStringLiteral("/Images/about.png")});
    AboutDialog dialog(parent, imagePath);
    profilerVersion = version.isEmpty() ? QvFindStyleElement(QStringLiteral("libversion")) : version;
    dialog.setParameters(vendor, product, QvFindStyleElement(QStringLiteral("version")),
                         QvFindStyleElement(QStringLiteral("build")), profilerVersion,
                         QvFindStyleElement(QStringLiteral("copyright")));
    dialog.exec();
}

int QvFramework::QvSupportPanel(QWidget* parent, const QString& version)
{
    SupportDialog dialog(parent);
    profilerVersion = version.isEmpty() ? QvFindStyleElement(QStringLiteral("libversion")) : version;
    if (profilerVersion.isEmpty())
        profilerVersion = QStringLiteral("N/A");
    // The framework itself is handed over, with profilerVersion already set just above; the result
    // of exec is returned to the caller.
    dialog.setValues(this);
    return dialog.exec();
}

void QvFramework::QvUpdatePanel(QWidget* parent, bool forced)
{
    UpdateDialog dialog(parent, this);
    // The package version, when the description has one, is offered instead of the plain version.
    QString version = QvFindStyleElement(QStringLiteral("pkgversion"));
    if (version.isEmpty())
        version = QvFindStyleElement(QStringLiteral("version"));
    dialog.setParameters(vendor, QvFindStyleElement(QStringLiteral("product")), version,
                         QvFindStyleElement(QStringLiteral("productid")), forced);
}
