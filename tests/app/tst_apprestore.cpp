// Two runs of the program for one user: the first (a child process) arranges collections and
// a hot folder and quits; the second (this process) must come back as the first left it.
#include "app/Qv_Tarvik_Application.h"
#include "app/dialogs/Qv_Tarvik_ScreenFit.h"
#include "app/core/Qv_Tarvik_CollectionXml.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/batch/Qv_Tarvik_HotfolderItem.h"
#include "app/batch/Qv_Tarvik_HotfolderList.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "colour/profiles/dcp/DcpWriter.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"

#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "FreshHome.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/WorkDeadline.h"

static FreshHome freshHome;


// A new collection window's cascaded place, moved only as far as keeps it on the screen (the
// offscreen test screen is smaller than the window), with the frame it is placed with before it is shown.
QPoint cascadePlace(const QWidget* window, int x)
{
    const QPoint wanted(x, x);
    return fittedGeometry(availableGeometryAt(wanted), window->size(), wanted, windowFrameMargins(nullptr)).topLeft();
}

using P = Qv_Tarvik_ImageParameter;
using Win = Qv_Tarvik_CollectionWindow;

namespace {

QString hotFolder()
{
    return QDir::cleanPath(freshHome.path() + QStringLiteral("/Hot in"));
}

QString collectionFile()
{
    return Qv_Tarvik_ApplicationPaths::collectionDirPath() + QStringLiteral("/Cycle.xml");
}

P parameter(int type, double kelvin)
{
    P p;
    p.setImageType(type);
    p.setImageColorTemp(kelvin);
    p.setSpotOpacityList({0.5, 0.125});
    p.setChannelActiveList(3);
    // The runs see different resource folders: keep the default profile paths out of it.
    p.setWorkProfilePath(QString());
    p.setOutputProfilePath(QString());
    return p;
}

// A camera profile the user chose, which is gone (an unplugged disk) at the next start.
QString vanishingProfile()
{
    return QDir::cleanPath(freshHome.path() + QStringLiteral("/External/camera.icc"));
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

bool writeCameraProfile(const QString& file, const QString& name)
{
    DcpContent content;
    content.profileName = name;
    content.cameraModel = QStringLiteral("Test Camera");
    content.lightSource1 = 21;
    for (int i = 0; i < 3; ++i)
        content.colorMatrix1[i][i] = 1.0;
    const QByteArray bytes = DcpWriter::write(content);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    return !bytes.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The first run: what a user does before quitting. Two camera profiles lie in the user's
// folder before the first start; the first by name becomes the default one.
int firstRun(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvik"));
    const QString cameras = Qv_ColorProfileDCPIF::dcpProfileBasePath();
    if (!writeCameraProfile(cameras + QStringLiteral("b.dcp"), QStringLiteral("Zeta"))
        || !writeCameraProfile(cameras + QStringLiteral("z.dcp"), QStringLiteral("Alpha")))
        return 4;

    // No built-in spot list to put in place: the setting stays empty.
    QTemporaryDir noResources;
    qputenv("TARVIK_RESOURCES", noResources.path().toUtf8());

    Qv_Tarvik_Application app(argc, argv);
    if (!Qv_Tarvik_Settings::instance()->spotListName().isEmpty())
        return 6;
    const Qv_ColorProfileIF::ProfileList listed = Qv_ColorProfileDCPIF::getDcpProfileList({});
    if (listed.isEmpty() || Qv_Tarvik_Settings::instance()->defaultDCPProfilePath() != listed.first().second)
        return 5;
    Win* first = app.collections().first();
    app.catchActionNew();
    app.catchActionNew();
    app.catchActionNew();
    Win* second = app.collections().at(1);
    Win* third = app.collections().at(2);
    Win* fourth = app.collections().at(3);

    first->setGeometry(QRect(100, 50, 400, 300));
    first->setWantSyncParameter(false);
    first->setImageParameter(parameter(3, 5000));
    first->setImagePathList({"/pictures/a.nef", "/pictures/b,1.tif"});
    first->setImageParameterList({parameter(2, 3200.5), parameter(7, 6504)});
    first->setFixedDensiPtsList({{QPointF(10.5, 20.25), QPointF(1, 2)}, {}});
    first->setImageIndex(0);

    second->setWindowTitle(QStringLiteral("Shoot"));
    second->setWantSyncParameter(true);
    QDir().mkpath(QFileInfo(vanishingProfile()).absolutePath());
    QFile profile(vanishingProfile());
    if (!profile.open(QIODevice::WriteOnly) || profile.write("icc") != 3)
        return 7;
    profile.close();
    P withProfile = parameter(6, 4000);
    withProfile.setImageProfilePath(vanishingProfile());
    second->setImageParameter(withProfile);
    second->setImagePathList({"/pictures/c.tif"});

    third->setWindowTitle(QStringLiteral("Collection of prints"));
    third->setGeometry(available()); // exactly on the edges of the screen
    const QRect beyond(available().left(), available().top(), available().width() + 1, 200);
    fourth->setGeometry(beyond); // one pixel beyond

    QDir().mkpath(hotFolder());
    app.catchAddHotfolder(hotFolder(), parameter(4, 5000));

    QDir().mkpath(Qv_Tarvik_ApplicationPaths::collectionDirPath());
    if (!Qv_Tarvik_CollectionXml(collectionFile())
             .write(first->imageIndex(), first->imagePathList(), first->imageParameterList(), first->imageParameter(),
                    first->fixedDensiPtsList(), first->wantSyncParameter()))
        return 3;
    app.catchActionQuit();
    return 0;
}

} // namespace

class TestAppRestore : public QObject
{
    Q_OBJECT

public:
    explicit TestAppRestore(Qv_Tarvik_Application* app) : app(app) {}

private slots:
    void cleanup() { checkModalAnswers(); }
    void windowsComeBackWithNamesAndPlaces();
    void contentsComeBack();
    void defaultCameraProfileIsKept();
    void missingSpotListIsReplaced();
    void hotFoldersComeBackInactive();
    void collectionFileOfTheLastRunOpens();
    void quitWithFewerWindowsLeavesOnlyTheirKeys();

private:
    Qv_Tarvik_Application* app;
};

void TestAppRestore::windowsComeBackWithNamesAndPlaces()
{
    const QList<Win*> windows = app->collections();
    QCOMPARE(windows.size(), 4);
    QStringList titles;
    for (Win* w : windows)
        titles << w->windowTitle();
    // Default titles, and user titles that begin like them, come back numbered for this run.
    QCOMPARE(titles, QStringList({"Collection 1", "Shoot", "Collection 3", "Collection 4"}));
    // Its stored size, made no smaller than the window's minimum (every button's text whole), at
    // its stored place where the screen has room for it there.
    const QSize restored = QSize(400, 300).expandedTo(windows.at(0)->minimumSizeHint());
    if (available().contains(QRect(QPoint(100, 50), restored))) {
        QCOMPARE(windows.at(0)->geometry(), QRect(QPoint(100, 50), restored));
    } else {
        // A screen narrower than that minimum (the smallest test screen) takes it at its minimum
        // width, within the screen's height.
        QCOMPARE(windows.at(0)->width(), restored.width());
        QVERIFY(windows.at(0)->height() >= restored.height());
        QVERIFY(available().intersects(windows.at(0)->geometry()));
    }
    // Applied: not at its cascaded place, with the size it had.
    QVERIFY(windows.at(2)->pos() != QPoint(110, 110));
    const int minimumWidth = windows.at(2)->minimumSizeHint().width();
    if (minimumWidth <= available().width()) {
        QCOMPARE(windows.at(2)->size(), available().size());
        QCOMPARE(windows.at(3)->pos(), cascadePlace(windows.at(3), 130));
        QVERIFY(windows.at(3)->width() <= available().width());
    } else {
        // No narrower than the minimum that keeps every button's text whole, within the height.
        for (int i : {2, 3}) {
            QCOMPARE(windows.at(i)->width(), minimumWidth);
            QVERIFY(windows.at(i)->height() <= available().height());
        }
    }
}

void TestAppRestore::contentsComeBack()
{
    Win* first = app->collections().at(0);
    QCOMPARE(first->imagePathList(), QStringList({"/pictures/a.nef", "/pictures/b,1.tif"}));
    const QList<P> params = first->imageParameterList();
    QCOMPARE(params.size(), 2);
    QVERIFY(params.at(0) == parameter(2, 3200.5));
    QVERIFY(params.at(1) == parameter(7, 6504));
    // The current tab's record is the collection's (it was when the collection was saved).
    QVERIFY(first->imageParameter() == parameter(2, 3200.5));
    QCOMPARE(first->fixedDensiPtsList(), QList<QList<QPointF> >({{QPointF(10.5, 20.25), QPointF(1, 2)}, {}}));
    QCOMPARE(first->imageIndex(), 0);
    QVERIFY(!first->wantSyncParameter());

    Win* second = app->collections().at(1);
    QVERIFY(second->wantSyncParameter());
    QCOMPARE(second->imagePathList(), QStringList("/pictures/c.tif"));
    // The profile file is gone, but the choice stays, to be reported where it is used.
    P withProfile = parameter(6, 4000);
    withProfile.setImageProfilePath(QString());
    P restored = second->imageParameter();
    QVERIFY(!QFileInfo::exists(vanishingProfile()));
    QCOMPARE(restored.imageProfilePath(), vanishingProfile());
    restored.setImageProfilePath(QString());
    QVERIFY(restored == withProfile);
    QCOMPARE(second->imageParameterList().at(0).imageProfilePath(), vanishingProfile());
    QVERIFY(app->collections().at(2)->imagePathList().isEmpty());
}

void TestAppRestore::defaultCameraProfileIsKept()
{
    const QString chosen = Qv_Tarvik_Settings::instance()->defaultDCPProfilePath();
    QVERIFY(!chosen.isEmpty());
    QCOMPARE(chosen, Qv_ColorProfileDCPIF::getDcpProfileList({}).first().second);
}

void TestAppRestore::missingSpotListIsReplaced()
{
    QCOMPARE(Qv_Tarvik_Settings::instance()->spotListName(), QStringLiteral("Spots.CIE"));
    QVERIFY(QFileInfo::exists(Qv_Tarvik_ApplicationPaths::spotListFilePath(QStringLiteral("Spots.CIE"))));
}

void TestAppRestore::hotFoldersComeBackInactive()
{
    const auto& items = app->hotFolderList()->const_map();
    QCOMPARE(items.size(), 1);
    const Qv_Tarvik_HotfolderItem* item = items.value(1);
    QVERIFY(item);
    QVERIFY(!item->isActive());
    QCOMPARE(item->name(), QStringLiteral("Hot in"));
    QCOMPARE(item->inputFolderPath(), hotFolder());
    QCOMPARE(item->processedFolderPath(), hotFolder() + "/processed");
    QCOMPARE(item->doneFolderPath(), hotFolder() + "/done");
    QCOMPARE(item->errorFolderPath(), hotFolder() + "/error");
    QVERIFY(item->imageParameter() == parameter(4, 5000));
}

void TestAppRestore::collectionFileOfTheLastRunOpens()
{
    QVERIFY(QFileInfo::exists(collectionFile()));
    answerFileDialog(collectionFile());
    app->catchActionOpen();
    Win* opened = app->collections().last();
    QCOMPARE(opened->windowTitle(), QStringLiteral("Cycle"));
    Win* first = app->collections().first();
    QCOMPARE(opened->imagePathList(), first->imagePathList());
    QCOMPARE(opened->fixedDensiPtsList(), first->fixedDensiPtsList());
    QVERIFY(opened->imageParameter() == first->imageParameter());
    const QList<P> a = opened->imageParameterList();
    const QList<P> b = first->imageParameterList();
    QCOMPARE(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i)
        QVERIFY(a.at(i) == b.at(i));
    answerMessageBox(QMessageBox::No);
    QVERIFY(opened->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestAppRestore::quitWithFewerWindowsLeavesOnlyTheirKeys()
{
    // Five stored windows before: keys of elements 3 and more must go.
    app->catchActionNew();
    QCOMPARE(app->collections().size(), 5);
    app->catchActionQuit();
    QCOMPARE(Qv_Tarvik_Settings::instance()->collectionCount(), 5);

    for (int i : {4, 3, 2})
        QVERIFY(app->collections().at(i)->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(app->collections().size(), 2);
    app->catchActionQuit();
    Qv_Tarvik_Settings::instance()->sync();
    QCOMPARE(Qv_Tarvik_Settings::instance()->collectionCount(), 2);
    QSettings raw;
    raw.beginGroup(QStringLiteral("collectionList"));
    QStringList groups = raw.childGroups();
    groups.sort();
    QCOMPARE(groups, QStringList({"1", "2"}));
    QCOMPARE(raw.value(QStringLiteral("2/name")).toString(), QStringLiteral("Shoot"));
    QCOMPARE(raw.value(QStringLiteral("2/imageProfilePath")).toString(), vanishingProfile());
    QVERIFY(!raw.contains(QStringLiteral("1/name")));
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--first-run") == 0)
        return firstRun(argc, argv);

    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--first-run")});
    // Half the program's time limit (both scaled for the build): the second run has the rest.
    const int firstRunMs = workdeadline::ms(60000);
    if (!first.waitForFinished(firstRunMs)) {
        qCritical("the first run did not end within %d s", firstRunMs / 1000);
        return 1;
    }
    if (first.exitStatus() != QProcess::NormalExit || first.exitCode() != 0) {
        qCritical("the first run failed (%s, exit code %d)",
                  first.exitStatus() == QProcess::NormalExit ? "it returned" : "ended by a signal", first.exitCode());
        return 1;
    }

    QFile::remove(vanishingProfile());

    // Between the runs the user's spot list went missing; this time the built-in one is there.
    {
        QSettings raw(QStringLiteral("Quorvel"), QStringLiteral("Tarvik"));
        raw.setValue(QStringLiteral("spotListName"), QStringLiteral("Mine.CIE"));
    }
    QTemporaryDir resources;
    QFile spots(resources.filePath(QStringLiteral("Spots.CIE")));
    if (!spots.open(QIODevice::WriteOnly) || spots.write("CGATS.17\n") < 0)
        return 1;
    spots.close();
    qputenv("TARVIK_RESOURCES", resources.path().toUtf8());

    Qv_Tarvik_Application app(argc, argv);
    TestAppRestore test(&app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_apprestore.moc"
