#include "../FreshHome.h"
#include "ProfileFixtures.h"
#include "SpotListFiles.h"
#include "tests/support/ModalAnswer.h"

#include "tests/colour/profiles/dcp/DcpFixtures.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/dialogs/Qv_Tarvik_PreferencesDialog.h"
#include "app/dialogs/Qv_Tarvik_SpotListDialog.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "image/cache/Qv_Tarvik_RawConvCache.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

static FreshHome freshHome;

namespace {
template <typename T>
T* child(QDialog& d, const char* name)
{
    return d.findChild<T*>(QLatin1String(name));
}

QStringList texts(QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << (combo->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator")
                    ? QStringLiteral("--")
                    : combo->itemText(i));
    return out;
}

Qv_Tarvik_Settings* settings()
{
    return Qv_Tarvik_Settings::instance();
}

// Notes the text of the next message box and presses `button`.
void answerNoting(QStringList* seen, QMessageBox::StandardButton button = QMessageBox::Ok)
{
    answerModal<QMessageBox>([seen, button](QMessageBox* box) {
        *seen << box->text();
        box->button(button)->click();
    });
}

void writeSparse(const QString& path, qint64 size)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(size));
}
} // namespace

class TestPreferencesDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir resources;
    QString profiles;

private slots:
    void cleanup() { checkModalAnswers(); }
    void initTestCase();
    void cleanupTestCase();
    void profileCombos();
    void defaultProfileChoice();
    void defaultsNotSetShowNothing();
    void pickerArea_data();
    void pickerArea();
    void rawCache_data();
    void rawCache();
    void clearRawCache();
    void languages();
    void gamutWarningColour();
    void spotList_data();
    void spotList();
    void chooseSpotList();
    void companionApplication();
    void makerProfilesOnly();
};

void TestPreferencesDialog::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvik"));
    // As the program does at its start.
    QVERIFY(Qv_Tarvik_RawConvCache::setDirPath(Qv_Tarvik_ApplicationPaths::rawConvCacheDirPath()));
    qputenv("TARVIK_RESOURCES", QFile::encodeName(resources.path()));
    QVERIFY(QDir(resources.path()).mkpath(QStringLiteral("profiles")));
    QVERIFY(fixtures::writeRGB(resources.filePath(QStringLiteral("profiles/") +
                                                  Qv_Tarvik_ApplicationPaths::resourceProfileName(Qv_ColorProfileIF::csRGB)),
                               QStringLiteral("Resource RGB"), cmsSigColorSpaceClass));
    for (const char* name : {"Tarvik_en.qm", "Tarvik_de.qm", "Tarvik_xx.qm", "Tarvik_de_AT.qm", "other.qm", "Tarvik_fr.txt"}) {
        QFile f(resources.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    QDir().mkpath(fixtures::userProfileDir());
    profiles = Qv_ColorProfileIF::profileBasePath(Qv_ColorProfileIF::domainUser);
    QVERIFY(fixtures::writeRGB(profiles + QStringLiteral("in.icc"), QStringLiteral("In RGB"), cmsSigInputClass));
    QVERIFY(fixtures::writeRGB(profiles + QStringLiteral("space.icc"), QStringLiteral("Space RGB"), cmsSigColorSpaceClass));
    QVERIFY(fixtures::writeRGB(profiles + QStringLiteral("mon.icc"), QStringLiteral("Mon RGB"), cmsSigDisplayClass));
    QVERIFY(fixtures::writePrinter(profiles + QStringLiteral("cmyk.icc"), QStringLiteral("CMYK Press"), 4));
    QVERIFY(fixtures::writePrinter(profiles + QStringLiteral("six.icc"), QStringLiteral("Six Colours"), 6));

    const QString cameras = Qv_ColorProfileDCPIF::dcpProfileBasePath();
    QVERIFY(QDir().mkpath(cameras));
    for (const char* name : {"Camera B.dcp", "Camera A.dcp"}) {
        QFile f(cameras + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(DcpFixture().bytes());
    }
}

void TestPreferencesDialog::cleanupTestCase()
{
    Qv_Tarvik_RawConvCache::destroyInstance();
    Qv_Tarvik_Settings::destroyInstance();
}

void TestPreferencesDialog::profileCombos()
{
    Qv_Tarvik_PreferencesDialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Preferences Dialog"));
    QCOMPARE(texts(child<QComboBox>(d, "cbbDefaultImgRGB")),
             (QStringList{"Resource RGB", "--", "In RGB", "--", "Mon RGB", "Space RGB"}));
    // No CMYK profile among the resources: the list alone, without a separator.
    QCOMPARE(texts(child<QComboBox>(d, "cbbDefaultImgCMYK")), QStringList{"CMYK Press"});
    QCOMPARE(texts(child<QComboBox>(d, "cbbDefaultImgMultiCh")), QStringList{"Six Colours"});
    QCOMPARE(texts(child<QComboBox>(d, "cbbDefaultDCP")), (QStringList{"Camera A", "Camera B"}));
    QCOMPARE(texts(child<QComboBox>(d, "cbbPickerRadius")),
             (QStringList{"1 x 1", "3 x 3", "5 x 5", "9 x 9", "17 x 17", "33 x 33", "65 x 65"}));
}

void TestPreferencesDialog::defaultProfileChoice()
{
    settings()->setDefaultImgRGBProfilePath(profiles + QStringLiteral("not-listed.icc"));
    {
        Qv_Tarvik_PreferencesDialog d;
        auto* combo = child<QComboBox>(d, "cbbDefaultImgRGB");
        // The stored profile is not among the choices: none is shown as chosen.
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(settings()->defaultImgRGBProfilePath(), profiles + QStringLiteral("not-listed.icc"));
        emit combo->activated(5);
        QCOMPARE(settings()->defaultImgRGBProfilePath(), profiles + QStringLiteral("space.icc"));
        // A separator and an index outside the list write nothing.
        emit combo->activated(1);
        emit combo->activated(9);
        emit combo->activated(-1);
        QCOMPARE(settings()->defaultImgRGBProfilePath(), profiles + QStringLiteral("space.icc"));
        emit child<QComboBox>(d, "cbbDefaultImgMultiCh")->activated(0);
        QCOMPARE(settings()->defaultImgMultiChProfilePath(), profiles + QStringLiteral("six.icc"));
        emit child<QComboBox>(d, "cbbDefaultImgCMYK")->activated(0);
        QCOMPARE(settings()->defaultImgCMYKProfilePath(), profiles + QStringLiteral("cmyk.icc"));
        emit child<QComboBox>(d, "cbbDefaultDCP")->activated(1);
        QCOMPARE(settings()->defaultDCPProfilePath(),
                 Qv_ColorProfileDCPIF::dcpProfileBasePath() + QStringLiteral("Camera B.dcp"));
    }
    Qv_Tarvik_PreferencesDialog d;
    QCOMPARE(child<QComboBox>(d, "cbbDefaultImgRGB")->currentText(), QStringLiteral("Space RGB"));
    QCOMPARE(child<QComboBox>(d, "cbbDefaultDCP")->currentText(), QStringLiteral("Camera B"));
}

void TestPreferencesDialog::defaultsNotSetShowNothing()
{
    // Nothing stored: no camera or multichannel profile is in use, so none shows as chosen; the
    // RGB default is then the shipped one, which is what shows.
    settings()->setDefaultDCPProfilePath(QString());
    settings()->setDefaultImgRGBProfilePath(QString());
    settings()->setDefaultImgCMYKProfilePath(QString());
    settings()->setDefaultImgMultiChProfilePath(QString());
    Qv_Tarvik_PreferencesDialog d;
    QCOMPARE(child<QComboBox>(d, "cbbDefaultDCP")->currentIndex(), -1);
    QCOMPARE(child<QComboBox>(d, "cbbDefaultDCP")->currentText(), QString());
    QCOMPARE(child<QComboBox>(d, "cbbDefaultImgMultiCh")->currentIndex(), -1);
    QCOMPARE(child<QComboBox>(d, "cbbDefaultImgCMYK")->currentIndex(), -1);
    QCOMPARE(child<QComboBox>(d, "cbbDefaultImgRGB")->currentText(), QStringLiteral("Resource RGB"));
    // A choice made then is stored.
    emit child<QComboBox>(d, "cbbDefaultDCP")->activated(0);
    QCOMPARE(settings()->defaultDCPProfilePath(),
             Qv_ColorProfileDCPIF::dcpProfileBasePath() + QStringLiteral("Camera A.dcp"));
}

void TestPreferencesDialog::pickerArea_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("4") << 4 << "9 x 9";
    QTest::newRow("32") << 32 << "65 x 65";
    QTest::newRow("not offered") << 3 << "1 x 1";
    QTest::newRow("negative") << -2 << "1 x 1";
}

void TestPreferencesDialog::pickerArea()
{
    QFETCH(int, stored);
    QFETCH(QString, shown);
    settings()->setPickerRadius(stored);
    Qv_Tarvik_PreferencesDialog d;
    auto* combo = child<QComboBox>(d, "cbbPickerRadius");
    QCOMPARE(combo->currentText(), shown);
    QCOMPARE(settings()->pickerRadius(), stored);
    emit combo->activated(2);
    QCOMPARE(settings()->pickerRadius(), 2);
    emit combo->activated(7);
    QCOMPARE(settings()->pickerRadius(), 2);
}

void TestPreferencesDialog::rawCache_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<bool>("cleanup");
    QTest::addColumn<QString>("megabytes");
    QTest::newRow("missing folder") << QList<qint64>() << false << "0.0";
    QTest::newRow("small") << QList<qint64>{1234567} << false << "1.2";
    QTest::newRow("at the limit") << QList<qint64>{300000000, 200000000} << false << "500.0";
    QTest::newRow("one byte more") << QList<qint64>{300000000, 200000001} << true << "500.0";
}

void TestPreferencesDialog::rawCache()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(bool, cleanup);
    QFETCH(QString, megabytes);
    const QString folder = Qv_Tarvik_ApplicationPaths::rawConvCacheDirPath();
    QDir(folder).removeRecursively();
    if (!sizes.isEmpty())
        QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < sizes.size(); ++i)
        writeSparse(folder + QStringLiteral("/f%1").arg(i), sizes.at(i));
    Qv_Tarvik_PreferencesDialog d;
    auto* button = child<QPushButton>(d, "pbnCleanupRawConvCache");
    QCOMPARE(button->isEnabled(), cleanup);
    QCOMPARE(button->text(), QStringLiteral("Cleanup Oldest (now %1 MByte used)").arg(megabytes));
    QVERIFY(child<QPushButton>(d, "pbnClearRawConvCache")->isEnabled());
    if (cleanup) {
        button->click();
        QVERIFY(!button->isEnabled());
        QVERIFY(Qv_Tarvik_RawConvCache::instance()->accumulatedFileSize() <= 500000000);
    }
    QDir(folder).removeRecursively();
}

void TestPreferencesDialog::clearRawCache()
{
    const QString folder = Qv_Tarvik_ApplicationPaths::rawConvCacheDirPath();
    QVERIFY(QDir().mkpath(folder));
    writeSparse(folder + QStringLiteral("/a"), 2000000);
    QStringList seen;
    {
        Qv_Tarvik_PreferencesDialog d;
        answerNoting(&seen, QMessageBox::No);
        child<QPushButton>(d, "pbnClearRawConvCache")->click();
        QCOMPARE(seen, QStringList{"Do you want to remove ALL cached raw conversions?"});
        QVERIFY(QFile::exists(folder + QStringLiteral("/a")));
    }

    Qv_Tarvik_PreferencesDialog d2;
    answerNoting(&seen, QMessageBox::Yes);
    child<QPushButton>(d2, "pbnClearRawConvCache")->click();
    QVERIFY(!QFile::exists(folder + QStringLiteral("/a")));
    QCOMPARE(child<QPushButton>(d2, "pbnCleanupRawConvCache")->text(),
             QStringLiteral("Cleanup Oldest (now 0.0 MByte used)"));
}

void TestPreferencesDialog::languages()
{
    settings()->setLanguage(QString());
    Qv_Tarvik_PreferencesDialog d;
    auto* combo = child<QComboBox>(d, "language_CBB");
    QCOMPARE(texts(combo), (QStringList{"German", "English"}));
    QCOMPARE(combo->currentText(), QStringLiteral("English"));
    QStringList seen;
    answerNoting(&seen);
    emit combo->activated(1);
    QCOMPARE(settings()->language(), QStringLiteral("en"));
    QCOMPARE(seen, QStringList{"ENGLISH : The changed language will take effect after the next start of the program."});
    emit combo->activated(1);
    QCOMPARE(seen.size(), 1);
    combo->setCurrentIndex(0);
    answerNoting(&seen);
    emit combo->activated(0);
    QCOMPARE(settings()->language(), QStringLiteral("de"));
    QCOMPARE(seen.value(1), QStringLiteral("DEUTSCH : Die Spracheinstellungen werden beim nächsten Programmstart übernommen."));

    // A stored language without a translation file falls back to English.
    settings()->setLanguage(QStringLiteral("ja"));
    Qv_Tarvik_PreferencesDialog d2;
    QCOMPARE(child<QComboBox>(d2, "language_CBB")->currentText(), QStringLiteral("English"));
}

void TestPreferencesDialog::gamutWarningColour()
{
    settings()->setGamutWarningColor(0x80102030u);
    Qv_Tarvik_PreferencesDialog d;
    auto* button = child<QPushButton>(d, "pbnGamutWarnColor");
    QCOMPARE(button->styleSheet(), QStringLiteral("background-color: rgb(16,32,48);"));

    answerModal<QColorDialog>([](QColorDialog* dialog) { dialog->reject(); });
    button->click();
    QCOMPARE(settings()->gamutWarningColor(), 0x80102030u);

    // Confirming the same colour stores its opaque form.
    QColor started;
    answerModal<QColorDialog>([&started](QColorDialog* dialog) {
        started = dialog->currentColor();
        dialog->accept();
    });
    button->click();
    QCOMPARE(started, QColor(16, 32, 48));
    QCOMPARE(settings()->gamutWarningColor(), 0xFF102030u);

    answerModal<QColorDialog>([](QColorDialog* dialog) {
        dialog->setCurrentColor(QColor(0, 255, 0));
        dialog->accept();
    });
    button->click();
    QCOMPARE(settings()->gamutWarningColor(), 0xFF00FF00u);
    QCOMPARE(button->styleSheet(), QStringLiteral("background-color: rgb(0,255,0);"));
}

void TestPreferencesDialog::spotList_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << "" << "Default";
    QTest::newRow("one dot") << "Spots.CIE" << "Spots";
    QTest::newRow("several dots") << "my.list.CIE" << "my";
    QTest::newRow("name like markup") << "<img src=x width=9000>.CIE" << "<img src=x width=9000>";
}

void TestPreferencesDialog::spotList()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    settings()->setSpotListName(stored);
    Qv_Tarvik_PreferencesDialog d;
    QCOMPARE(child<QLabel>(d, "stxSpotListName")->text(), shown);
    QCOMPARE(child<QLabel>(d, "stxSpotListName")->textFormat(), Qt::PlainText);
}

void TestPreferencesDialog::chooseSpotList()
{
    const QString folder = Qv_Tarvik_ApplicationPaths::spotListDirPath();
    QDir().mkpath(folder);
    QVERIFY(spotfiles::write(folder + QStringLiteral("/first.CIE"), spotfiles::numbered("F", 2)));
    QVERIFY(spotfiles::write(folder + QStringLiteral("/second.CIE"), spotfiles::numbered("S", 2)));
    settings()->setSpotListName(QStringLiteral("first.CIE"));
    Qv_Tarvik_PreferencesDialog d;
    auto choose = [](bool accept) {
        answerModal<Qv_Tarvik_SpotListDialog>([accept](Qv_Tarvik_SpotListDialog* w) {
            auto* combo = w->findChild<QComboBox*>(QStringLiteral("cbbSpotList"));
            combo->setCurrentIndex(combo->findText(QStringLiteral("second")));
            if (accept)
                w->accept();
            else
                w->reject();
        });
    };
    choose(false);
    child<QPushButton>(d, "pbnSpotListName")->click();
    QCOMPARE(settings()->spotListName(), QStringLiteral("first.CIE"));
    choose(true);
    child<QPushButton>(d, "pbnSpotListName")->click();
    QCOMPARE(settings()->spotListName(), QStringLiteral("second.CIE"));
    QCOMPARE(child<QLabel>(d, "stxSpotListName")->text(), QStringLiteral("second"));
}

void TestPreferencesDialog::companionApplication()
{
    settings()->setAppPathQvPellam(QString());
    Qv_Tarvik_PreferencesDialog d;
    auto* label = child<QLabel>(d, "stxAppPathQvPellam");
    QCOMPARE(label->text(), QStringLiteral("<unspecified>"));
    answerFileDialog(QString());
    child<QPushButton>(d, "pbnAppPathQvPellam")->click();
    QVERIFY(settings()->appPathQvPellam().isEmpty());

    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("pellam"));
    QFile f(program);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    answerFileDialog(program);
    child<QPushButton>(d, "pbnAppPathQvPellam")->click();
    QCOMPARE(settings()->appPathQvPellam(), program);
    QCOMPARE(label->text(), QStringLiteral("pellam"));
}

void TestPreferencesDialog::makerProfilesOnly()
{
    settings()->setUseQvProfilesOnly(true);
    Qv_Tarvik_PreferencesDialog d;
    auto* box = child<QCheckBox>(d, "cbxUseQvProfilesOnly");
    QVERIFY(box->isChecked());
    box->click();
    QVERIFY(!settings()->useQvProfilesOnly());
}

QTEST_MAIN(TestPreferencesDialog)
#include "tst_preferencesdialog.moc"
