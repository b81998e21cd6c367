// A collection's set-up: what a new window holds, what its panels say, and how an edit or a cancelled dialog reaches its tabs.

#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/core/Qv_Tarvik_WorkerThreads.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/collection/Qv_Tarvik_ImageMatcher.h"

#include "../../colour/spots/SpotFixtures.h"
#include "../FreshHome.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_CollectionXml.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/dialogs/Qv_Tarvik_MonitorProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_WorkProfileDialog.h"
#include "tests/image/TestTiff.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/SpoiltFile.h"
#include "tests/support/WorkDeadline.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

static FreshHome freshHome;

using P = Qv_Tarvik_ImageParameter;

namespace {

QString label(const Qv_Tarvik_CollectionWindow& w, const char* name)
{
    auto* l = w.findChild<Qv_Tarvik_ElidedLabel*>(name);
    return l ? l->fullText() : QStringLiteral("<missing>");
}

QImage solid(QRgb colour)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

class TestCollectionWindowSetUp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { checkModalAnswers(); }
    void spotNamesFillSixteenEntries();
    void newWindowState();
    void imageLabel_data();
    void imageLabel();
    void outputLabel_data();
    void outputLabel();
    void directEditsPushIntoTabs();
    void synchronisationReachesTabs();
    void cancelPutsBackRecordsAndResults_data();
    void cancelPutsBackRecordsAndResults();
    void cancelWithoutChangeTouchesNothing();
    void profileGroupFollowsTheSetUp();
    void newImageTakesTheCollectionsSetUp();
    void progressFollowsTheCurrentTab();
};

void TestCollectionWindowSetUp::initTestCase()
{
    using namespace spotfixture;
    std::vector<G_COLOR> p;
    const std::vector<float> tints{0, 50, 100};
    for (const char* name : {"s0", "s1", "s2"})
        addRamp(p, name, "PAPER_", tints, flat(88), flat(20));
    QVERIFY(QDir().mkpath(Qv_Tarvik_ApplicationPaths::spotListDirPath()));
    QVERIFY(writeSpotFile(Qv_Tarvik_ApplicationPaths::spotListFilePath("three.CIE"), p));
    Qv_Tarvik_Settings::instance()->setSpotListName("three.CIE");
}

void TestCollectionWindowSetUp::spotNamesFillSixteenEntries()
{
    Qv_Tarvik_CollectionWindow window;
    QStringList expected{"s0", "s1", "s2"};
    while (expected.size() < 16)
        expected << "s0";
    QCOMPARE(window.imageParameter().spotNameList(), expected);
    QCOMPARE(window.imageParameter().spotListName(), QStringLiteral("three.CIE"));
}

void TestCollectionWindowSetUp::newWindowState()
{
    Qv_Tarvik_CollectionWindow window;
    QVERIFY(window.imageParameter().workProfilePath() ==
            Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csRGB, false) ||
            window.imageParameter().workProfilePath().isEmpty());
    QVERIFY(window.wantSyncParameter());
    QVERIFY(window.findChild<QCheckBox*>("chbWantSyncParam")->isChecked());
    // The readout panel names the channels by the colour space before the first readout.
    QCOMPARE(window.findChild<QLabel*>("lblOrg01")->text(), QStringLiteral("R:"));
    QCOMPARE(window.findChild<QLabel*>("lblOrg03")->text(), QStringLiteral("B:"));
    QVERIFY(window.findChild<QGroupBox*>("grpTransferCurve")->isHidden());
    // No profile of the image, working space or output in use: the profile group stays hidden.
    QVERIFY(window.findChild<QGroupBox*>("grpProfileView")->isHidden());
    // Every intent combo carries the intents as item data in the fixed order.
    auto* combo = window.findChild<QComboBox*>("cbbOutputRendering");
    QCOMPARE(combo->count(), 5);
    QCOMPARE(combo->itemData(2).toInt(), 4);
    QCOMPARE(combo->itemData(4).toInt(), 3);
    QCOMPARE(combo->currentData().toInt(), window.imageParameter().outputRenderIntent());
    // Lookup tables are never reported by the profiles, so the working intent stays disabled.
    QVERIFY(!window.findChild<QComboBox*>("cbbWorkRendering")->isEnabled());
    QVERIFY(window.findChild<QComboBox*>("cbbMonitorRendering")->isEnabled());
}

void TestCollectionWindowSetUp::imageLabel_data()
{
    QTest::addColumn<int>("type");
    // What the set-up's profile path names: nothing, or a file made here.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("default without embedded profile") << 0 << "" << "Embedded / Default" << true;
    QTest::newRow("input profile without path") << 1 << "" << "Image Profile is empty" << true;
    QTest::newRow("lab") << 6 << "" << "Lab color space" << false;
    QTest::newRow("spectral") << 7 << "" << "Spectral data" << true;
    // A named profile that cannot be read, gone too, says which and why, as the tab does.
    QTest::newRow("input profile that is gone")
        << 1 << "gone" << "gone.icc cannot be used: the profile file cannot be read: no such file" << true;
    QTest::newRow("input profile that is a folder")
        << 1 << "folder" << "shelf.icc cannot be used: the profile file cannot be read: it is not a regular file"
        << true;
    QTest::newRow("input profile over the limit")
        << 1 << "over the limit" << "huge.icc cannot be used: the profile file is larger than the program reads (64 MB)"
        << true;
}

void TestCollectionWindowSetUp::imageLabel()
{
    QFETCH(int, type);
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QTemporaryDir dir;
    QString path;
    if (file == "gone") {
        // A set-up takes only a profile that is there: this one goes after it was chosen.
        path = dir.filePath("gone.icc");
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    } else if (file == "folder") {
        path = dir.filePath("shelf.icc");
        QVERIFY(QDir().mkpath(path));
    } else if (file == "over the limit") {
        // Sparse: one byte over 64 MB, costing neither disk nor time.
        path = dir.filePath("huge.icc");
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize((qint64(64) << 20) + 1));
    }
    Qv_Tarvik_CollectionWindow window;
    P p = window.imageParameter();
    p.setImageType(type);
    p.setImageProfilePath(path);
    QCOMPARE(p.imageProfilePath(), path);
    if (file == "gone")
        QVERIFY(QFile::remove(path));
    window.setImageParameter(p);
    QCOMPARE(label(window, "lblImageProfile"), text);
    QCOMPARE(window.findChild<QGroupBox*>("grpImageProfile")->isEnabled(), enabled);
}

void TestCollectionWindowSetUp::outputLabel_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("file"); // what the output profile path names: nothing, or a file made here
    QTest::addColumn<QString>("text");
    QTest::newRow("spots over an empty image profile")
        << 3 << "" << "" << "Image Profile is empty + Spot List: Default";
    QTest::newRow("spots only, named list") << 4 << "three.CIE" << "" << "Spot List: three";
    QTest::newRow("printer without profile") << 1 << "" << "" << "Output Profile is empty";
    // A profile the set-up names that cannot be read is named with the reason, in the tab's words.
    QTest::newRow("printer whose profile is gone")
        << 1 << "" << "gone" << "gone.icc cannot be used: the profile file cannot be read: no such file";
    QTest::newRow("printer whose profile is a FIFO")
        << 1 << "" << "fifo" << "pipe.icc cannot be used: the profile file cannot be read: it is not a regular file";
}

void TestCollectionWindowSetUp::outputLabel()
{
    QFETCH(int, type);
    QFETCH(QString, list);
    QFETCH(QString, file);
    QFETCH(QString, text);
    QTemporaryDir dir;
    QString path;
    if (file == "gone") {
        // A set-up takes only a profile that is there: this one goes after it was chosen.
        path = dir.filePath("gone.icc");
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    } else if (file == "fifo") {
        path = dir.filePath("pipe.icc");
        QVERIFY(putNoRegularFile(path, QStringLiteral("fifo")));
    }
    Qv_Tarvik_CollectionWindow window;
    P p = window.imageParameter();
    p.setOutputType(type);
    p.setOutputProfilePath(path);
    QCOMPARE(p.outputProfilePath(), path);
    if (file == "gone")
        QVERIFY(QFile::remove(path));
    p.setImageProfilePath(QString());
    p.setSpotListName(list);
    window.setImageParameter(p);
    QCOMPARE(label(window, "lblOutputProfile"), text);
}

void TestCollectionWindowSetUp::directEditsPushIntoTabs()
{
    Qv_Tarvik_CollectionWindow window;
    window.setImagePathList({"/nowhere/a.tif", "/nowhere/b.tif"});
    window.setWantSyncParameter(false);
    auto* check = window.findChild<QCheckBox*>("chbUseOutputProfile");
    const bool before = window.imageParameter().useOutputProfile();
    check->click();
    QCOMPARE(window.imageParameter().useOutputProfile(), !before);
    // Without synchronisation only the current tab takes it.
    QCOMPARE(window.imageTab(window.imageIndex())->imageParameter().useOutputProfile(), !before);
    QCOMPARE(window.imageTab(0)->imageParameter().useOutputProfile(), before);

    auto* combo = window.findChild<QComboBox*>("cbbMonitorRendering");
    combo->setCurrentIndex(combo->findData(3));
    QCOMPARE(window.imageParameter().monitorRenderIntent(), 3);
    QCOMPARE(window.imageTab(window.imageIndex())->imageParameter().monitorRenderIntent(), 3);
    // A refresh selects by item data and pushes nothing more.
    window.updateImageParameter();
    QCOMPARE(combo->currentData().toInt(), 3);
}

void TestCollectionWindowSetUp::synchronisationReachesTabs()
{
    Qv_Tarvik_CollectionWindow window;
    window.setWantSyncParameter(false);
    window.setImagePathList({"/nowhere/a.tif", "/nowhere/b.tif", "/nowhere/c.tif"});
    P a = window.imageParameter();
    a.setImageType(P::imageTypeCMYK);
    window.imageTab(0)->setImageParameter(a, false);
    // Switching makes tab 0's record the collection's; without synchronisation the others keep theirs.
    window.setImageIndex(0);
    QCOMPARE(window.imageParameter().imageType(), int(P::imageTypeCMYK));
    QCOMPARE(window.imageParameterList().at(1).imageType(), int(P::imageTypeDefault));
    // Switched on, the collection's record reaches every tab.
    window.setWantSyncParameter(true);
    for (const P& p : window.imageParameterList())
        QCOMPARE(p.imageType(), int(P::imageTypeCMYK));
    // Switched off, no tab changes.
    window.setWantSyncParameter(false);
    QCOMPARE(window.imageParameterList().at(2).imageType(), int(P::imageTypeCMYK));
}

void TestCollectionWindowSetUp::cancelPutsBackRecordsAndResults_data()
{
    QTest::addColumn<bool>("sync");
    QTest::newRow("synchronised") << true;
    QTest::newRow("current tab only") << false;
}

void TestCollectionWindowSetUp::cancelPutsBackRecordsAndResults()
{
    QFETCH(bool, sync);
    Qv_Tarvik_CollectionWindow window;
    window.setImagePathList({"/nowhere/a.tif", "/nowhere/b.tif"});
    window.setWantSyncParameter(sync);
    const QImage shownA = solid(qRgb(1, 2, 3));
    const QImage shownB = solid(qRgb(4, 5, 6));
    window.imageTab(0)->setResultImage(shownA, QImage());
    window.imageTab(1)->setResultImage(shownB, QImage());
    const int before = window.imageParameter().monitorRenderIntent();
    const int other = before == 2 ? 0 : 2;
    int seen = -1;
    answerModal<Qv_Tarvik_MonitorProfileDialog>([&](Qv_Tarvik_MonitorProfileDialog* dialog) {
        auto* combo = dialog->findChild<QComboBox*>();
        QVERIFY(combo);
        combo->setCurrentIndex(combo->findData(other));
        // Live preview: the edit is in the collection and the current tab at once.
        seen = window.imageTab(window.imageIndex())->imageParameter().monitorRenderIntent();
        dialog->reject();
    });
    window.catchChooseMonitorProfile();
    QCOMPARE(seen, other);
    QCOMPARE(window.imageParameter().monitorRenderIntent(), before);
    QCOMPARE(window.imageTab(window.imageIndex())->imageParameter().monitorRenderIntent(), before);
    // The tabs show what they showed before, without computing anything new.
    QCOMPARE(window.imageTab(0)->resultImage(), shownA);
    QCOMPARE(window.imageTab(1)->resultImage(), shownB);
    QVERIFY(!window.imageTab(0)->isComputing() && !window.imageTab(1)->isComputing());
}

void TestCollectionWindowSetUp::cancelWithoutChangeTouchesNothing()
{
    Qv_Tarvik_CollectionWindow window;
    window.setImagePathList({"/nowhere/a.tif"});
    const P before = window.imageParameter();
    answerModal<Qv_Tarvik_WorkProfileDialog>([](Qv_Tarvik_WorkProfileDialog* dialog) { dialog->reject(); });
    window.catchChooseWorkProfile();
    QVERIFY(window.imageParameter() == before);
    QVERIFY(window.imageTab(0)->resultImage().isNull());
}

void TestCollectionWindowSetUp::newImageTakesTheCollectionsSetUp()
{
    // A new image's clouds are those of the collection's set-up (sRGB here, where the tab on
    // its own would take the default Adobe RGB): worked out afresh for the tab's set-up they
    // come out the same.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage gradient(64, 48, QImage::Format_RGB888);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgb(4 * x, 5 * y, 255 - 3 * x));
    const QString file = dir.filePath("gradient.png");
    QVERIFY(gradient.save(file, "PNG"));
    Qv_Tarvik_CollectionWindow window;
    Qv_Tarvik_ImageParameter p = window.imageParameter();
    p.setImageType(Qv_Tarvik_ImageParameter::imageTypeRGBSpace);
    const std::unique_ptr<Qv_ColorProfileIF> srgb(Qv_ColorProfileIF::createSRGBProfile());
    QVERIFY(srgb);
    const QString profile = dir.filePath("srgb.icc");
    QFile out(profile);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(srgb->buffer()) == srgb->buffer().size());
    out.close();
    p.setImageProfilePath(profile);
    QCOMPARE(p.imageProfilePath(), profile);
    window.setImageParameter(p);
    window.show();
    QSignalSpy shownClouds(&window, &Qv_Tarvik_CollectionWindow::viewClouds);
    window.catchAddTab(file, true);
    QCOMPARE(window.imagePathList().size(), 1);
    Qv_Tarvik_ImageMatcher* tab = nullptr;
    for (int i = 0; window.imageTab(i) && !tab; ++i)
        if (window.imageTab(i)->imagePath() == file)
            tab = window.imageTab(i);
    QVERIFY(tab);
    TARVIK_TRY_VERIFY(!tab->isNewImage(), "the tab still holds a new image");
    TARVIK_TRY_VERIFY(tab->imageChannels() == 3, tab->imageChannels());
    QCOMPARE(tab->imageParameter().imageProfilePath(), p.imageProfilePath());
    const QList<Qv_ColorimetryIF::LabColor> image = tab->imageCloud(), result = tab->resultCloud();
    QVERIFY(!image.isEmpty() && !result.isEmpty());
    const auto same = [](const QList<Qv_ColorimetryIF::LabColor>& a, const QList<Qv_ColorimetryIF::LabColor>& b) {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a[i].L != b[i].L || a[i].a != b[i].a || a[i].b != b[i].b)
                return false;
        return true;
    };
    tab->calculateImageCloud();
    tab->calculateResultCloud();
    QVERIFY(same(tab->imageCloud(), image));
    QVERIFY(same(tab->resultCloud(), result));
    // With the first picture the window's panels show those clouds.
    TARVIK_TRY_VERIFY(!tab->resultImage().isNull() && !tab->isComputing(),
                      QStringLiteral("picture: %1, computing: %2")
                          .arg(!tab->resultImage().isNull())
                          .arg(tab->isComputing()));
    TARVIK_TRY_VERIFY(!shownClouds.isEmpty(), "the window was shown no clouds");
    const QList<QVariant> last = shownClouds.last();
    QVERIFY(same(last.at(0).value<QList<Qv_ColorimetryIF::LabColor>>(), image));
    QVERIFY(same(last.at(1).value<QList<Qv_ColorimetryIF::LabColor>>(), result));
}

void TestCollectionWindowSetUp::profileGroupFollowsTheSetUp()
{
    Qv_Tarvik_CollectionWindow window;
    int emitted = 0;
    bool workOpens = false;
    bool monitorGiven = false;
    connect(&window, &Qv_Tarvik_CollectionWindow::viewProfiles, this,
            [&](const Qv_ColorProfileIF*, int, const Qv_ColorProfileIF* work, int, const Qv_ColorProfileIF*, int,
                const Qv_ColorProfileIF* monitor, int) {
                ++emitted;
                workOpens = work != nullptr;
                monitorGiven = monitor != nullptr;
            });
    P p = window.imageParameter();
    p.setImageType(P::imageTypeDefault);
    p.setUseWorkProfile(true);
    window.setImageParameter(p);
    QVERIFY(emitted > 0);
    // A working space that opens makes the group visible; none, and no clouds, hide it.
    QCOMPARE(window.findChild<QGroupBox*>("grpProfileView")->isHidden(), !workOpens);
    p.setUseWorkProfile(false);
    window.setImageParameter(p);
    // The monitor role counts for nothing, whatever it holds.
    Q_UNUSED(monitorGiven)
    QVERIFY(window.findChild<QGroupBox*>("grpProfileView")->isHidden());
    window.setImageClouds({{50, 0, 0}}, {});
    QVERIFY(!window.findChild<QGroupBox*>("grpProfileView")->isHidden());
}

void TestCollectionWindowSetUp::progressFollowsTheCurrentTab()
{
    Qv_Tarvik_CollectionWindow window;
    window.setImagePathList({"/nowhere/a.tif", "/nowhere/b.tif"});
    auto* bar = window.findChild<QProgressBar*>("prbProgress");
    auto* cancel = window.findChild<QPushButton*>("pbnCancel");
    QVERIFY(bar && cancel);
    // Tab 0 is not in front: its progress does not move the bar.
    QMetaObject::invokeMethod(window.imageTab(0), "progress", Q_ARG(int, 40));
    QCOMPARE(bar->value(), 0);
    QMetaObject::invokeMethod(window.imageTab(1), "progress", Q_ARG(int, 30));
    QCOMPARE(bar->value(), 30);
    QVERIFY(cancel->isEnabled());
    QMetaObject::invokeMethod(window.imageTab(1), "progress", Q_ARG(int, 0));
    QVERIFY(!cancel->isEnabled());
}

QTEST_MAIN(TestCollectionWindowSetUp)
#include "tst_collectionwindow_setup.moc"
