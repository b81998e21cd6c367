/*
 * Drives the image-profile dialog through its constructor and its named child widgets. It checks
 * which image types each colour space offers and how ICC and camera profiles are listed, chosen
 * and kept. It also covers the colour-temperature slider, the spectral illuminant and observer
 * choices with light files from the illuminants folder, and the editor and private-data buttons.
 * initTestCase writes every profile fixture and stores the defaults, so each listing holds only
 * those files. Setup carries the constructor arguments, and the dialog writes some of them back.
 * Many outcomes arrive through deferred signals, so tests wait with try-comparisons.
 */
#include "../FreshHome.h"
#include "ProfileFixtures.h"
#include "SpotListFiles.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/WithdrawnRights.h"

#include "tests/colour/profiles/dcp/DcpFixtures.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/curves/Qv_Tarvik_EditProfileDialog.h"
#include "app/densitometer/Qv_Tarvik_SpectrumWidget.h"
#include "app/dialogs/Qv_Tarvik_ImageProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_ProfilePrivateDataDialog.h"
#include "colour/maths/spectral/StandardTables.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "tests/support/WorkDeadline.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QtTest>

// One instance for the whole run, built before main; initTestCase puts the default profiles under
// its path().
static FreshHome freshHome;

using P = Qv_Tarvik_ImageParameter;
using CS = Qv_ColorProfileIF;

namespace {
// Finds a child by object name; a renamed widget gives nullptr, which the tests dereference
// without checking.
template <typename T>
T* child(QDialog& d, const char* name)
{
    return d.findChild<T*>(QLatin1String(name));
}

QStringList texts(QComboBox* combo)
{
    QStringList out;
    // Items whose accessible description is "separator" print as "--", so whole lists compare with
    // their separators in place.
    for (int i = 0; i < combo->count(); ++i)
        out << (combo->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator")
                    ? QStringLiteral("--")
                    : combo->itemText(i));
    return out;
}

// The menu as text: actions by text, separators as "--", submenus as "name{...}".
QString menuText(const QMenu* menu)
{
    // Walks the menu recursively, e.g. "Name Cam Two,--,Cam One{a,b},c" for a submenu named by the
    // camera.
    QStringList parts;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            parts << QStringLiteral("--");
        else if (a->menu())
            parts << a->text() + QLatin1Char('{') + menuText(a->menu()) + QLatin1Char('}');
        else
            parts << a->text();
    }
    return parts.join(QLatin1Char(','));
}

// Builds a camera-profile file in memory: camera text only when one is given, one or two matrices
// unless mono, optional private data and an optional tone curve. The name tag is always "Name "
// plus the camera text, which is how the default profile appears in the menu ("Name Cam Two").
QByteArray dcpBytes(const QByteArray& camera, bool twoIlluminants, bool toneCurve, const QByteArray& privateData,
                    bool mono = false)
{
    DcpTestFile f;
    if (!camera.isEmpty())
        f.text(50708, camera);
    // A mono profile gets no matrix at all, not even the first.
    if (!mono)
        f.matrix(50721, DcpFixture::colorMatrix1);
    if (twoIlluminants && !mono)
        f.matrix(50722, DcpFixture::colorMatrix2);
    f.shortValue(50778, 17);
    // Only twoIlluminants adds the second short value, alongside the second matrix above.
    if (twoIlluminants)
        f.shortValue(50779, 21);
    // Private data is written only when non-empty; buttonsFollowProfile expects the private-data
    // button to follow its presence, whatever its content.
    if (!privateData.isEmpty())
        f.data(50740, 1, std::uint32_t(privateData.size()), privateData);
    f.text(50936, "Name " + camera);
    if (toneCurve)
        f.floats(50940, DcpFixture::curvePoints());
    return f.bytes();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Defaults give an RGB-space image at 5000 K with observer 0 and illuminant 1. Tests read only and
// data back after clicks, so each Setup is declared before its dialog and outlives it.
struct Setup
{
    bool only = false;
    CS::eColorSpace space = CS::csRGB;
    int type = P::imageTypeRGBSpace;
    double temperature = 5000;
    int observer = 0;
    QString observerName;
    int illuminant = 1;
    QString illuminantName;
    QByteArray data;
    QString path;
    QString camera;

    std::unique_ptr<Qv_Tarvik_ImageProfileDialog> make()
    {
        // The rendering intent is always relative colorimetric; the arguments follow the dialog
        // constructor's order.
        return std::make_unique<Qv_Tarvik_ImageProfileDialog>(
            only, space, P::eImageType(type), temperature, Qv_ColorimetryIF::eObserver(observer), observerName,
            Qv_ColorimetryIF::eIlluminant(illuminant), illuminantName, Qv_ColorWorldIF::relativeColorimetric, data,
            path, camera);
    }
};

// Takes the stored default camera profile away for one scope.
struct NoDefaultCameraProfile
{
    // The member initialiser runs before the constructor body, so the stored path is read before
    // it is cleared.
    QString kept = Qv_Tarvik_Settings::instance()->defaultDCPProfilePath();
    NoDefaultCameraProfile() { Qv_Tarvik_Settings::instance()->setDefaultDCPProfilePath(QString()); }
    // Restores the stored path even when a failing check leaves the test early.
    ~NoDefaultCameraProfile() { Qv_Tarvik_Settings::instance()->setDefaultDCPProfilePath(kept); }
};
} // namespace

class TestImageProfileDialog : public QObject
{
    Q_OBJECT

    QString icc, dcp, defaults;
    // A resources folder without the shipped profiles: the lists hold the stored defaults only.
    QTemporaryDir noShippedProfiles;

private slots:
    void cleanup() { checkModalAnswers(); }
    void initTestCase();
    void cleanupTestCase();
    void offeredTypes_data();
    void offeredTypes();
    void iccLists_data();
    void iccLists();
    void makerFilterAndPathKept();
    void dcpMenu();
    void dcpMenuChoice();
    void dcpChoiceReadsNoProfileAgain();
    void cameraProfileStart_data();
    void cameraProfileStart();
    void colourTemperature_data();
    void colourTemperature();
    void colourTemperatureSlider();
    void colourTemperatureKeysAndWheel_data();
    void colourTemperatureKeysAndWheel();
    void buttonsFollowProfile_data();
    void buttonsFollowProfile();
    void emptyPathFilledLater();
    void spectralLists();
    void illuminantFiles();
    void plotStandsAtWavelengths_data();
    void plotStandsAtWavelengths();
    void lightFileThatCannotServe_data();
    void lightFileThatCannotServe();
    void observerChoice();
    void curveEditor();
    void privateDataViewer();
};

void TestImageProfileDialog::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvik"));
    // Set before any dialog is built, so every listing looks for shipped profiles in the empty
    // temporary folder.
    qputenv("TARVIK_RESOURCES", QFile::encodeName(noShippedProfiles.path()));
    QDir().mkpath(fixtures::userProfileDir());
    icc = CS::profileBasePath(CS::domainUser);
    QVERIFY(!icc.isEmpty());
    // Five ICC fixtures: an input profile, two colour spaces (one in the maker's subfolder), a
    // CMYK press and a five-channel press; their descriptions are the texts the lists show.
    QVERIFY(fixtures::writeRGB(icc + QStringLiteral("input.icc"), QStringLiteral("Cam Input"), cmsSigInputClass));
    QVERIFY(fixtures::writeRGB(icc + QStringLiteral("space.icc"), QStringLiteral("Space RGB"), cmsSigColorSpaceClass));
    QVERIFY(fixtures::writeRGB(icc + QStringLiteral("Quorvel Profiles/maker.icc"), QStringLiteral("Maker Space"),
                               cmsSigColorSpaceClass));
    QVERIFY(fixtures::writePrinter(icc + QStringLiteral("cmyk.icc"), QStringLiteral("CMYK Press"), 4));
    QVERIFY(fixtures::writePrinter(icc + QStringLiteral("five.icc"), QStringLiteral("Five Press"), 5));

    // The stored defaults for RGB, CMYK and multi-channel images; each list shows its default
    // first, then a separator (see iccLists).
    defaults = freshHome.path() + QStringLiteral("/defaults/");
    QVERIFY(fixtures::writeRGB(defaults + QStringLiteral("rgb.icc"), QStringLiteral("Default RGB"), cmsSigColorSpaceClass));
    QVERIFY(fixtures::writePrinter(defaults + QStringLiteral("cmyk.icc"), QStringLiteral("Default CMYK"), 4));
    QVERIFY(fixtures::writePrinter(defaults + QStringLiteral("five.icc"), QStringLiteral("Default Five"), 5));
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    s->setDefaultImgRGBProfilePath(defaults + QStringLiteral("rgb.icc"));
    s->setDefaultImgCMYKProfilePath(defaults + QStringLiteral("cmyk.icc"));
    s->setDefaultImgMultiChProfilePath(defaults + QStringLiteral("five.icc"));

    dcp = Qv_ColorProfileDCPIF::dcpProfileBasePath();
    QVERIFY(!dcp.isEmpty());
    // a.dcp has a camera, two matrices, a tone curve and private data. The explicit length 14
    // keeps the embedded NUL bytes, which a plain C-string construction would cut at the first
    // one.
    QVERIFY(writeFile(dcp + QStringLiteral("a.dcp"), dcpBytes("Cam One", true, true, QByteArray("Quorvel\0Exif\0x", 14))));
    QVERIFY(writeFile(dcp + QStringLiteral("b.dcp"), dcpBytes("Cam One", false, false, QByteArray())));
    // c.dcp has no camera text, so it stands outside any camera submenu and is listed by its file
    // name.
    QVERIFY(writeFile(dcp + QStringLiteral("c.dcp"), dcpBytes(QByteArray(), false, true, "Other")));
    QVERIFY(writeFile(defaults + QStringLiteral("default.dcp"), dcpBytes("Cam Two", true, true, QByteArray())));
    // The default camera profile, which NoDefaultCameraProfile takes away for single rows.
    s->setDefaultDCPProfilePath(defaults + QStringLiteral("default.dcp"));
}

void TestImageProfileDialog::cleanupTestCase()
{
    // Deletes the settings singleton so that it is not left alive when the application object is
    // destroyed.
    Qv_Tarvik_Settings::destroyInstance();
}

void TestImageProfileDialog::offeredTypes_data()
{
    // The colour-space enum travels through the data table as uint and is cast back in the test.
    QTest::addColumn<uint>("space");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("enabled");
    const QStringList rgb{"rdbDefault", "rdbICCInput", "rdbRGBSpace"};
    const QStringList process{"rdbDefault", "rdbCMYK", "rdbMultiCh"};
    // Each row names the only radio buttons left enabled; the type is passed as its raw number and
    // must come back unchanged from imageType().
    QTest::newRow("RGB camera DCP") << uint(CS::csRGB) << 2 << QStringList{"rdbDCP"};
    QTest::newRow("RGB colour space") << uint(CS::csRGB) << 3 << rgb;
    QTest::newRow("RGB default") << uint(CS::csRGB) << 0 << rgb;
    QTest::newRow("mono DCP") << uint(CS::cs1CLR) << 8 << QStringList{"rdbDCPMono"};
    QTest::newRow("1CLR other") << uint(CS::cs1CLR) << 0 << QStringList{"rdbDefault"};
    QTest::newRow("grey") << uint(CS::csGRAY) << 0 << QStringList{"rdbDefault"};
    QTest::newRow("CMYK") << uint(CS::csCMYK) << 4 << process;
    QTest::newRow("Lab") << uint(CS::csLab) << 6 << QStringList{"rdbLabSpace"};
    QTest::newRow("spectral") << uint(CS::csNAME) << 7 << QStringList{"rdbSpectral"};
    QTest::newRow("six channels") << uint(CS::cs6CLR) << 5 << process;
    QTest::newRow("three colours") << uint(CS::cs3CLR) << 0 << QStringList{"rdbDefault"};
}

void TestImageProfileDialog::offeredTypes()
{
    QFETCH(uint, space);
    QFETCH(int, type);
    QFETCH(QStringList, enabled);
    Setup s;
    s.space = CS::eColorSpace(space);
    s.type = type;
    auto d = s.make();
    QStringList on;
    for (QRadioButton* r : d->findChildren<QRadioButton*>())
        if (r->isEnabled())
            on << r->objectName();
    // Both lists are sorted, since findChildren does not return the buttons in layout order.
    std::sort(on.begin(), on.end());
    std::sort(enabled.begin(), enabled.end());
    QCOMPARE(on, enabled);
    QCOMPARE(int(d->imageType()), type);
}

void TestImageProfileDialog::iccLists_data()
{
    QTest::addColumn<uint>("space");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("entries");
    // Each list is the stored default, a separator, then the scanned profiles of the type's class
    // in name order.
    QTest::newRow("input") << uint(CS::csRGB) << 1 << QStringList{"Default RGB", "--", "Cam Input"};
    QTest::newRow("RGB space") << uint(CS::csRGB) << 3 << QStringList{"Default RGB", "--", "Maker Space", "Space RGB"};
    QTest::newRow("CMYK") << uint(CS::csCMYK) << 4 << QStringList{"Default CMYK", "--", "CMYK Press"};
    // A five-channel image of the CMYK type lists the CMYK profiles: the list follows the type,
    // not the colour space.
    QTest::newRow("five channels as CMYK") << uint(CS::cs5CLR) << 4 << QStringList{"Default CMYK", "--", "CMYK Press"};
    QTest::newRow("five channels") << uint(CS::cs5CLR) << 5 << QStringList{"Default Five", "--", "Five Press"};
    // The embedded-or-default type offers the default alone, with no separator.
    QTest::newRow("embedded or default") << uint(CS::csRGB) << 0 << QStringList{"Default RGB"};
    QTest::newRow("Lab") << uint(CS::csLab) << 6 << QStringList();
}

void TestImageProfileDialog::iccLists()
{
    QFETCH(uint, space);
    QFETCH(int, type);
    QFETCH(QStringList, entries);
    Setup s;
    s.space = CS::eColorSpace(space);
    s.type = type;
    auto d = s.make();
    auto* combo = child<QComboBox>(*d, "cbbProfile");
    QCOMPARE(texts(combo), entries);
    // The combo is disabled exactly when its list is empty, as for Lab.
    QCOMPARE(combo->isEnabled(), !entries.isEmpty());
    // Page 0 holds the ICC combo; camera profiles use page 1 (see dcpMenu).
    QCOMPARE(child<QStackedWidget>(*d, "stwProfile")->currentIndex(), 0);
    QCOMPARE(child<QGroupBox>(*d, "grpProfile")->isEnabled(), type != 6);
    QVERIFY(!child<QGroupBox>(*d, "grpIlluminant")->isVisibleTo(d.get()));
    QVERIFY(!child<QGroupBox>(*d, "grpColorTemp")->isVisibleTo(d.get()));
    // With no path given, construction chooses none; emptyPathFilledLater shows the default
    // arriving later.
    QVERIFY(d->imageProfilePath().isEmpty());
}

void TestImageProfileDialog::makerFilterAndPathKept()
{
    Setup s;
    s.path = icc + QStringLiteral("space.icc");
    auto d = s.make();
    QSignalSpy spy(d.get(), &Qv_Tarvik_ImageProfileDialog::signalChanged);
    auto* combo = child<QComboBox>(*d, "cbbProfile");
    QCOMPARE(combo->currentText(), QStringLiteral("Space RGB"));
    QCOMPARE(d->imageProfilePath(), s.path);
    // The click writes true into the Setup's flag through the dialog and signals once.
    child<QCheckBox>(*d, "cbxUseQvProfilesOnly")->click();
    QVERIFY(s.only);
    QCOMPARE(spy.count(), 1);
    // Only the profile in the maker's subfolder stays listed, behind the default and its
    // separator.
    QCOMPARE(texts(combo), (QStringList{"Default RGB", "--", "Maker Space"}));
    // The path is no longer listed: the first entry shows, the path stays until a choice.
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(d->imageProfilePath(), s.path);
    // Index 2 is the maker profile, after the default and the separator.
    combo->setCurrentIndex(2);
    QCOMPARE(d->imageProfilePath(), icc + QStringLiteral("Quorvel Profiles/maker.icc"));
    QCOMPARE(spy.count(), 2);
    // A type click takes the entry shown; the embedded/default type gives no path, observer or
    // illuminant.
    child<QRadioButton>(*d, "rdbDefault")->click();
    QVERIFY(d->imageProfilePath().isEmpty());
    QCOMPARE(int(d->imageIlluminant()), 0);
    QCOMPARE(int(d->imageObserver()), 0);
    child<QRadioButton>(*d, "rdbRGBSpace")->click();
    // Returning to the RGB type takes the entry then shown, the stored default, rather than the
    // maker profile chosen before the type changed.
    QCOMPARE(d->imageProfilePath(), defaults + QStringLiteral("rgb.icc"));
    // The two type clicks raised the count from 2 to 4.
    QCOMPARE(spy.count(), 4);
    // A type whose list is empty empties the path.
    Setup lab;
    lab.space = CS::csLab;
    lab.type = P::imageTypeLabSpace;
    // A Lab dialog started with an RGB path; clicking its type leaves the disabled combo with no
    // data.
    lab.path = s.path;
    auto e = lab.make();
    QVERIFY(!child<QComboBox>(*e, "cbbProfile")->isEnabled());
    child<QRadioButton>(*e, "rdbLabSpace")->click();
    QVERIFY(child<QComboBox>(*e, "cbbProfile")->currentData().toString().isEmpty());
}

void TestImageProfileDialog::dcpMenu()
{
    Setup s;
    s.type = P::imageTypeDCP;
    s.path = dcp + QStringLiteral("b.dcp");
    auto d = s.make();
    // The camera-profile type shows page 1, a push button with a menu in place of the visible
    // combo.
    QCOMPARE(child<QStackedWidget>(*d, "stwProfile")->currentIndex(), 1);
    auto* button = child<QPushButton>(*d, "pbnProfile");
    QVERIFY(button->menu());
    // The default profile appears by its name tag, then a separator. Profiles with camera text sit
    // in a submenu named by the camera, and one without camera text sits at the top level; files
    // are shown by base name.
    QCOMPARE(menuText(button->menu()), QStringLiteral("Name Cam Two,--,Cam One{a,b},c"));
    auto* combo = child<QComboBox>(*d, "cbbProfile");
    // The hidden combo holds the same entries as a flat list in menu order, each item's data a
    // full path.
    QCOMPARE(texts(combo), (QStringList{"Name Cam Two", "--", "a", "b", "c"}));
    QCOMPARE(button->text(), QStringLiteral("b"));
    QCOMPARE(d->imageProfilePath(), s.path);
    QAction* checked = nullptr;
    // findChildren searches recursively, so the actions inside the camera submenu are included.
    for (QAction* a : button->menu()->findChildren<QAction*>())
        if (a->isChecked())
            checked = a;
    QVERIFY(checked);
    QCOMPARE(checked->text(), QStringLiteral("b"));

    // Maker profiles only: the menu keeps only a; the hidden combo keeps every file and the path.
    child<QCheckBox>(*d, "cbxUseQvProfilesOnly")->click();
    QCOMPARE(menuText(button->menu()), QStringLiteral("Name Cam Two,--,Cam One{a}"));
    QCOMPARE(texts(combo), (QStringList{"Name Cam Two", "--", "a", "b", "c"}));
    // b stays current in the combo and stays the path even though the menu no longer lists it.
    QCOMPARE(combo->currentText(), QStringLiteral("b"));
    QCOMPARE(d->imageProfilePath(), s.path);
}

void TestImageProfileDialog::dcpMenuChoice()
{
    Setup s;
    s.type = P::imageTypeDCP;
    s.path = dcp + QStringLiteral("b.dcp");
    auto d = s.make();
    QSignalSpy spy(d.get(), &Qv_Tarvik_ImageProfileDialog::signalChanged);
    QMenu* camera = nullptr;
    for (QAction* a : child<QPushButton>(*d, "pbnProfile")->menu()->actions())
        if (a->menu())
            camera = a->menu();
    QVERIFY(camera);
    camera->actions().at(0)->trigger();
    QCOMPARE(spy.count(), 0); // the choice arrives after the menu has closed
    TARVIK_TRY_COMPARE(spy.count(), 1);
    QCOMPARE(d->imageProfilePath(), dcp + QStringLiteral("a.dcp"));
    QCOMPARE(child<QPushButton>(*d, "pbnProfile")->text(), QStringLiteral("a"));
    // a.dcp was written with two matrices, so the temperature group is enabled, unlike for b.dcp
    // (see colourTemperature).
    QVERIFY(child<QGroupBox>(*d, "grpColorTemp")->isEnabled());
}

// Choosing another camera profile lists the profiles again from what earlier listings read:
// no unchanged profile file is read again, and the menu still groups them by camera.
void TestImageProfileDialog::dcpChoiceReadsNoProfileAgain()
{
    Setup s;
    s.type = P::imageTypeDCP;
    s.path = dcp + QStringLiteral("b.dcp");
    auto d = s.make();
    auto* combo = child<QComboBox>(*d, "cbbProfile");
    // Counts whole profile-file reads from here on; none is expected across the three choices.
    const int reads = DcpProfileFolder::wholeReads();
    for (const char* name : {"a.dcp", "c.dcp", "b.dcp"}) {
        const QString path = dcp + QLatin1String(name);
        // The search uses the combo's item data, which holds the full file path.
        const int index = combo->findData(path);
        QVERIFY2(index >= 0, name);
        combo->setCurrentIndex(index);
        QCOMPARE(d->imageProfilePath(), path);
        QCOMPARE(menuText(child<QPushButton>(*d, "pbnProfile")->menu()),
                 QStringLiteral("Name Cam Two,--,Cam One{a,b},c"));
    }
    QCOMPARE(DcpProfileFolder::wholeReads() - reads, 0);
}

void TestImageProfileDialog::cameraProfileStart_data()
{
    QTest::addColumn<QString>("camera");
    QTest::addColumn<bool>("withDefault");
    QTest::addColumn<QString>("given");    // file under the camera-profile folder; empty: none
    QTest::addColumn<QString>("expected"); // the path chosen once the dialog has started
    QTest::addColumn<QString>("shown");
    const QString a = dcp + QStringLiteral("a.dcp");
    const QString b = dcp + QStringLiteral("b.dcp");
    const QString byDefault = defaults + QStringLiteral("default.dcp");
    QTest::newRow("the camera's own before the default") << "Cam One" << true << QString() << a << "a";
    // Camera names match regardless of case and of extra or doubled spaces, with no default to
    // fall back on.
    QTest::newRow("camera named in other case and spacing") << " cam  ONE " << false << QString() << a << "a";
    QTest::newRow("another camera: the default") << "Cam Nine" << true << QString() << byDefault << "Name Cam Two";
    QTest::newRow("no camera: the default") << QString() << true << QString() << byDefault << "Name Cam Two";
    // Not the first listed (a, made for Cam One): another camera's profile is a wrong picture.
    QTest::newRow("another camera, no default: none") << "Cam Nine" << false << QString() << QString() << "";
    QTest::newRow("no camera, no default: none") << QString() << false << QString() << QString() << "";
    // A given path is kept even when the camera has a profile of its own.
    QTest::newRow("a chosen profile is kept") << "Cam One" << true << b << b << "b";
}

void TestImageProfileDialog::cameraProfileStart()
{
    QFETCH(QString, camera);
    QFETCH(bool, withDefault);
    QFETCH(QString, given);
    QFETCH(QString, expected);
    QFETCH(QString, shown);
    // Null keeps the stored default; otherwise the guard clears it for this row and restores it
    // when the function returns.
    std::unique_ptr<NoDefaultCameraProfile> noDefault(withDefault ? nullptr : new NoDefaultCameraProfile);
    Setup s;
    s.type = P::imageTypeDCP;
    s.camera = camera;
    s.path = given;
    auto d = s.make();
    QSignalSpy spy(d.get(), &Qv_Tarvik_ImageProfileDialog::signalChanged);
    auto* combo = child<QComboBox>(*d, "cbbProfile");
    QCOMPARE(combo->currentData().toString(), expected);
    // No entry at all (index −1) is current exactly when nothing is to be chosen.
    QCOMPARE(combo->currentIndex() < 0, expected.isEmpty());
    QCOMPARE(child<QPushButton>(*d, "pbnProfile")->text(), shown);
    // Until the start step, the path stays as given, which is empty whenever no file was given.
    QCOMPARE(d->imageProfilePath(), given);
    QCOMPARE(child<QGroupBox>(*d, "grpColorTemp")->isVisibleTo(d.get()), !expected.isEmpty());

    // The start step applies the choice shown, and only a choice.
    d->catchInitEmptyProfile();
    QCOMPARE(d->imageProfilePath(), expected);
    // A signal comes only when the start step fills an empty path with a choice.
    QCOMPARE(spy.count(), given.isEmpty() && !expected.isEmpty() ? 1 : 0);
    // With nothing chosen the camera's type keeps the path empty until the user picks.
    child<QRadioButton>(*d, "rdbDCP")->click();
    QCOMPARE(d->imageProfilePath(), expected);
}

void TestImageProfileDialog::colourTemperature_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("kelvin");
    // Two matrices enable the group and one disables it, at the Setup's 5000 K.
    QTest::newRow("two illuminants") << "a.dcp" << 2 << true << true << 5000.0;
    QTest::newRow("one illuminant") << "b.dcp" << 2 << true << false << 5000.0;
    // The group follows the entry shown (the default profile), the temperature the path.
    QTest::newRow("missing file") << "gone.dcp" << 2 << true << true << 0.0;
}

void TestImageProfileDialog::colourTemperature()
{
    QFETCH(QString, file);
    QFETCH(int, type);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    QFETCH(double, kelvin);
    Setup s;
    s.type = type;
    s.path = dcp + file;
    auto d = s.make();
    QCOMPARE(child<QGroupBox>(*d, "grpColorTemp")->isVisibleTo(d.get()), visible);
    QCOMPARE(child<QGroupBox>(*d, "grpColorTemp")->isEnabled(), enabled);
    QCOMPARE(d->imageColorTemp(), kelvin);
    QCOMPARE(child<QLabel>(*d, "stxColorTemp")->text(), QStringLiteral("5000 K"));
    // The slider runs 0..1000 over 2000..8000 K at 6 K a step, so 5000 K sits at (5000 − 2000) / 6
    // = 500.
    QCOMPARE(child<QSlider>(*d, "hslColorTemp")->value(), 500);
}

void TestImageProfileDialog::colourTemperatureSlider()
{
    // 1000 K and 9000 K clamp to the ends. 2003 K gives 0.5, which rounds to step 1. 6500.4 K
    // gives 750.07, which rounds to 750 and is labelled "6500 K".
    for (const auto& c : {std::make_pair(1000.0, 0), std::make_pair(9000.0, 1000), std::make_pair(2003.0, 1),
                          std::make_pair(6500.4, 750)}) {
        Setup s;
        s.type = P::imageTypeDCP;
        s.temperature = c.first;
        s.path = dcp + QStringLiteral("a.dcp");
        auto d = s.make();
        QCOMPARE(child<QSlider>(*d, "hslColorTemp")->value(), c.second);
        if (c.first == 6500.4)
            QCOMPARE(child<QLabel>(*d, "stxColorTemp")->text(), QStringLiteral("6500 K"));
    }
    Setup s;
    s.type = P::imageTypeDCP;
    s.path = dcp + QStringLiteral("a.dcp");
    auto d = s.make();
    QSignalSpy spy(d.get(), &Qv_Tarvik_ImageProfileDialog::signalChanged);
    auto* slider = child<QSlider>(*d, "hslColorTemp");
    // setValue alone, without a move event, changes the temperature the dialog gives.
    slider->setValue(0);
    QCOMPARE(d->imageColorTemp(), 2000.0);
    slider->setValue(1000);
    QCOMPARE(d->imageColorTemp(), 8000.0);
    // Moving shows the value at once and reports it once the slider has rested.
    slider->setValue(250);
    // 250 steps give 2000 + 6·250 = 3500 K on the label at once. The second move comes before any
    // report, so the two moves are reported as one signal once the slider rests.
    emit slider->sliderMoved(250);
    QCOMPARE(child<QLabel>(*d, "stxColorTemp")->text(), QStringLiteral("3500 K"));
    emit slider->sliderMoved(250);
    QCOMPARE(spy.count(), 0);
    TARVIK_TRY_COMPARE(spy.count(), 1);
    // A release reports again, making two signals in all.
    emit slider->sliderReleased();
    TARVIK_TRY_COMPARE(spy.count(), 2);

    // A monochrome camera profile has no temperature to give.
    Setup m;
    m.space = CS::cs1CLR;
    m.type = P::imageTypeDCPMono;
    m.path = dcp + QStringLiteral("a.dcp");
    auto e = m.make();
    // Even a profile with two matrices gives 0 K under the mono camera type.
    QCOMPARE(e->imageColorTemp(), 0.0);
}

void TestImageProfileDialog::colourTemperatureKeysAndWheel_data()
{
    QTest::addColumn<int>("key");        // 0: a wheel turn instead
    QTest::addColumn<int>("wheelAngle"); // eighths of a degree, as the event gives them
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("label");
    // From 5000 K (500 of 0..1000, 6 K a step; the page step is 10, the wheel takes 3 steps a notch).
    QTest::newRow("End") << int(Qt::Key_End) << 0 << 1000 << "8000 K";
    QTest::newRow("Home") << int(Qt::Key_Home) << 0 << 0 << "2000 K";
    QTest::newRow("arrow right") << int(Qt::Key_Right) << 0 << 501 << "5006 K";
    QTest::newRow("arrow left") << int(Qt::Key_Left) << 0 << 499 << "4994 K";
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << 510 << "5060 K";
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << 490 << "4940 K";
    // 120 eighths of a degree is one 15° notch, so three 6 K steps take 500 to 503, which is 5018
    // K.
    QTest::newRow("wheel up") << 0 << 120 << 503 << "5018 K";
    QTest::newRow("wheel down") << 0 << -120 << 497 << "4982 K";
}

// The slider moves without being pressed: the label shows the new temperature at once, the
// dialog gives it, and the change is reported once the slider rests.
void TestImageProfileDialog::colourTemperatureKeysAndWheel()
{
    QFETCH(int, key);
    QFETCH(int, wheelAngle);
    QFETCH(int, value);
    QFETCH(QString, label);
    Setup s;
    s.type = P::imageTypeDCP;
    s.path = dcp + QStringLiteral("a.dcp");
    auto d = s.make();
    QSignalSpy spy(d.get(), &Qv_Tarvik_ImageProfileDialog::signalChanged);
    auto* slider = child<QSlider>(*d, "hslColorTemp");
    QCOMPARE(slider->value(), 500);
    if (key != 0) {
        QTest::keyClick(slider, Qt::Key(key));
    } else {
        const QPointF centre(slider->width() / 2.0, slider->height() / 2.0);
        // Only the vertical angle delta is set, with no pixel delta; the event goes straight to
        // the slider, not through the window.
        QWheelEvent wheel(centre, QPointF(slider->mapToGlobal(centre.toPoint())), QPoint(),
                          QPoint(0, wheelAngle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(slider, &wheel);
    }
    QCOMPARE(slider->value(), value);
    QCOMPARE(child<QLabel>(*d, "stxColorTemp")->text(), label);
    // The dialog's temperature follows the slider step exactly, without waiting for the deferred
    // report.
    QCOMPARE(d->imageColorTemp(), 2000.0 + 6.0 * value);
    TARVIK_TRY_COMPARE(spy.count(), 1);
    // OK gives what the label shows.
    QCOMPARE(QString::number(d->imageColorTemp()) + QStringLiteral(" K"), label);
}

void TestImageProfileDialog::buttonsFollowProfile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("privateData");
    // Editing needs a tone curve (a and c). The private-data button needs private data of any
    // content, so c's foreign data counts; an ICC profile or a missing file enables neither.
    QTest::newRow("DCP with curve and private data") << "a.dcp" << 2 << true << true;
    QTest::newRow("DCP without either") << "b.dcp" << 2 << false << false;
    QTest::newRow("DCP with foreign private data") << "c.dcp" << 2 << true << true;
    QTest::newRow("ICC") << "icc:space.icc" << 3 << false << false;
    QTest::newRow("missing") << "gone.dcp" << 2 << false << false;
}

void TestImageProfileDialog::buttonsFollowProfile()
{
    QFETCH(QString, path);
    QFETCH(int, type);
    QFETCH(bool, edit);
    QFETCH(bool, privateData);
    Setup s;
    s.type = type;
    // The "icc:" prefix picks the ICC folder, and every other row names a file in the
    // camera-profile folder.
    s.path = path.startsWith(QLatin1String("icc:")) ? icc + path.mid(4) : dcp + path;
    auto d = s.make();
    QCOMPARE(child<QPushButton>(*d, "pbnEditProfile")->isEnabled(), edit);
    QCOMPARE(child<QPushButton>(*d, "pbnPrivateData")->isEnabled(), privateData);
}

void TestImageProfileDialog::emptyPathFilledLater()
{
    // A given path is never replaced. Its dialog is made first: its deferred look at the path
    // comes before that of the dialog made after it, whose filling ends the wait.
    Setup g;
    g.path = icc + QStringLiteral("gone.icc");
    auto e = g.make();
    QSignalSpy spy2(e.get(), &Qv_Tarvik_ImageProfileDialog::signalChanged);

    Setup s;
    auto d = s.make();
    QSignalSpy spy(d.get(), &Qv_Tarvik_ImageProfileDialog::signalChanged);
    // The default does not arrive in the constructor: the path is empty at first, then one signal
    // brings the stored RGB default.
    QVERIFY(d->imageProfilePath().isEmpty());
    TARVIK_TRY_COMPARE(spy.count(), 1);
    QCOMPARE(d->imageProfilePath(), defaults + QStringLiteral("rgb.icc"));

    // The dialog with a missing given path never signals and keeps that path unchanged.
    QCOMPARE(spy2.count(), 0);
    QCOMPARE(e->imageProfilePath(), g.path);
}

void TestImageProfileDialog::spectralLists()
{
    Setup s;
    s.space = CS::csNAME;
    s.type = P::imageTypeSpectral;
    s.illuminant = Qv_ColorimetryIF::illuminantF1;
    s.observer = 3;
    s.observerName = QStringLiteral("no such observer");
    auto d = s.make();
    QVERIFY(child<QGroupBox>(*d, "grpIlluminant")->isVisibleTo(d.get()));
    QVERIFY(!child<QGroupBox>(*d, "grpProfile")->isVisibleTo(d.get()));
    // The rendering-illuminant combo stays hidden for the spectral type.
    QVERIFY(!child<QComboBox>(*d, "cbbIlluRendering")->isVisibleTo(d.get()));
    auto* illuminants = child<QComboBox>(*d, "cbbIlluminant");
    QCOMPARE(texts(illuminants), (QStringList{"CIE D50", "CIE D55", "CIE D65", "CIE D75", "--", "CIE A", "CIE B",
                                              "CIE C", "CIE E", "--"}));
    // Each light offered is weighed as itself: none gives way to another table's.
    for (int i = 0; i < illuminants->count(); ++i)
        if (illuminants->itemData(i).toInt() > 0)
            QVERIFY2(Qv_ColorimetryIF::spectralWeightID(Qv_ColorimetryIF::eIlluminant(illuminants->itemData(i).toInt())) >= 0,
                     qPrintable(illuminants->itemText(i)));
    // The requested F1 is not offered, so the first entry shows.
    QCOMPARE(illuminants->currentText(), QStringLiteral("CIE D50"));
    // An illuminant without a table of its own is drawn with D65.
    QCOMPARE(d->illuminantSpectrum().size(), (IlluminantD65.end - IlluminantD65.start) / IlluminantD65.step + 1);
    QCOMPARE(d->illuminantSpectrum().at(0), double(IlluminantD65.values[0]));
    // Observer 3 with an unknown name falls back to the first entry and observer 0.
    QCOMPARE(child<QComboBox>(*d, "cbbObserver")->currentIndex(), 0);
    QCOMPARE(int(d->imageObserver()), 0);
    QVERIFY(d->imageProfilePath().isEmpty());
    QCOMPARE(int(d->imageIlluminant()), 1);

    QSignalSpy spy(d.get(), &Qv_Tarvik_ImageProfileDialog::signalChanged);
    // Index 5 is CIE A, after the four D lights and a separator.
    illuminants->setCurrentIndex(5);
    QCOMPARE(int(d->imageIlluminant()), 2);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(d->illuminantSpectrum().size(), (IlluminantA.end - IlluminantA.start) / IlluminantA.step + 1);
}

void TestImageProfileDialog::illuminantFiles()
{
    const QString folder = Qv_Tarvik_ApplicationPaths::illuminantsDirPath();
    QVERIFY(!folder.isEmpty());
    QDir().mkpath(folder);
    using namespace spotfixture;
    QVERIFY(writeSpotFile(folder + QStringLiteral("/Lamp.txt"), {patch("L", "", 0, [](int w) { return 10.0 + w; })}));
    // An older light kept beside it, whose name comes first, and an editor's backup of a light
    // that is gone: neither is a light file.
    QVERIFY(writeSpotFile(folder + QStringLiteral("/Lamp.bak"),
                          {patch("L", "", 0, [](int w) { return 50.0 - w; }, 3)}));
    QVERIFY(writeSpotFile(folder + QStringLiteral("/Old.txt~"), {patch("L", "", 0, [](int w) { return 10.0 + w; })}));
    QVERIFY(writeFile(folder + QStringLiteral("/Broken.txt"), "not a measurement file"));
    // A light file cut at a line end, before its END_DATA: its one spectrum may lack samples.
    QFile lamp(folder + QStringLiteral("/Lamp.txt"));
    QVERIFY(lamp.open(QIODevice::ReadOnly));
    const QByteArray whole = lamp.readAll();
    // Keeps everything up to and including the newline before END_DATA, so the file ends as if cut
    // at a line end.
    QVERIFY(writeFile(folder + QStringLiteral("/Cut.txt"), whole.left(whole.indexOf("\nEND_DATA\n") + 1)));
    // Two lights of one name, their suffixes differing in case: one name, which neither serves.
    QVERIFY(writeSpotFile(folder + QStringLiteral("/Twin.txt"), {patch("L", "", 0, [](int w) { return 10.0 + w; })}));
    QVERIFY(writeSpotFile(folder + QStringLiteral("/Twin.TXT"), {patch("L", "", 0, [](int w) { return 50.0 - w; })}));

    Setup s;
    s.space = CS::csNAME;
    s.type = P::imageTypeSpectral;
    s.illuminant = 0;
    s.illuminantName = QStringLiteral("Lamp");
    auto d = s.make();
    auto* illuminants = child<QComboBox>(*d, "cbbIlluminant");
    // From the separator after CIE E on, the light files follow by name, each name once; Lamp.bak
    // and Old.txt~ are not offered.
    QCOMPARE(texts(illuminants).mid(9), (QStringList{"--", "--", "Broken", "Cut", "Lamp", "Twin"}));
    QCOMPARE(illuminants->currentText(), QStringLiteral("Lamp"));
    QCOMPARE(int(d->imageIlluminant()), 0);
    QCOMPARE(d->imageIlluminantName(), QStringLiteral("Lamp"));
    // The light file offered is the one read, not the backup beside it.
    QCOMPARE(d->illuminantSpectrum().size(), kWaves);
    // kWaves rising samples come from Lamp.txt, whereas the backup beside it falls.
    QVERIFY(d->illuminantSpectrum().first() < d->illuminantSpectrum().last());

    auto* problem = child<QLabel>(*d, "stxIlluminantProblem");
    QVERIFY(problem->isHidden());

    QSignalSpy spy(d.get(), &Qv_Tarvik_ImageProfileDialog::signalChanged);
    illuminants->setCurrentIndex(illuminants->findText(QStringLiteral("Broken")));
    // A light that cannot serve still counts as a change, signals once and leaves no curve.
    QCOMPARE(spy.count(), 1);
    QVERIFY(d->illuminantSpectrum().isEmpty());
    QVERIFY(!problem->isHidden());
    QVERIFY2(problem->text().endsWith(QStringLiteral("/Broken.txt holds no spectrum.")),
             qPrintable(problem->text()));
    illuminants->setCurrentIndex(illuminants->findText(QStringLiteral("Cut")));
    QVERIFY(d->illuminantSpectrum().isEmpty());
    QVERIFY2(problem->text().endsWith(
                 QStringLiteral("/Cut.txt cannot be read: the file is cut short: its data breaks "
                                "off after set 1 of 1, without END_DATA.")),
             qPrintable(problem->text()));
    illuminants->setCurrentIndex(illuminants->findText(QStringLiteral("Twin")));
    QVERIFY2(d->illuminantSpectrum().isEmpty(), "the curve of one of two files of one name");
    QCOMPARE(d->imageIlluminantName(), QStringLiteral("Twin"));
    // Both files are named in the message, Twin.TXT before Twin.txt, with the folder in native
    // separators.
    QCOMPARE(problem->text(), QStringLiteral("The light \"Twin\" is claimed by more than one file in the illuminants "
                                             "folder %1: Twin.TXT, Twin.txt. None of them is read; rename or remove "
                                             "all but one.")
                                  .arg(QDir::toNativeSeparators(folder)));
    illuminants->setCurrentIndex(illuminants->findText(QStringLiteral("Lamp")));
    // Choosing a light that serves brings its curve back and hides the problem label.
    QVERIFY(!d->illuminantSpectrum().isEmpty());
    QVERIFY(problem->isHidden());
    // The folder is removed so that later tests see no light files.
    QDir(folder).removeRecursively();
}

void TestImageProfileDialog::plotStandsAtWavelengths_data()
{
    QTest::addColumn<int>("illuminant"); // 0 for the light file "Lamp"
    QTest::addColumn<int>("first");      // wavelength of the first sample, nm
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("step");
    QTest::addColumn<double>("at560");   // the light's value at 560 nm
    // The standard tables run from the ultraviolet into the infrared; D50 and A are 100 at 560 nm,
    // B is tabulated at 102.8 there.
    QTest::newRow("D50") << int(Qv_ColorimetryIF::illuminantD50) << 300 << 830 << 5 << 100.0;
    QTest::newRow("A") << int(Qv_ColorimetryIF::illuminantA) << 300 << 830 << 5 << 100.0;
    QTest::newRow("B") << int(Qv_ColorimetryIF::illuminantB) << 320 << 780 << 5 << double(102.8f);
    // The light file's value at 560 nm traces as 20 + (560 − 380) / 5 = 56.
    QTest::newRow("light file 380-780") << 0 << 380 << 780 << 5 << 56.0;
}

// Every column of the light's plot stands at the wavelength of its sample, in the colour of that
// wavelength: the ultraviolet of a table is not drawn as violet, nor its infrared as red.
void TestImageProfileDialog::plotStandsAtWavelengths()
{
    QFETCH(int, illuminant);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, step);
    QFETCH(double, at560);
    const QString folder = Qv_Tarvik_ApplicationPaths::illuminantsDirPath();
    // The guard removes the folder even when a check fails and the function returns early.
    const auto removeFolder = qScopeGuard([folder] { QDir(folder).removeRecursively(); });
    if (illuminant == 0) {
        // 20 at 380 nm, rising by one a sample.
        G_COLOR lamp{};
        copyFixedText(lamp.name, "L");
        copyFixedText(lamp.control, "0");
        lamp.spectrum.start = first;
        lamp.spectrum.end = last;
        lamp.spectrum.step = step;
        // For 380–780 nm at 5 nm this writes 81 values, from 20 up to 100.
        for (int k = 0; first + k * step <= last; ++k)
            lamp.spectrum.values[k] = 20 + k;
        QDir().mkpath(folder);
        QVERIFY(spotfixture::writeSpotFile(folder + QStringLiteral("/Lamp.txt"), {lamp}));
    }
    Setup s;
    s.space = CS::csNAME;
    s.type = P::imageTypeSpectral;
    s.illuminant = illuminant;
    s.illuminantName = illuminant == 0 ? QStringLiteral("Lamp") : QString();
    auto d = s.make();
    auto* plot = child<Qv_Tarvik_SpectrumWidget>(*d, "wgtSpectrum");
    QCOMPARE(child<QLabel>(*d, "stxIlluminantProblem")->text(), QString());
    // For D50, (830 − 300) / 5 + 1 = 107 samples.
    const int count = (last - first) / step + 1;
    QCOMPARE(plot->samples().size(), count);
    QCOMPARE(plot->minLambda(), double(first));
    QCOMPARE(plot->maxLambda(), double(last));
    // For D50, (560 − 300) / 5 = index 52.
    const int k560 = (560 - first) / step;
    QCOMPARE(plot->samples().at(k560), at560);
    plot->setupSpectralColors();
    QCOMPARE(plot->spectralColors().size(), count);
    for (int k : {0, k560, count - 1})
        QVERIFY2(plot->spectralColors().at(k) == Qv_Tarvik_SpectrumWidget::wavelengthToColor(first + k * step),
                 qPrintable(QStringLiteral("the column of %1 nm is drawn as %2 nm")
                                .arg(first + k * step)
                                .arg(plot->minLambda() + (plot->maxLambda() - plot->minLambda()) * k / (count - 1))));
}

void TestImageProfileDialog::lightFileThatCannotServe_data()
{
    QTest::addColumn<QString>("setUp");  // the light file the set-up names
    QTest::addColumn<QString>("chosen"); // the one then chosen in the dialog; empty for none
    QTest::addColumn<QString>("fault");  // what became of the file of the light shown last
    QTest::addColumn<QString>("reason");
    const QString gone = QStringLiteral("There is no light file \"Gone\" in the illuminants folder");
    const QString locked = QStringLiteral("Locked.txt cannot be read: the file cannot be read");
    QTest::newRow("the set-up's file deleted") << "Gone"
                                               << ""
                                               << "deleted before" << gone;
    QTest::newRow("a file deleted while the dialog is open, chosen") << "Lamp"
                                                                     << "Gone"
                                                                     << "deleted while open" << gone;
    QTest::newRow("the set-up's file kept only as an editor's backup") << "Gone"
                                                                       << ""
                                                                       << "backup only" << gone;
    QTest::newRow("the set-up's file unreadable") << "Locked"
                                                  << ""
                                                  << "unreadable" << locked;
    QTest::newRow("an unreadable file chosen") << "Lamp"
                                               << "Locked"
                                               << "unreadable" << locked;
    // A second file of the set-up's name, which the folder lists first: neither is read.
    const QString twins = QStringLiteral("The light \"%1\" is claimed by more than one file in the illuminants "
                                         "folder %2: %1.TXT, %1.txt.");
    QTest::newRow("the set-up's name claimed by two files") << "Lamp"
                                                            << ""
                                                            << "twin" << twins;
    QTest::newRow("a name claimed by two files chosen") << "Lamp"
                                                        << "Gone"
                                                        << "twin" << twins;
}

// The dialog shows the light the set-up names and says why it cannot serve, through the lookup
// that the work under it uses: never another light's name or curve in its place.
void TestImageProfileDialog::lightFileThatCannotServe()
{
    QFETCH(QString, setUp);
    QFETCH(QString, chosen);
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    const QString folder = Qv_Tarvik_ApplicationPaths::illuminantsDirPath();
    QVERIFY(QDir().mkpath(folder));
    const auto removeFolder = qScopeGuard([folder] { QDir(folder).removeRecursively(); });
    using namespace spotfixture;
    // Each row starts from three lights that serve, then spoils one as its fault column says.
    for (const char* name : {"Lamp", "Gone", "Locked"})
        QVERIFY(writeSpotFile(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".txt"),
                              {patch("L", "", 0, [](int w) { return 10.0 + w; })}));
    // The light that the fault acts on and that the dialog must end up showing.
    const QString shown = chosen.isEmpty() ? setUp : chosen;
    std::unique_ptr<WithdrawnRights> unreadable;
    if (fault == QLatin1String("unreadable")) {
        unreadable =
            std::make_unique<WithdrawnRights>(folder + QLatin1Char('/') + shown + QStringLiteral(".txt"), 0);
        // The row tests nothing unless the file really cannot be read.
        QVERIFY(unreadable->unreadable());
    } else if (fault == QLatin1String("deleted before")) {
        QVERIFY(QFile::remove(folder + QLatin1Char('/') + shown + QStringLiteral(".txt")));
    } else if (fault == QLatin1String("backup only")) {
        QVERIFY(QFile::rename(folder + QLatin1Char('/') + shown + QStringLiteral(".txt"),
                              folder + QLatin1Char('/') + shown + QStringLiteral(".txt~")));
    } else if (fault == QLatin1String("twin")) {
        // A second, falling light of the same name with an upper-case suffix, beside the .txt.
        QVERIFY(writeSpotFile(folder + QLatin1Char('/') + shown + QStringLiteral(".TXT"),
                              {patch("L", "", 0, [](int w) { return 50.0 - w; }, 3)}));
        // The twin message is filled with the light's name and the native folder path.
        reason = reason.arg(shown, QDir::toNativeSeparators(folder));
    }

    Setup s;
    s.space = CS::csNAME;
    s.type = P::imageTypeSpectral;
    s.illuminant = 0;
    s.illuminantName = setUp;
    auto d = s.make();
    auto* illuminants = child<QComboBox>(*d, "cbbIlluminant");
    auto* problem = child<QLabel>(*d, "stxIlluminantProblem");
    if (!chosen.isEmpty()) {
        // Before the choice, the set-up's Lamp serves with a curve, so the empty curve later
        // belongs to the chosen light alone.
        QVERIFY(!d->illuminantSpectrum().isEmpty());
        if (fault == QLatin1String("deleted while open"))
            QVERIFY(QFile::remove(folder + QLatin1Char('/') + chosen + QStringLiteral(".txt")));
        // Exact, case-sensitive matching, so "Gone" cannot pick up a differently cased twin.
        const int index = illuminants->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
        QVERIFY(index >= 0);
        illuminants->setCurrentIndex(index);
    }
    // Each light is offered once, whatever files claim it.
    QStringList offered = texts(illuminants);
    offered.removeAll(QStringLiteral("--"));
    // Each name appears once, however many files claim it and even when its file is gone.
    QCOMPARE(offered.count(shown), 1);
    QCOMPARE(illuminants->currentText(), shown);
    QCOMPARE(int(d->imageIlluminant()), 0);
    QCOMPARE(d->imageIlluminantName(), shown);
    QVERIFY2(d->illuminantSpectrum().isEmpty(), "a curve of another light");
    QVERIFY(!problem->isHidden());
    QVERIFY2(problem->text().contains(reason), qPrintable(problem->text()));
}

void TestImageProfileDialog::observerChoice()
{
    // Stored as 0 first, so that the later choices show up as changes in the setting.
    Qv_Tarvik_Settings::instance()->setDefaultObserver(0);
    Setup s;
    s.space = CS::csNAME;
    s.type = P::imageTypeSpectral;
    s.observer = 3;
    s.observerName = Qv_ColorimetryIF::observerName(Qv_ColorimetryIF::CIE_1964_10deg);
    auto d = s.make();
    auto* observers = child<QComboBox>(*d, "cbbObserver");
    // Observer 3 given with the 10° observer's name shows at index 1, and the dialog reports
    // observer 1 with no extra name.
    QCOMPARE(observers->currentIndex(), 1);
    QCOMPARE(int(d->imageObserver()), 1);
    QVERIFY(d->imageObserverName().isEmpty());
    QSignalSpy spy(d.get(), &Qv_Tarvik_ImageProfileDialog::signalChanged);
    observers->setCurrentIndex(0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(int(d->imageObserver()), 0);
    // Choosing an observer also stores it as the default observer.
    QCOMPARE(Qv_Tarvik_Settings::instance()->defaultObserver(), 0);
    observers->setCurrentIndex(1);
    QCOMPARE(Qv_Tarvik_Settings::instance()->defaultObserver(), 1);
}

void TestImageProfileDialog::curveEditor()
{
    Setup s;
    s.type = P::imageTypeDCP;
    s.path = dcp + QStringLiteral("a.dcp");
    auto d = s.make();
    QSignalSpy spy(d.get(), &Qv_Tarvik_ImageProfileDialog::signalChanged);
    QString title;
    int bytesWhileOpen = 0;
    // The answer runs while the editor is modal. It records the title and the profile bytes the
    // dialog has put into s.data, then emits the editor's change signal by name and rejects.
    answerModal<Qv_Tarvik_EditProfileDialog>([&](Qv_Tarvik_EditProfileDialog* w) {
        title = w->windowTitle();
        bytesWhileOpen = s.data.size();
        QMetaObject::invokeMethod(w, "signalChanged"); // an edit, passed on
        w->reject();
    });
    child<QPushButton>(*d, "pbnEditProfile")->click();
    QCOMPARE(title, QStringLiteral("Profile Curve Editor"));
    // While the editor is open, s.data holds the whole camera-profile file, byte for byte as long
    // as it.
    QCOMPARE(bytesWhileOpen, int(QFileInfo(s.path).size()));
    // Once the editor closes, the bytes are emptied again.
    QVERIFY(s.data.isEmpty());
    // The click yields two signals in all, one of them the passed-on edit; the path is left
    // unchanged.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(d->imageProfilePath(), s.path);
    // Only an editor's changes are passed on.
    d->catchEditedProfile();
    QCOMPARE(spy.count(), 2);

    // A profile without editable curves: no editor, but the bytes are emptied and the change told.
    Setup icc;
    icc.path = this->icc + QStringLiteral("space.icc");
    // Bytes left over from before must be emptied even though no editor opens.
    icc.data = "left over";
    auto e = icc.make();
    QSignalSpy spy2(e.get(), &Qv_Tarvik_ImageProfileDialog::signalChanged);
    e->catchClickedEditProfile();
    QVERIFY(icc.data.isEmpty());
    QCOMPARE(spy2.count(), 1);
}

void TestImageProfileDialog::privateDataViewer()
{
    Setup s;
    s.type = P::imageTypeDCP;
    s.path = dcp + QStringLiteral("a.dcp");
    auto d = s.make();
    QString title;
    int texts = -1;
    answerModal<Qv_Tarvik_ProfilePrivateDataDialog>([&](Qv_Tarvik_ProfilePrivateDataDialog* w) {
        title = w->windowTitle();
        // The private-data viewer shows its data in exactly one plain-text box.
        texts = w->findChildren<QPlainTextEdit*>().size();
        w->close();
    });
    child<QPushButton>(*d, "pbnPrivateData")->click();
    QCOMPARE(title, QStringLiteral("Profile Private Data"));
    QCOMPARE(texts, 1);
}

// Creates the application object and runs every private slot, with initTestCase first.
QTEST_MAIN(TestImageProfileDialog)
#include "tst_imageprofiledialog.moc"
