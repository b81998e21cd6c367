#include "../FreshHome.h"
#include "ProfileFixtures.h"
#include "SpotListFiles.h"
#include "tests/support/ModalAnswer.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/dialogs/Qv_Tarvik_OutputProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_SpotListDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

static FreshHome freshHome;

using P = Qv_Tarvik_ImageParameter;
using CS = Qv_ColorProfileIF;

namespace {
QString two(int i)
{
    return QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

template <typename T>
T* row(QDialog& d, const char* prefix, int i)
{
    return d.findChild<T*>(QLatin1String(prefix) + two(i));
}

template <typename T>
T* child(QDialog& d, const char* name)
{
    return d.findChild<T*>(QLatin1String(name));
}

QStringList texts(QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// The dialog with the everyday arguments; the test changes what it looks at.
struct Setup
{
    bool only = false;
    int channels = 4;
    CS::eColorSpace space = CS::csCMYK;
    int profileChannels = 4;
    std::vector<bool> active = std::vector<bool>(16, true);
    int type = P::outputTypeCMYKPrinter;
    QString path;
    int intent = 1;
    QString list = QStringLiteral("five.CIE");
    QStringList names;
    std::vector<double> opacities;

    std::unique_ptr<Qv_Tarvik_OutputProfileDialog> make()
    {
        return std::make_unique<Qv_Tarvik_OutputProfileDialog>(
            only, channels, space, profileChannels, active, P::eOutputType(type), path,
            Qv_ColorWorldIF::eRenderingIntent(intent), list, names, opacities);
    }
};
} // namespace

class TestOutputProfileDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir resources;
    QString dir;
    QString rgbPrinter, cmykPrinter, makerCmyk, sixColour, monitor;

private slots:
    void cleanup() { checkModalAnswers(); }
    void initTestCase();
    void spotTypesOffered_data();
    void spotTypesOffered();
    void givenType_data();
    void givenType();
    void profileLists();
    void repeatedDescriptionsShowTheirFileNames_data();
    void repeatedDescriptionsShowTheirFileNames();
    void defaultAndProfileInUse_data();
    void defaultAndProfileInUse();
    void makerFilter();
    void channelRows();
    void shortRecords();
    void spotListShown();
    void unreadableSpotList();
    void channelsNamedByTheFile();
    void opacityEdits_data();
    void opacityEdits();
    void spotListChosen();
    void intent();
};

void TestOutputProfileDialog::initTestCase()
{
    qputenv("TARVIK_RESOURCES", QFile::encodeName(resources.path()));
    QVERIFY(spotfiles::write(resources.filePath(QStringLiteral("Spots.CIE")), spotfiles::numbered("Built", 3)));
    const QString spots = Qv_Tarvik_ApplicationPaths::spotListDirPath();
    QDir().mkpath(spots);
    QVERIFY(spotfiles::write(spots + QStringLiteral("/five.CIE"), spotfiles::numbered("F", 5)));
    QVERIFY(spotfiles::write(spots + QStringLiteral("/twenty.CIE"), spotfiles::numbered("T", 20)));
    QVERIFY(spotfiles::write(spots + QStringLiteral("/three.CIE"), spotfiles::numbered("H", 3)));

    QDir().mkpath(fixtures::userProfileDir());
    dir = CS::profileBasePath(CS::domainUser);
    rgbPrinter = dir + QStringLiteral("rgbprinter.icc");
    cmykPrinter = dir + QStringLiteral("cmyk.icc");
    makerCmyk = dir + QStringLiteral("Quorvel Profiles/cmyk.icc");
    sixColour = dir + QStringLiteral("six.icc");
    monitor = dir + QStringLiteral("monitor.icc");
    QVERIFY(fixtures::writeRGB(rgbPrinter, QStringLiteral("RGB Printer"), cmsSigOutputClass));
    QVERIFY(fixtures::writePrinter(cmykPrinter, QStringLiteral("CMYK Press"), 4));
    QVERIFY(fixtures::writePrinter(makerCmyk, QStringLiteral("Maker Press"), 4));
    QVERIFY(fixtures::writePrinter(sixColour, QStringLiteral("Six Colours"), 6));
    QVERIFY(fixtures::writeRGB(monitor, QStringLiteral("Display"), cmsSigDisplayClass));
}

void TestOutputProfileDialog::spotTypesOffered_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<uint>("space");
    QTest::addColumn<int>("profileChannels");
    QTest::addColumn<bool>("processAndSpots");
    QTest::addColumn<bool>("spotsOnly");
    QTest::newRow("no images") << 0 << uint(CS::csNone) << 0 << false << true;
    QTest::newRow("six channels, CMYK profile") << 6 << uint(CS::cs6CLR) << 4 << true << true;
    QTest::newRow("four channels, CMYK profile") << 4 << uint(CS::csCMYK) << 4 << false << true;
    QTest::newRow("RGB image, RGB profile") << 3 << uint(CS::csRGB) << 3 << false << true;
    QTest::newRow("no image profile") << 5 << uint(CS::cs5CLR) << 0 << false << true;
    QTest::newRow("fewer channels than the profile") << 2 << uint(CS::cs2CLR) << 3 << false << false;
    QTest::newRow("spectral") << 8 << uint(CS::csNAME) << 4 << false << false;
}

void TestOutputProfileDialog::spotTypesOffered()
{
    QFETCH(int, channels);
    QFETCH(uint, space);
    QFETCH(int, profileChannels);
    QFETCH(bool, processAndSpots);
    QFETCH(bool, spotsOnly);
    Setup s;
    s.channels = channels;
    s.space = CS::eColorSpace(space);
    s.profileChannels = profileChannels;
    auto d = s.make();
    QCOMPARE(child<QRadioButton>(*d, "rdbCMYKandSpots")->isEnabled(), processAndSpots);
    QCOMPARE(child<QRadioButton>(*d, "rdbSpotsOnly")->isEnabled(), spotsOnly);
    QVERIFY(child<QRadioButton>(*d, "rdbMonitor")->isEnabled());
}

void TestOutputProfileDialog::givenType_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("radio");
    QTest::newRow("rgb printer") << 0 << 0 << QStringLiteral("rdbRGBPrinter");
    QTest::newRow("multichannel") << 2 << 2 << QStringLiteral("rdbMultiChPrinter");
    QTest::newRow("disabled process and spots stays checked") << 3 << 3 << QStringLiteral("rdbCMYKandSpots");
    QTest::newRow("spots only") << 4 << 4 << QStringLiteral("rdbSpotsOnly");
    QTest::newRow("monitor") << 5 << 5 << QStringLiteral("rdbMonitor");
    QTest::newRow("out of range") << 6 << 5 << QStringLiteral("rdbMonitor");
    QTest::newRow("out of range, highest") << 7 << 5 << QStringLiteral("rdbMonitor");
}

void TestOutputProfileDialog::givenType()
{
    QFETCH(int, given);
    QFETCH(int, type);
    QFETCH(QString, radio);
    Setup s;
    s.type = given;
    auto d = s.make();
    QVERIFY(d->findChild<QRadioButton*>(radio)->isChecked());
    QCOMPARE(int(d->outputType()), type);
    const bool spots = type == 3 || type == 4;
    QCOMPARE(child<QGroupBox>(*d, "grpProfile")->isEnabled(), !spots);
    QCOMPARE(child<QGroupBox>(*d, "grpSpots")->isEnabled(), spots);
    QCOMPARE(child<QGroupBox>(*d, "grpOpacities")->isEnabled(), spots);
    QCOMPARE(child<QGroupBox>(*d, "grpSpotList")->isEnabled(), spots);
    QVERIFY(child<QGroupBox>(*d, "grpRendering")->isEnabled());
    if (spots) {
        QCOMPARE(child<QComboBox>(*d, "cbbProfile")->count(), 0);
        QVERIFY(d->outputProfilePath().isEmpty());
    }
}

void TestOutputProfileDialog::profileLists()
{
    Setup s;
    s.path = makerCmyk;
    auto d = s.make();
    auto* combo = child<QComboBox>(*d, "cbbProfile");
    QCOMPARE(texts(combo), (QStringList{QStringLiteral("CMYK Press"), QStringLiteral("Maker Press")}));
    QCOMPARE(d->outputProfilePath(), makerCmyk);
    QSignalSpy spy(d.get(), &Qv_Tarvik_OutputProfileDialog::signalChanged);

    child<QRadioButton>(*d, "rdbRGBPrinter")->click();
    QCOMPARE(texts(combo), QStringList{QStringLiteral("RGB Printer")});
    QCOMPARE(d->outputProfilePath(), rgbPrinter);
    child<QRadioButton>(*d, "rdbMultiChPrinter")->click();
    QCOMPARE(texts(combo), QStringList{QStringLiteral("Six Colours")});
    child<QRadioButton>(*d, "rdbMonitor")->click();
    QCOMPARE(texts(combo), QStringList{QStringLiteral("Display")});
    child<QRadioButton>(*d, "rdbCMYKPrinter")->click();
    QCOMPARE(d->outputProfilePath(), makerCmyk);
    // The type already checked, clicked again, is reported too.
    child<QRadioButton>(*d, "rdbCMYKPrinter")->click();
    QCOMPARE(spy.count(), 5);

    combo->setCurrentIndex(0);
    QCOMPARE(spy.count(), 6);
    child<QRadioButton>(*d, "rdbSpotsOnly")->click();
    QVERIFY(d->outputProfilePath().isEmpty());
    child<QRadioButton>(*d, "rdbCMYKPrinter")->click();
    QCOMPARE(d->outputProfilePath(), cmykPrinter);
}

void TestOutputProfileDialog::repeatedDescriptionsShowTheirFileNames_data()
{
    QTest::addColumn<QString>("first");  // below the user's profile folder
    QTest::addColumn<QString>("second"); // the profile in use
    QTest::addColumn<QString>("firstShown");
    QTest::addColumn<QString>("secondShown");
    QTest::newRow("file names differ") << "twin.icc" << "Other Maker/twin_k.icc" << "Twin Press (twin.icc)"
                                       << "Twin Press (twin_k.icc)";
    // As the system's profile folder holds sRGB.icc, and colord's folder below it one of its own.
    const QString folder = QDir(dir).dirName();
    QTest::newRow("same file name, one folder below the other")
        << "twin.icc" << "colord/twin.icc" << QStringLiteral("Twin Press (%1/twin.icc)").arg(folder)
        << "Twin Press (colord/twin.icc)";
    QTest::newRow("same file name, folders of one name below others")
        << "A/icc/twin.icc" << "B/icc/twin.icc" << "Twin Press (A/icc/twin.icc)" << "Twin Press (B/icc/twin.icc)";
}

void TestOutputProfileDialog::repeatedDescriptionsShowTheirFileNames()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, firstShown);
    QFETCH(QString, secondShown);
    const QString firstPath = dir + first;
    const QString secondPath = dir + second;
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(firstPath);
        QFile::remove(secondPath);
    });
    QVERIFY(QDir().mkpath(QFileInfo(firstPath).path()));
    QVERIFY(fixtures::writePrinter(firstPath, QStringLiteral("Twin Press"), 4));
    QVERIFY(QDir().mkpath(QFileInfo(secondPath).path()));
    QVERIFY(fixtures::writePrinter(secondPath, QStringLiteral("Twin Press"), 4));
    // Another profile of the same name (its header names another rendering intent): a copy of
    // the same bytes would be listed once.
    QFile twin(secondPath);
    QVERIFY(twin.open(QIODevice::ReadWrite) && twin.seek(67) && twin.write("\x01", 1) == 1);
    twin.close();
    Setup s;
    s.path = secondPath;
    auto d = s.make();
    auto* combo = child<QComboBox>(*d, "cbbProfile");
    const QStringList shown = texts(combo);
    QVERIFY2(shown.contains(firstShown) && shown.contains(secondShown) && shown.contains(QStringLiteral("CMYK Press")),
             qPrintable(shown.join(QStringLiteral(" | "))));
    QCOMPARE(combo->currentText(), secondShown);
    QCOMPARE(d->outputProfilePath(), secondPath);
}

void TestOutputProfileDialog::defaultAndProfileInUse_data()
{
    QTest::addColumn<QString>("inUse"); // "shipped", "elsewhere" or "listed"
    QTest::addColumn<QString>("shown");
    QTest::newRow("the shipped default") << "shipped" << "Shipped Press";
    QTest::newRow("a profile from no profile folder") << "elsewhere" << "Elsewhere Press";
    QTest::newRow("a listed profile") << "listed" << "Maker Press";
}

// The CMYK type offers the shipped default first, and the dialog shows the profile in use as
// chosen, also after the type was switched away and back.
void TestOutputProfileDialog::defaultAndProfileInUse()
{
    QFETCH(QString, inUse);
    QFETCH(QString, shown);
    QTemporaryDir shippedDir, elsewhereDir;
    QVERIFY(QDir(shippedDir.path()).mkpath(QStringLiteral("profiles")));
    const QString shipped =
        shippedDir.filePath(QStringLiteral("profiles/") + Qv_Tarvik_ApplicationPaths::resourceProfileName(CS::csCMYK));
    const QString elsewhere = elsewhereDir.filePath(QStringLiteral("press.icc"));
    QVERIFY(fixtures::writePrinter(shipped, QStringLiteral("Shipped Press"), 4));
    QVERIFY(fixtures::writePrinter(elsewhere, QStringLiteral("Elsewhere Press"), 4));
    const QByteArray resourcesBefore = qgetenv("TARVIK_RESOURCES");
    qputenv("TARVIK_RESOURCES", QFile::encodeName(shippedDir.path()));
    const auto restore = qScopeGuard([&] { qputenv("TARVIK_RESOURCES", resourcesBefore); });

    Setup s;
    s.path = inUse == QLatin1String("shipped") ? shipped : inUse == QLatin1String("elsewhere") ? elsewhere : makerCmyk;
    auto d = s.make();
    auto* combo = child<QComboBox>(*d, "cbbProfile");
    QCOMPARE(combo->itemText(0), QStringLiteral("Shipped Press"));
    QCOMPARE(texts(combo).count(QStringLiteral("Shipped Press")), 1); // the default, not listed again
    QCOMPARE(combo->currentText(), shown);
    QCOMPARE(d->outputProfilePath(), s.path);

    for (const char* away : {"rdbMonitor", "rdbRGBPrinter", "rdbSpotsOnly"}) {
        child<QRadioButton>(*d, away)->click();
        QVERIFY(!texts(combo).contains(shown));
        child<QRadioButton>(*d, "rdbCMYKPrinter")->click();
        QCOMPARE(combo->currentText(), shown);
        QCOMPARE(d->outputProfilePath(), s.path);
    }
    // The shipped default stays choosable.
    combo->setCurrentIndex(0);
    QCOMPARE(d->outputProfilePath(), shipped);
}

void TestOutputProfileDialog::makerFilter()
{
    Setup s;
    s.type = P::outputTypeRGBPrinter;
    auto d = s.make();
    QSignalSpy spy(d.get(), &Qv_Tarvik_OutputProfileDialog::signalChanged);
    child<QCheckBox>(*d, "cbxUseQvProfilesOnly")->click();
    QVERIFY(s.only);
    QCOMPARE(spy.count(), 1);
    auto* combo = child<QComboBox>(*d, "cbbProfile");
    QCOMPARE(combo->count(), 0);
    QVERIFY(!combo->isEnabled());
    QVERIFY(d->outputProfilePath().isEmpty());
    child<QRadioButton>(*d, "rdbCMYKPrinter")->click();
    QCOMPARE(texts(combo), QStringList{QStringLiteral("Maker Press")});
    child<QCheckBox>(*d, "cbxUseQvProfilesOnly")->click();
    QVERIFY(!s.only);
    QCOMPARE(combo->count(), 2);
}

void TestOutputProfileDialog::channelRows()
{
    Setup s;
    s.channels = 6;
    s.space = CS::cs6CLR;
    s.profileChannels = 4;
    s.type = P::outputTypeCMYKandSpots;
    s.active = {true, true, true, true, true, false, false, false, false, false, false, false, false, false, false, false};
    auto d = s.make();
    for (int i = 0; i < 16; ++i) {
        const bool comboOn = i == 4;
        QCOMPARE(row<QComboBox>(*d, "cbbChannel", i)->isEnabled(), comboOn);
        QCOMPARE(row<QLabel>(*d, "lblChannel", i)->isEnabled(), comboOn);
        QCOMPARE(row<QCheckBox>(*d, "chbChannel", i)->isEnabled(), i < 6);
        QCOMPARE(row<QCheckBox>(*d, "chbChannel", i)->isChecked(), i < 5);
    }
    QCOMPARE(row<QLabel>(*d, "lblChannel", 0)->text(), QStringLiteral("C:"));
    QCOMPARE(row<QLabel>(*d, "lblChannel", 4)->text(), QStringLiteral("5:"));

    QSignalSpy spy(d.get(), &Qv_Tarvik_OutputProfileDialog::signalChanged);
    row<QCheckBox>(*d, "chbChannel", 5)->click();
    QCOMPARE(spy.count(), 1);
    QVERIFY(d->channelActiveList()[5]);
    QVERIFY(row<QComboBox>(*d, "cbbChannel", 5)->isEnabled());

    // Spots only: every active row is open, the process rows too.
    child<QRadioButton>(*d, "rdbSpotsOnly")->click();
    QVERIFY(row<QComboBox>(*d, "cbbChannel", 0)->isEnabled());

    row<QComboBox>(*d, "cbbChannel", 4)->setCurrentIndex(2);
    QCOMPARE(d->spotNameList().value(4), QStringLiteral("F2"));
    QCOMPARE(spy.count(), 3);
    // A row at or beyond the image's channels takes no spot.
    d->catchChangedSpot(6);
    d->catchChangedSpot(-1);
    QCOMPARE(spy.count(), 3);
}

void TestOutputProfileDialog::shortRecords()
{
    Setup s;
    s.channels = 6;
    s.active.clear();
    s.names.clear();
    s.type = P::outputTypeSpotsOnly;
    auto d = s.make();
    for (int i = 0; i < 16; ++i)
        QVERIFY(!row<QCheckBox>(*d, "chbChannel", i)->isChecked());
    row<QCheckBox>(*d, "chbChannel", 2)->click();
    QCOMPARE(d->channelActiveList(), (std::vector<bool>{false, false, true}));
    row<QComboBox>(*d, "cbbChannel", 2)->setCurrentIndex(1);
    QCOMPARE(d->spotNameList(), (QStringList{QString(), QString(), QStringLiteral("F1")}));
    d->catchClickedState(16);
    d->catchClickedState(-1);
    QCOMPARE(d->channelActiveList().size(), size_t(3));
}

void TestOutputProfileDialog::spotListShown()
{
    Setup s;
    s.list = QStringLiteral("twenty.CIE");
    s.names = QStringList{QStringLiteral("T3"), QStringLiteral("nope")};
    s.opacities = std::vector<double>(20, 0.3);
    auto d = s.make();
    QCOMPARE(child<QLabel>(*d, "lblSpotList")->text(), QStringLiteral("twenty"));
    QCOMPARE(row<QComboBox>(*d, "cbbChannel", 0)->count(), 20);
    QCOMPARE(row<QComboBox>(*d, "cbbChannel", 15)->count(), 20);
    QCOMPARE(row<QComboBox>(*d, "cbbChannel", 0)->currentText(), QStringLiteral("T3"));
    QCOMPARE(row<QComboBox>(*d, "cbbChannel", 1)->currentText(), QStringLiteral("T0"));
    QCOMPARE(d->spotNameList().value(1), QStringLiteral("nope"));
    QCOMPARE(d->spotOpacityList().size(), size_t(16));
    QCOMPARE(row<QLineEdit>(*d, "ledOpacitySpot", 15)->text(), QStringLiteral("30.00"));
    QCOMPARE(row<QLabel>(*d, "lblOpacitySpot", 15)->text(), QStringLiteral("T15"));
    QVERIFY(row<QLineEdit>(*d, "ledOpacitySpot", 15)->isVisibleTo(d.get()));

    // The built-in list stands for the empty name; missing opacities take the defaults.
    Setup b;
    b.list.clear();
    b.opacities = {0.8};
    auto e = b.make();
    QCOMPARE(child<QLabel>(*e, "lblSpotList")->text(), QStringLiteral("Default"));
    QCOMPARE(e->spotOpacityList().size(), size_t(3));
    QCOMPARE(row<QLineEdit>(*e, "ledOpacitySpot", 0)->text(), QStringLiteral("80.00"));
    QCOMPARE(row<QLineEdit>(*e, "ledOpacitySpot", 1)->text(), row<QLabel>(*e, "stxOpacitySpot", 1)->text());
    QVERIFY(!row<QLineEdit>(*e, "ledOpacitySpot", 3)->isVisibleTo(e.get()));
}

void TestOutputProfileDialog::unreadableSpotList()
{
    Setup s;
    s.list = QStringLiteral("gone.list.CIE");
    s.opacities = {0.5, 0.5};
    auto d = s.make();
    // Named, with where a spot list goes.
    QCOMPARE(child<QLabel>(*d, "lblSpotList")->text(),
             QStringLiteral("gone: no spot list could be read. Spot colours need one: put a spot list file into ") +
                 Qv_Tarvik_ApplicationPaths::spotListDirPath() + QStringLiteral(" and choose it with \"...\"."));
    QCOMPARE(row<QComboBox>(*d, "cbbChannel", 0)->count(), 0);
    QCOMPARE(row<QLabel>(*d, "lblOpacitySpot", 15)->text(), QStringLiteral("Spot 16:"));
    QCOMPARE(row<QLabel>(*d, "stxOpacitySpot", 0)->text(), QStringLiteral("orig"));
    QVERIFY(row<QLineEdit>(*d, "ledOpacitySpot", 15)->isVisibleTo(d.get()));
    QCOMPARE(d->spotOpacityList().size(), size_t(2));
}

void TestOutputProfileDialog::channelsNamedByTheFile()
{
    // A PDF names its separations: the rows carry those names (as text, never markup); a row
    // the file does not name keeps its own caption. Without any spot list (none installed)
    // the dialog says where one goes.
    const QByteArray before = qgetenv("TARVIK_RESOURCES");
    QTemporaryDir empty;
    qputenv("TARVIK_RESOURCES", QFile::encodeName(empty.path()));
    const auto restore = qScopeGuard([&] { qputenv("TARVIK_RESOURCES", before); });
    Setup s;
    s.channels = 6;
    s.space = CS::cs6CLR;
    s.profileChannels = 4;
    s.type = P::outputTypeCMYKandSpots;
    s.list.clear();
    auto d = s.make();
    d->setChannelNames({"Cyan", "Magenta", "Yellow", "Black", "<b>PANTONE 185 C</b>", QString()});
    QCOMPARE(row<QLabel>(*d, "lblChannel", 0)->text(), QStringLiteral("Cyan:"));
    QCOMPARE(row<QLabel>(*d, "lblChannel", 4)->text(), QStringLiteral("<b>PANTONE 185 C</b>:"));
    QCOMPARE(row<QLabel>(*d, "lblChannel", 4)->textFormat(), Qt::PlainText);
    QCOMPARE(row<QLabel>(*d, "lblChannel", 5)->text(), QStringLiteral("6:"));
    QVERIFY(child<QLabel>(*d, "lblSpotList")->text().startsWith(QStringLiteral("Default: no spot list could be read")));
    QVERIFY(child<QLabel>(*d, "lblSpotList")->text().contains(Qv_Tarvik_ApplicationPaths::spotListDirPath()));
}

void TestOutputProfileDialog::opacityEdits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("reports");
    QTest::newRow("150") << "150" << 0.5 << 0;
    QTest::newRow("-1") << "-1" << 0.5 << 0;
    QTest::newRow("letters") << "ab" << 0.5 << 0;
    QTest::newRow("comma") << "7,5" << 0.5 << 0;
    QTest::newRow("100") << "100" << 1.0 << 1;
    QTest::newRow("0") << "0" << 0.0 << 1;
    QTest::newRow("point") << "12.5" << 0.125 << 1;
}

void TestOutputProfileDialog::opacityEdits()
{
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(int, reports);
    Setup s;
    s.type = P::outputTypeSpotsOnly;
    s.opacities = std::vector<double>(5, 0.5);
    auto d = s.make();
    QSignalSpy spy(d.get(), &Qv_Tarvik_OutputProfileDialog::signalChanged);
    QLineEdit* field = row<QLineEdit>(*d, "ledOpacitySpot", 1);
    field->setText(typed);
    emit field->textEdited(typed);
    QCOMPARE(d->spotOpacityList()[1], value);
    QCOMPARE(spy.count(), reports);
    QCOMPARE(field->text(), typed);

    row<QPushButton>(*d, "pbnOpacitySpot", 1)->click();
    QCOMPARE(field->text(), row<QLabel>(*d, "stxOpacitySpot", 1)->text());
    QCOMPARE(spy.count(), reports + 1);
    d->catchClickedReset(5);
    d->catchChangedOpac(5);
    QCOMPARE(spy.count(), reports + 1);
}

void TestOutputProfileDialog::spotListChosen()
{
    Setup s;
    s.channels = 6;
    s.type = P::outputTypeSpotsOnly;
    s.opacities = std::vector<double>(5, 0.4);
    auto d = s.make();
    QSignalSpy spy(d.get(), &Qv_Tarvik_OutputProfileDialog::signalChanged);

    // Cancelled: nothing changes.
    answerModal<Qv_Tarvik_SpotListDialog>([](Qv_Tarvik_SpotListDialog* w) { w->reject(); });
    child<QPushButton>(*d, "pbnSpotList")->click();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(d->spotListName(), QStringLiteral("five.CIE"));

    answerModal<Qv_Tarvik_SpotListDialog>([](Qv_Tarvik_SpotListDialog* w) {
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("cbbSpotList"));
        combo->setCurrentIndex(combo->findText(QStringLiteral("three")));
        w->accept();
    });
    child<QPushButton>(*d, "pbnSpotList")->click();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(d->spotListName(), QStringLiteral("three.CIE"));
    QStringList expected{QStringLiteral("H0"), QStringLiteral("H1"), QStringLiteral("H2")};
    for (int i = 3; i < 16; ++i)
        expected << QStringLiteral("H0");
    QCOMPARE(d->spotNameList(), expected);
    QCOMPARE(d->spotOpacityList().size(), size_t(3));
    QCOMPARE(child<QLabel>(*d, "lblSpotList")->text(), QStringLiteral("three"));
    QVERIFY(row<QLineEdit>(*d, "ledOpacitySpot", 2)->isVisibleTo(d.get()));
    QVERIFY(!row<QLineEdit>(*d, "ledOpacitySpot", 3)->isVisibleTo(d.get()));
    QCOMPARE(row<QComboBox>(*d, "cbbChannel", 5)->count(), 3);
}

void TestOutputProfileDialog::intent()
{
    Setup s;
    s.intent = 7;
    auto d = s.make();
    auto* combo = child<QComboBox>(*d, "cbbRendering");
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(int(d->outputRenderingIntent()), 7);
    QSignalSpy spy(d.get(), &Qv_Tarvik_OutputProfileDialog::signalChanged);
    combo->setCurrentIndex(2);
    QCOMPARE(int(d->outputRenderingIntent()), 4);
    QCOMPARE(spy.count(), 1);
}

QTEST_MAIN(TestOutputProfileDialog)
#include "tst_outputprofiledialog.moc"
