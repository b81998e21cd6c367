/*
 * Qt Test suite for Qv_Tarvik_WorkProfileDialog, run against a user profile folder of five ICC
 * fixtures plus stored RGB and Lab defaults, with the resources folder pointed at an empty
 * temporary directory. Each test builds the dialog from a bool flag, a byte array, a starting
 * path, a rendering intent and a bit depth. It then clicks named child widgets and checks the
 * checked radio, the combo contents, workProfilePath, wantBitDepth and the number of signalChanged
 * emissions. initTestCase writes the fixtures and settings every later test reads, cleanup checks
 * the modal answers after each test, and cleanupTestCase releases the settings singleton.
 */
#include "../FreshHome.h"
#include "ProfileFixtures.h"

#include "tests/colour/profiles/dcp/DcpFixtures.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/curves/Qv_Tarvik_EditProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_WorkProfileDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include "tests/support/ModalAnswer.h"

#include <memory>

// Its path() is the root of the stored default profiles and of the camera profile written in
// curveEditor.
static FreshHome freshHome;

namespace {
// Loads the profile that the application paths give as default for the space, passing false as the
// second argument, and returns its description. Returns an empty string when no profile can be
// created. Expected combo lists are built from this, so they follow whatever default the settings
// hold.
QString defaultDescription(Qv_ColorProfileIF::eColorSpace space)
{
    std::unique_ptr<Qv_ColorProfileIF> p(
        Qv_ColorProfileIF::createProfile(Qv_Tarvik_ApplicationPaths::defaultProfilePath(space, false)));
    return p ? p->description() : QString();
}

// Item texts of a combo, with separator items (marked "separator" in AccessibleDescriptionRole)
// written as "--". This lets an expected list show where the separator sits, e.g. {default, "--",
// "B Space", "C Maker Space"}.
QStringList comboTexts(QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << (combo->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator")
                    ? QStringLiteral("--")
                    : combo->itemText(i));
    return out;
}
} // namespace

class TestWorkProfileDialog : public QObject
{
    Q_OBJECT

    QString dir;
    // A resources folder without the shipped profiles: the lists hold the stored defaults only.
    QTemporaryDir noShippedProfiles;
    // Full paths of the five fixtures, set in initTestCase; makerRgb lies in a "Quorvel Profiles"
    // subfolder and is the only fixture the maker filter keeps.
    QString monitor, rgb, makerRgb, lab, input;

    // The tests dereference the result at once, so every name passed must exist in the dialog.
    template <typename T>
    static T* child(QDialog& d, const char* name)
    {
        return d.findChild<T*>(QLatin1String(name));
    }

private slots:
    // Runs after every test function and every data row.
    void cleanup() { checkModalAnswers(); }
    void initTestCase();
    void cleanupTestCase();
    void initialKind_data();
    void initialKind();
    void listsOfEachKind();
    void kindSwitchKeepsChoice();
    void makerFilter();
    void emptyListWithoutDefault();
    void depth_data();
    void depth();
    void intentAndProfileChanges();
    void curveEditor();
};

void TestWorkProfileDialog::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvik"));
    qputenv("TARVIK_RESOURCES", QFile::encodeName(noShippedProfiles.path()));
    QDir().mkpath(fixtures::userProfileDir());
    // The fixture names are appended directly, so this base path must end with a separator.
    dir = Qv_ColorProfileIF::profileBasePath(Qv_ColorProfileIF::domainUser);
    QVERIFY(!dir.isEmpty());
    monitor = dir + QStringLiteral("mon.icc");
    rgb = dir + QStringLiteral("rgb.icc");
    makerRgb = dir + QStringLiteral("Quorvel Profiles/maker.icc");
    lab = dir + QStringLiteral("lab.icc");
    input = dir + QStringLiteral("input.icc");
    // Device classes decide the kind: display for the monitor list, colour space for the RGB list,
    // input for neither list.
    QVERIFY(fixtures::writeRGB(monitor, QStringLiteral("A Monitor"), cmsSigDisplayClass));
    QVERIFY(fixtures::writeRGB(rgb, QStringLiteral("B Space"), cmsSigColorSpaceClass));
    QVERIFY(fixtures::writeRGB(makerRgb, QStringLiteral("C Maker Space"), cmsSigColorSpaceClass));
    QVERIFY(fixtures::writeLab(lab, QStringLiteral("D Lab")));
    QVERIFY(fixtures::writeRGB(input, QStringLiteral("E Input"), cmsSigInputClass));
    // The stored defaults stand in front of the built-in ones.
    const QString defaults = freshHome.path() + QStringLiteral("/defaults/");
    QVERIFY(fixtures::writeRGB(defaults + QStringLiteral("rgb.icc"), QStringLiteral("Default RGB"), cmsSigColorSpaceClass));
    QVERIFY(fixtures::writeLab(defaults + QStringLiteral("lab.icc"), QStringLiteral("Default Lab")));
    // Later lists start with these stored files; the two checks below confirm defaultDescription
    // now finds them.
    Qv_Tarvik_Settings::instance()->setDefaultRGBProfilePath(defaults + QStringLiteral("rgb.icc"));
    Qv_Tarvik_Settings::instance()->setDefaultLabProfilePath(defaults + QStringLiteral("lab.icc"));
    QCOMPARE(defaultDescription(Qv_ColorProfileIF::csRGB), QStringLiteral("Default RGB"));
    QCOMPARE(defaultDescription(Qv_ColorProfileIF::csLab), QStringLiteral("Default Lab"));
}

void TestWorkProfileDialog::cleanupTestCase()
{
    Qv_Tarvik_Settings::destroyInstance();
}

// Each row names a file relative to dir, the radio expected checked, and whether the profile group
// is enabled; a missing file and an empty path both fall back to RGB space.
void TestWorkProfileDialog::initialKind_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<bool>("profileGroup");
    QTest::newRow("display") << QStringLiteral("mon.icc") << QStringLiteral("rdbMonitor") << true;
    QTest::newRow("rgb space") << QStringLiteral("rgb.icc") << QStringLiteral("rdbRGBSpace") << true;
    QTest::newRow("input") << QStringLiteral("input.icc") << QStringLiteral("rdbRGBSpace") << true;
    QTest::newRow("lab") << QStringLiteral("lab.icc") << QStringLiteral("rdbLabSpace") << false;
    QTest::newRow("missing") << QStringLiteral("gone.icc") << QStringLiteral("rdbRGBSpace") << true;
    QTest::newRow("empty") << QString() << QStringLiteral("rdbRGBSpace") << true;
}

void TestWorkProfileDialog::initialKind()
{
    QFETCH(QString, path);
    QFETCH(QString, radio);
    QFETCH(bool, profileGroup);
    bool only = false;
    QByteArray data;
    // An empty path is passed as is, so the "empty" row tests a truly empty string rather than the
    // folder path.
    Qv_Tarvik_WorkProfileDialog d(only, data, path.isEmpty() ? path : dir + path, Qv_ColorWorldIF::perceptual, 0);
    QVERIFY(d.findChild<QRadioButton*>(radio)->isChecked());
    QCOMPARE(child<QGroupBox>(d, "grpProfile")->isEnabled(), profileGroup);
    QCOMPARE(d.windowTitle(), QStringLiteral("Choose Work Space Profile"));
}

void TestWorkProfileDialog::listsOfEachKind()
{
    bool only = false;
    QByteArray data;
    {
        // The RGB space list holds the default, a separator and both colour-space profiles; the
        // input profile is not among them.
        Qv_Tarvik_WorkProfileDialog d(only, data, rgb, Qv_ColorWorldIF::perceptual, 0);
        auto* combo = child<QComboBox>(d, "cbbProfile");
        QCOMPARE(comboTexts(combo), (QStringList{defaultDescription(Qv_ColorProfileIF::csRGB), QStringLiteral("--"),
                                                 QStringLiteral("B Space"), QStringLiteral("C Maker Space")}));
        QCOMPARE(d.workProfilePath(), rgb);
        QVERIFY(combo->isEnabled());
    }
    {
        Qv_Tarvik_WorkProfileDialog d(only, data, monitor, Qv_ColorWorldIF::perceptual, 0);
        auto* combo = child<QComboBox>(d, "cbbProfile");
        QCOMPARE(comboTexts(combo), (QStringList{defaultDescription(Qv_ColorProfileIF::csRGB), QStringLiteral("--"),
                                                 QStringLiteral("A Monitor")}));
        QCOMPARE(d.workProfilePath(), monitor);
    }
    {
        Qv_Tarvik_WorkProfileDialog d(only, data, lab, Qv_ColorWorldIF::perceptual, 0);
        auto* combo = child<QComboBox>(d, "cbbProfile");
        QCOMPARE(comboTexts(combo), (QStringList{QStringLiteral("Default Lab"), QStringLiteral("--"), QStringLiteral("D Lab")}));
        QCOMPARE(d.workProfilePath(), lab);
    }
    {
        // A path not listed for the kind: the first entry is shown and returned.
        Qv_Tarvik_WorkProfileDialog d(only, data, input, Qv_ColorWorldIF::perceptual, 0);
        // Item data holds full paths, so item 0 here is the stored default RGB path.
        QCOMPARE(child<QComboBox>(d, "cbbProfile")->currentIndex(), 0);
        QCOMPARE(d.workProfilePath(), child<QComboBox>(d, "cbbProfile")->itemData(0).toString());
    }
}

// Switching kind and back restores the earlier choice rather than resetting to the first entry.
void TestWorkProfileDialog::kindSwitchKeepsChoice()
{
    bool only = false;
    QByteArray data;
    Qv_Tarvik_WorkProfileDialog d(only, data, rgb, Qv_ColorWorldIF::perceptual, 0);
    QSignalSpy spy(&d, &Qv_Tarvik_WorkProfileDialog::signalChanged);
    child<QRadioButton>(d, "rdbLabSpace")->click();
    QVERIFY(!child<QGroupBox>(d, "grpProfile")->isEnabled());
    QVERIFY(d.workProfilePath() != rgb);
    child<QRadioButton>(d, "rdbRGBSpace")->click();
    QCOMPARE(d.workProfilePath(), rgb);
    QVERIFY(child<QGroupBox>(d, "grpProfile")->isEnabled());
    // The kind already chosen, clicked again, is reported all the same.
    child<QRadioButton>(d, "rdbRGBSpace")->click();
    // One emission per click: Lab, RGB, and RGB again.
    QCOMPARE(spy.count(), 3);
}

void TestWorkProfileDialog::makerFilter()
{
    bool only = false;
    QByteArray data;
    // The dialog holds the caller's flag: clicking the box turns only true below.
    Qv_Tarvik_WorkProfileDialog d(only, data, makerRgb, Qv_ColorWorldIF::perceptual, 0);
    QSignalSpy spy(&d, &Qv_Tarvik_WorkProfileDialog::signalChanged);
    auto* box = child<QCheckBox>(d, "cbxUseQvProfilesOnly");
    QVERIFY(!box->isChecked());
    box->click();
    QVERIFY(only);
    QCOMPARE(spy.count(), 1);
    auto* combo = child<QComboBox>(d, "cbbProfile");
    // With the filter on, B Space drops out while the selected maker profile stays selected.
    QCOMPARE(comboTexts(combo), (QStringList{defaultDescription(Qv_ColorProfileIF::csRGB), QStringLiteral("--"),
                                             QStringLiteral("C Maker Space")}));
    QCOMPARE(d.workProfilePath(), makerRgb);

    // No maker profile among the displays: the default alone, without a separator.
    child<QRadioButton>(d, "rdbMonitor")->click();
    QCOMPARE(comboTexts(combo), QStringList{defaultDescription(Qv_ColorProfileIF::csRGB)});
    box->click();
    QVERIFY(!only);
    // Three emissions: filter on, switch to monitor, filter off.
    QCOMPARE(spy.count(), 3);

    // The caller's flag is read at construction.
    bool on = true;
    Qv_Tarvik_WorkProfileDialog d2(on, data, rgb, Qv_ColorWorldIF::perceptual, 0);
    QVERIFY(child<QCheckBox>(d2, "cbxUseQvProfilesOnly")->isChecked());
    QVERIFY(!comboTexts(child<QComboBox>(d2, "cbbProfile")).contains(QStringLiteral("B Space")));
}

void TestWorkProfileDialog::emptyListWithoutDefault()
{
    const QString stored = Qv_Tarvik_Settings::instance()->defaultRGBProfilePath();
    // A default that cannot be loaded, together with the maker filter on the monitor kind, leaves
    // nothing to list.
    Qv_Tarvik_Settings::instance()->setDefaultRGBProfilePath(dir + QStringLiteral("no-such.icc"));
    bool only = true;
    QByteArray data;
    Qv_Tarvik_WorkProfileDialog d(only, data, monitor, Qv_ColorWorldIF::perceptual, 0);
    auto* combo = child<QComboBox>(d, "cbbProfile");
    QCOMPARE(combo->count(), 0);
    QVERIFY(!combo->isEnabled());
    QVERIFY(d.workProfilePath().isEmpty());
    Qv_Tarvik_Settings::instance()->setDefaultRGBProfilePath(stored);
}

// 12 matches no radio, so none is checked, yet wantBitDepth still returns the value given.
void TestWorkProfileDialog::depth_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<QString>("checked");
    QTest::newRow("auto") << 0 << QStringLiteral("rdbAutoBit");
    QTest::newRow("8") << 8 << QStringLiteral("rdb8Bit");
    QTest::newRow("16") << 16 << QStringLiteral("rdb16Bit");
    QTest::newRow("other") << 12 << QString();
}

void TestWorkProfileDialog::depth()
{
    QFETCH(int, given);
    QFETCH(QString, checked);
    bool only = false;
    QByteArray data;
    Qv_Tarvik_WorkProfileDialog d(only, data, rgb, Qv_ColorWorldIF::perceptual, given);
    for (const char* name : {"rdbAutoBit", "rdb8Bit", "rdb16Bit"})
        QCOMPARE(child<QRadioButton>(d, name)->isChecked(), checked == QLatin1String(name));
    QCOMPARE(d.wantBitDepth(), given);

    QSignalSpy spy(&d, &Qv_Tarvik_WorkProfileDialog::signalChanged);
    // Clicking the depth already checked emits nothing, unlike the kind radios.
    if (!checked.isEmpty())
        d.findChild<QRadioButton*>(checked)->click();
    QCOMPARE(spy.count(), 0);
    // Picks a depth other than the one given: rdb8Bit when given 16, otherwise rdb16Bit. E.g.
    // given 12 gives wantBitDepth 16 after one emission.
    child<QRadioButton>(d, given == 16 ? "rdb8Bit" : "rdb16Bit")->click();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(d.wantBitDepth(), given == 16 ? 8 : 16);
    // The depth is now 8 or 16 in every row, so choosing auto is a real change and the count
    // reaches 2.
    child<QRadioButton>(d, "rdbAutoBit")->click();
    QCOMPARE(d.wantBitDepth(), 0);
    QCOMPARE(spy.count(), 2);
}

void TestWorkProfileDialog::intentAndProfileChanges()
{
    bool only = false;
    QByteArray data;
    Qv_Tarvik_WorkProfileDialog d(only, data, rgb, Qv_ColorWorldIF::relativeColorimetricBPC, 0);
    auto* intents = child<QComboBox>(d, "cbbRendering");
    // Combo index and intent value differ: index 2 carries data 4, and index 4 below yields intent
    // 3.
    QCOMPARE(intents->currentIndex(), 2);
    QCOMPARE(intents->itemData(2).toInt(), 4);
    QSignalSpy spy(&d, &Qv_Tarvik_WorkProfileDialog::signalChanged);
    intents->setCurrentIndex(4);
    QCOMPARE(int(d.workRenderingIntent()), 3);
    QCOMPARE(spy.count(), 1);

    auto* profiles = child<QComboBox>(d, "cbbProfile");
    // Item data holds full paths, so findData selects the maker profile by path.
    profiles->setCurrentIndex(profiles->findData(makerRgb));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(d.workProfilePath(), makerRgb);
    // An ICC profile holds no curves the editor can edit.
    QVERIFY(!child<QPushButton>(d, "pbnEditProfile")->isEnabled());
    // Leaving for Lab and back finds the new choice again.
    child<QRadioButton>(d, "rdbLabSpace")->click();
    child<QRadioButton>(d, "rdbRGBSpace")->click();
    QCOMPARE(d.workProfilePath(), makerRgb);
}

void TestWorkProfileDialog::curveEditor()
{
    bool only = false;
    // Starts non-empty so the tests can see the dialog clear it.
    QByteArray data("left over");
    {
        // An ICC profile has no curves the editor can edit: it is not shown.
        Qv_Tarvik_WorkProfileDialog d(only, data, rgb, Qv_ColorWorldIF::perceptual, 0);
        QSignalSpy spy(&d, &Qv_Tarvik_WorkProfileDialog::signalChanged);
        // With an ICC path the editor is not opened, but the bytes are cleared and one change is
        // still reported.
        d.catchClickedEditProfile();
        QVERIFY(data.isEmpty());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(d.workProfilePath(), rgb);
        // Nothing is reported when there was no editor run.
        d.catchEditedProfile();
        QCOMPARE(spy.count(), 1);
    }
    // A camera profile with a tone curve opens the editor; its edits are passed on, and a
    // cancelled run keeps the path and empties the bytes.
    const QString camera = freshHome.path() + QStringLiteral("/camera.dcp");
    // Written into the fresh home so the dialog can read it as a camera profile.
    QFile f(camera);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray bytes = DcpFixture().bytes();
    f.write(bytes);
    f.close();
    Qv_Tarvik_WorkProfileDialog d(only, data, camera, Qv_ColorWorldIF::perceptual, 0);
    auto* edit = child<QPushButton>(d, "pbnEditProfile");
    QVERIFY(edit->isEnabled());
    QSignalSpy spy(&d, &Qv_Tarvik_WorkProfileDialog::signalChanged);
    QByteArray whileOpen;
    // Runs when the editor dialog opens. It records the caller's bytes at that moment, emits the
    // editor's signalChanged as if an edit had happened, then rejects.
    answerModal<Qv_Tarvik_EditProfileDialog>([&](Qv_Tarvik_EditProfileDialog* w) {
        whileOpen = data;
        QMetaObject::invokeMethod(w, "signalChanged");
        w->reject();
    });
    // The kind's list does not hold the camera profile, so the button is pressed directly.
    d.catchClickedEditProfile();
    // The caller's array held the profile file's bytes while the editor was open.
    QCOMPARE(whileOpen, bytes);
    QVERIFY(data.isEmpty());
    // Two emissions, against one for the ICC case where no editor ran; the extra one is the
    // editor's signal passed on.
    QCOMPARE(spy.count(), 2);
}

// Creates the application object and runs every private slot of the test class.
QTEST_MAIN(TestWorkProfileDialog)
#include "tst_workprofiledialog.moc"
