// A tab whose set-up mixes spot colours: where the mix cannot be made (a channel's spot is not
// in the list, first or after one the list holds; no channel is set up as a spot), the picture
// says why in its place and an export writes no file but says why, in English and German.

#include "../densitometer/DensiFixtures.h"
#include "ImageTabFixtures.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"

#include <QTranslator>

static FreshHome freshHome;

class TestImageTabSpots : public ImageTabTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void mixThatCannotBeMadeSaysWhy_data();
    void mixThatCannotBeMadeSaysWhy();

private:
    QTranslator m_german;
};

void TestImageTabSpots::initTestCase()
{
    QVERIFY(dir.isValid());
    // Two ink channels: a solid of the first on the left half, paper on the right.
    TestTiff inks;
    inks.width = 8;
    inks.height = 4;
    inks.spp = 2;
    inks.photometric = PHOTOMETRIC_SEPARATED;
    for (quint32 y = 0; y < inks.height; ++y)
        for (quint32 x = 0; x < inks.width; ++x)
            inks.pixels += QByteArray(1, char(x < inks.width / 2 ? 255 : 0)) + QByteArray(1, '\0');
    QVERIFY(inks.write(path("inks.tif")));
    QVERIFY(
        densifixture::writeSpotList(Qv_Tarvik_ApplicationPaths::spotListFilePath(QStringLiteral("tab.CIE"))));
    const QString german = QStringLiteral(TARVIK_BUILD_RESOURCES "/Tarvik_de.qm");
    QVERIFY2(m_german.load(german), qPrintable(german));
}

void TestImageTabSpots::cleanup()
{
    QCoreApplication::removeTranslator(&m_german);
    closeWarnings();
    checkModalAnswers();
}

void TestImageTabSpots::mixThatCannotBeMadeSaysWhy_data()
{
    QTest::addColumn<QStringList>("names"); // the spots of the two channels
    QTest::addColumn<bool>("german");
    QTest::addColumn<QStringList>("said"); // parts of the reason; none: the spots are mixed
    QTest::newRow("spots the list holds") << QStringList{"ORANGE", "BLUE"} << false << QStringList();
    QTest::newRow("the first spot not in the list")
        << QStringList{"VIOLET", "BLUE"} << false
        << QStringList{"The spot list tab.CIE has no spot named \"VIOLET\" (channel 1 of the image)"};
    QTest::newRow("a spot after one the list holds")
        << QStringList{"ORANGE", "VIOLET"} << false
        << QStringList{"The spot list tab.CIE has no spot named \"VIOLET\" (channel 2 of the image)"};
    QTest::newRow("no channel set up as a spot")
        << QStringList() << false << QStringList{"No channel of the image is set up as a spot colour"};
    QTest::newRow("the first spot not in the list, German")
        << QStringList{"VIOLET", "BLUE"} << true
        << QStringList{
               "Die Sonderfarbenliste tab.CIE enthält keine Sonderfarbe „VIOLET“ (Kanal 1 des Bildes)"};
    QTest::newRow("a spot after one the list holds, German")
        << QStringList{"ORANGE", "VIOLET"} << true << QStringList{"„VIOLET“ (Kanal 2 des Bildes)"};
}

void TestImageTabSpots::mixThatCannotBeMadeSaysWhy()
{
    QFETCH(QStringList, names);
    QFETCH(bool, german);
    QFETCH(QStringList, said);
    if (german)
        QVERIFY(QCoreApplication::installTranslator(&m_german));
    auto tab = loadedTab(path("inks.tif"));
    QVERIFY(tab);
    QCOMPARE(tab->imageChannels(), 2);
    P parameter;
    parameter.setUseOutputProfile(true);
    parameter.setOutputType(P::outputTypeSpotsOnly);
    parameter.setSpotListName(QStringLiteral("tab.CIE"));
    parameter.setSpotNameList(names);
    parameter.setChannelActiveList(std::vector<bool>{true, true});
    tab->setImageParameter(parameter, false);
    const auto* viewer = tab->findChild<QLabel*>(QStringLiteral("lblImage"));
    QVERIFY(viewer);
    const auto allSaid = [&said](const QString& text) {
        return std::all_of(said.cbegin(), said.cend(),
                           [&text](const QString& part) { return text.contains(part); });
    };
    if (said.isEmpty()) {
        // Ink on the left, paper on the right.
        const auto mixed = [&tab] {
            const QImage picture = tab->resultImage();
            if (picture.isNull())
                return false;
            const int paper = qGray(picture.pixel(picture.width() - 1, 0));
            return paper > 180 && qGray(picture.pixel(0, 0)) < paper;
        };
        TARVIK_TRY_VERIFY(!tab->isComputing() && mixed(), "no mixed picture");
        QVERIFY2(tab->mixFailure().isEmpty(), qPrintable(tab->mixFailure()));
    } else {
        // No picture of no ink or of black: the reason in its place.
        TARVIK_TRY_VERIFY(!tab->isComputing() && tab->resultImage().isNull() && allSaid(viewer->text()),
                          QStringLiteral("the picture's place says \"%1\"").arg(viewer->text()));
        QCOMPARE(tab->mixFailure(), viewer->text());
    }

    const QString target = path(QStringLiteral("%1.tif").arg(QTest::currentDataTag()));
    tab->startExportWorker(target);
    TARVIK_TRY_VERIFY(!tab->isExporting(), "the export still runs");
    QCOMPARE(QFileInfo::exists(target), said.isEmpty());
    if (said.isEmpty())
        return;
    TARVIK_TRY_VERIFY(allSaid(warningText()), QStringLiteral("the warning says \"%1\"").arg(warningText()));
    const QString line = tab->findChild<Qv_Tarvik_ElidedLabel*>(QStringLiteral("stxExported"))->fullText();
    QVERIFY2(line.contains(QDir::toNativeSeparators(target)) && !line.startsWith(QLatin1String("Exported")),
             qPrintable(line));
}

QTEST_MAIN(TestImageTabSpots)
#include "tst_imagetab_spots.moc"
