#pragma once

#include "app/Qv_Tarvik_Application.h"
#include "app/Qv_Tarvik_RenameDialog.h"
#include "app/curves/Qv_Tarvik_EditProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_ImageProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_MonitorProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_OutputProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_PreferencesDialog.h"
#include "app/dialogs/Qv_Tarvik_ProfilePrivateDataDialog.h"
#include "app/dialogs/Qv_Tarvik_SpotListDialog.h"
#include "app/dialogs/Qv_Tarvik_WorkProfileDialog.h"
#include "QvFramework/libQvFramework/QvrSOAPRequest.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUrl>
#include <QtTest>
#include <QWidget>

#include <memory>
#include <vector>

// The program's dialogs by name, each set up as a user first meets it, for the tests that look at
// every dialog the program shows.
inline QStringList programDialogNames()
{
    return {QStringLiteral("preferences"),   QStringLiteral("output profile"), QStringLiteral("work profile"),
            QStringLiteral("monitor profile"), QStringLiteral("image profile"), QStringLiteral("spot list"),
            QStringLiteral("private data"),  QStringLiteral("rename"),         QStringLiteral("curve editor")};
}

// Null for a name not among programDialogNames().
inline std::unique_ptr<QWidget> makeProgramDialog(const QString& dialog)
{
    using P = Qv_Tarvik_ImageParameter;
    static bool only = false;
    static QByteArray data;
    if (dialog == QLatin1String("preferences"))
        return std::make_unique<Qv_Tarvik_PreferencesDialog>();
    if (dialog == QLatin1String("output profile"))
        return std::make_unique<Qv_Tarvik_OutputProfileDialog>(
            only, 4, Qv_ColorProfileIF::csCMYK, 4, std::vector<bool>(16, true), P::outputTypeCMYKandSpots, QString(),
            Qv_ColorWorldIF::perceptual, QString(), QStringList(), std::vector<double>(16, 1.0));
    if (dialog == QLatin1String("work profile"))
        return std::make_unique<Qv_Tarvik_WorkProfileDialog>(only, data, QString(), Qv_ColorWorldIF::perceptual, 0);
    if (dialog == QLatin1String("monitor profile"))
        return std::make_unique<Qv_Tarvik_MonitorProfileDialog>(QString(), Qv_ColorWorldIF::perceptual);
    if (dialog == QLatin1String("image profile"))
        return std::make_unique<Qv_Tarvik_ImageProfileDialog>(
            only, Qv_ColorProfileIF::csRGB, P::imageTypeRGBSpace, 5000, Qv_ColorimetryIF::eObserver(0), QString(),
            Qv_ColorimetryIF::eIlluminant(1), QString(), Qv_ColorWorldIF::relativeColorimetric, data, QString());
    if (dialog == QLatin1String("spot list"))
        return std::make_unique<Qv_Tarvik_SpotListDialog>(QString(), std::vector<double>{0.5, 0.5});
    if (dialog == QLatin1String("private data"))
        return std::make_unique<Qv_Tarvik_ProfilePrivateDataDialog>(QStringLiteral("Quorvel Tarvik"), QByteArray());
    if (dialog == QLatin1String("rename"))
        return std::make_unique<Qv_Tarvik_RenameDialog>(
            QCoreApplication::translate("Qv_Tarvik_Application", "Rename Collection", "window title"),
            QStringLiteral("1"));
    if (dialog == QLatin1String("curve editor"))
        return std::make_unique<Qv_Tarvik_EditProfileDialog>(QString(), data);
    return nullptr;
}

// Runs a test object of the given type beside the whole program's application object, with the
// build's compiled catalogues, and an update check that asks a port on this machine nothing
// listens on.
template <typename Test>
int runBesideTheProgram(int argc, char** argv, const char* buildResources)
{
    qputenv("TARVIK_RESOURCES", buildResources);
    QvrSOAPRequest::setEndpoint(QUrl(QStringLiteral("http://127.0.0.1:1/ProductData.asmx")));
    Qv_Tarvik_Application app(argc, argv);
    Test test(&app);
    return QTest::qExec(&test, argc, argv);
}
