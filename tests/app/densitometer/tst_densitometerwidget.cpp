/*
 * Checks the densitometer panel by driving its public setters and reading its child widgets back
 * by object name. label and shown fetch a QLabel and its text, visible reports whether a named
 * child is present and not hidden, and row builds the numbered names of the eight channel rows.
 * Each test makes a fresh panel. original sends a readout that carries only original channel
 * values; the other tests fill all three columns of setImagePixel themselves. The typed-reference
 * tests type into the reference boxes with QTest key events under the row's locale, and the last
 * one wires the panel to a Qv_Tarvik_Densitometer model in both directions.
 */
#include "../FreshHome.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "app/densitometer/Qv_Tarvik_DensitometerWidget.h"
#include "app/densitometer/Qv_Tarvik_SpectrumWidget.h"
#include "colour/maths/FourCC.h"
#include "tests/support/MarkupCheck.h"
#include "tests/support/UserLocale.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

// A file-scope object, so it is constructed before QTEST_MAIN's main runs any test and destroyed
// after all of them.
static FreshHome freshHome;

using C = Qv_ColorimetryIF;

namespace {

// Colour-space codes as setImagePixel and setOriginalColorSpace take them, each built from a
// four-character tag.
constexpr int kRGB = int(fourcc("RGB "));
constexpr int kCMYK = int(fourcc("CMYK"));
constexpr int kLab = int(fourcc("Lab "));
// Four blanks: the space an empty readout carries, as emptyReadout sends it.
constexpr int kNone = int(fourcc("    "));
// Passed in each Lab slot of a readout that has no Lab for that column. The tests below expect
// that column's Lab rows either hidden or filled from another column.
const C::LabColor kNoLab = C::noLab;
// All three components at -1 mark a readout without work-space RGB. With kNoLab beside it, the
// work column stays hidden, as mostProcessedLabInTheOutputColumn checks.
const C::rgbColor kNoRGB{-1, -1, -1};

QLabel* label(QWidget& w, const QString& name)
{
    // findChild gives null for an unknown name, and shown dereferences the result without a check,
    // so every name passed to shown must exist in the panel.
    return w.findChild<QLabel*>(name);
}

QString shown(QWidget& w, const QString& name)
{
    return label(w, name)->text();
}

bool visible(QWidget& w, const QString& name)
{
    // Uses isHidden rather than isVisible because the panel is never shown, and isVisible is false
    // unless every ancestor is shown. A child that does not exist counts as not visible.
    QWidget* child = w.findChild<QWidget*>(name);
    return child && !child->isHidden();
}

QString row(const char* prefix, int i)
{
    // Pads the index to two digits with zeros: row("lblOrg", 1) gives "lblOrg01" and row("stxOut",
    // 4) gives "stxOut04", the names the panel's rows carry.
    return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i, 2, 10, QLatin1Char('0'));
}

// A readout with only the original values.
void original(Qv_Tarvik_DensitometerWidget& w, int space, const QVector<double>& pixel)
{
    // The arguments are, in order: position, original space, original values, original Lab, work
    // space, work RGB, work Lab, output space, output values and output Lab. Every column but the
    // original is empty here, and the position is always (7, 9), which originalValues checks.
    w.setImagePixel(QPoint(7, 9), space, pixel, kNoLab, kRGB, kNoRGB, kNoLab, kRGB, {}, kNoLab);
}

} // namespace

class TestDensitometerWidget : public QObject
{
    Q_OBJECT

private slots:
    void constructedState();
    void emptyReadout_data();
    void emptyReadout();
    void channelNamesFromTheFile();
    void originalValues_data();
    void originalValues();
    void spectralPixels();
    void mostProcessedLabInTheOutputColumn();
    void fixedPointPanel();
    void differenceCells();
    void typedReference_data();
    void typedReference();
    void typedReferenceDeltaE_data();
    void typedReferenceDeltaE();
};

// A panel that no readout has reached yet shows the position, three RGB rows and the original Lab
// rows. The fourth row, the spectrum, and the work, output and reference columns stay hidden until
// setters or a readout bring them.
void TestDensitometerWidget::constructedState()
{
    Qv_Tarvik_DensitometerWidget w;
    QCOMPARE(w.objectName(), QStringLiteral("Qv_Tarvik_DensitometerWidget"));
    for (const char* name : {"lblPosition", "stxPosX", "stxPosY", "lblOriginal", "lblOrg01", "stxOrg03", "lblOrgL",
                             "stxOrgB", "sepOrgLab"})
        QVERIFY2(visible(w, QLatin1String(name)), name);
    for (const char* name : {"lblOrg04", "lblSpectrum", "wgtSpectrum", "lblWork", "stxWrk0", "stxWrkL", "lblWrkDE",
                             "lblOutput", "stxOut01", "stxOutL", "stxOutDE", "lblCustom", "ledCmpL", "stxCmpDE",
                             "sepOutCmp"})
        QVERIFY2(!visible(w, QLatin1String(name)), name);
    QCOMPARE(shown(w, "lblOrg01"), QStringLiteral("R:"));
    QCOMPARE(shown(w, "lblOrg03"), QStringLiteral("B:"));
    QCOMPARE(shown(w, "stxOrg01"), QString());
    // Value cells have a fixed width of 50 pixels and are right-aligned, so values of different
    // lengths line up on the right.
    QCOMPARE(label(w, "stxOrg01")->width(), 50);
    QVERIFY(label(w, "stxOrg01")->alignment() & Qt::AlignRight);
    // 75 is the Qt 5 weight of a bold font: the work difference cell is bold.
    QCOMPARE(label(w, "stxWrkDE")->font().weight(), 75);
}

void TestDensitometerWidget::emptyReadout_data()
{
    // How the panel learnt the image's space before a readout without one (the collection
    // window sends one when it is made, when it follows a tab and when the pointer leaves).
    QTest::addColumn<QString>("before");
    // The caption each used row must show, in order. The number of captions is the number of rows
    // that must be visible: three for RGB, four for CMYK.
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("new panel") << "" << QStringList{"R:", "G:", "B:"};
    QTest::newRow("after a CMYK readout") << "readout" << QStringList{"C:", "M:", "Y:", "K:"};
    QTest::newRow("owner names CMYK") << "owner" << QStringList{"C:", "M:", "Y:", "K:"};
}

void TestDensitometerWidget::emptyReadout()
{
    QFETCH(QString, before);
    QFETCH(QStringList, captions);
    Qv_Tarvik_DensitometerWidget w;
    // "readout" primes the panel with a real CMYK pixel. "owner" tells it the row count and the
    // space through the setters a window would call. The "new panel" row does neither.
    if (before == QLatin1String("readout")) {
        original(w, kCMYK, {0.1, 0.2, 0.3, 0.4});
    } else if (before == QLatin1String("owner")) {
        w.setVisibleOriginalChannels(4);
        w.setOriginalColorSpace(kCMYK);
    }
    // The captions stay those of the image's space, never numbered channels.
    w.setImagePixel(QPoint(-1, -1), kNone, {}, kNoLab, kRGB, kNoRGB, kNoLab, kRGB, {}, kNoLab);
    // The empty readout's position (-1, -1) must leave the coordinate cells blank rather than show
    // the numbers.
    QCOMPARE(shown(w, "stxPosX"), QString());
    QCOMPARE(shown(w, "stxPosY"), QString());
    // All eight rows are checked. Rows past the space's channel count must be hidden, and every
    // value cell must be blank, so no value from the earlier CMYK readout lingers.
    for (int i = 1; i <= 8; ++i) {
        const bool used = i <= captions.size();
        QCOMPARE(visible(w, row("lblOrg", i)), used);
        if (used)
            QCOMPARE(shown(w, row("lblOrg", i)), captions[i - 1]);
        QCOMPARE(shown(w, row("stxOrg", i)), QString());
    }
    QVERIFY(!visible(w, "lblWork"));
    QVERIFY(!visible(w, "lblOutput"));
    QVERIFY(!visible(w, "stxOrgL"));
}

void TestDensitometerWidget::channelNamesFromTheFile()
{
    // A PDF's separations: five channels of a space that captions none of them.
    Qv_Tarvik_DensitometerWidget w;
    // Five names for five channels. The last one holds markup, to check that a label shows text as
    // written.
    const QStringList names{"Cyan", "Magenta", "Yellow", "Black", "<img src=x width=9000> Spot"};
    w.setOriginalChannelNames(names);
    // "5CLR" has no captions of its own, so the names set before the readout become the row
    // captions, each with a colon appended.
    original(w, int(fourcc("5CLR")), QVector<double>(5, 0.5));
    for (int i = 0; i < 5; ++i) {
        QVERIFY(visible(w, row("lblOrg", i + 1)));
        QCOMPARE(shown(w, row("lblOrg", i + 1)), names[i] + QLatin1Char(':'));
    }
    // A name that looks like markup shows as written.
    const MarkupCheck check = markupCheck(&w, QStringLiteral("<img"));
    // markupCheck is asked about "<img". The test wants it found exactly once and never in
    // asMarkup; the failure message lists any entries asMarkup holds.
    QCOMPARE(check.shown, 1);
    QVERIFY2(check.asMarkup.isEmpty(), qPrintable(check.asMarkup.join(QLatin1Char(' '))));
    // Channels beyond the names stay numbered; a space with captions keeps its own.
    w.setOriginalChannelNames({"Orange"});
    QCOMPARE(shown(w, "lblOrg01"), QStringLiteral("Orange:"));
    QCOMPARE(shown(w, "lblOrg02"), QStringLiteral("Ch2:"));
    w.setOriginalChannelNames(names);
    // CMYK keeps its own captions even though names for the file are set.
    original(w, kCMYK, {0.1, 0.2, 0.3, 0.4});
    QCOMPARE(shown(w, "lblOrg01"), QStringLiteral("C:"));
    QCOMPARE(shown(w, "lblOrg04"), QStringLiteral("K:"));
    // With no names at all, every row of a five-channel space is numbered, up to "Ch5:".
    w.setOriginalChannelNames({});
    original(w, int(fourcc("5CLR")), QVector<double>(5, 0.5));
    QCOMPARE(shown(w, "lblOrg05"), QStringLiteral("Ch5:"));
}

void TestDensitometerWidget::originalValues_data()
{
    QTest::addColumn<int>("space");
    QTest::addColumn<QVector<double>>("pixel");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("values");
    // Values are scaled by the space and shown with one decimal: RGB to 0..255 (0.5 gives 127.5),
    // CMYK and CMY to percent (0.25 gives 25.0).
    QTest::newRow("RGB") << kRGB << QVector<double>{1.0, 0.5, 0.0} << QStringList{"R:", "G:", "B:"}
                         << QStringList{"255.0", "127.5", "0.0"};
    QTest::newRow("CMYK") << kCMYK << QVector<double>{0.25, 0, 0, 1} << QStringList{"C:", "M:", "Y:", "K:"}
                          << QStringList{"25.0", "0.0", "0.0", "100.0"};
    // GRAY shows ink, not light, so 0.2 reads as K 80.0. "1CLR" instead shows the same 0.2 as 20.0
    // under "Gr:".
    QTest::newRow("GRAY") << int(fourcc("GRAY")) << QVector<double>{0.2} << QStringList{"K:"}
                          << QStringList{"80.0"};
    QTest::newRow("1CLR") << int(fourcc("1CLR")) << QVector<double>{0.2} << QStringList{"Gr:"}
                          << QStringList{"20.0"};
    // Lab arrives scaled to 0..1. L* is the value times 100 (0.5 gives 50.0); a* and b* are the
    // value times 255 less 128 (64/255 gives -64.0, 192/255 gives 64.0).
    QTest::newRow("Lab") << kLab << QVector<double>{0.5, 64 / 255.0, 192 / 255.0}
                         << QStringList{"L*:", "a*:", "b*:"} << QStringList{"50.0", "-64.0", "64.0"};
    QTest::newRow("CMY") << int(fourcc("CMY ")) << QVector<double>{0.1, 0.2, 0.3} << QStringList{"C:", "M:", "Y:"}
                         << QStringList{"10.0", "20.0", "30.0"};
    // The panel has only eight rows, so the twelve-channel case expects eight numbered captions
    // and eight values of 51.0, which is 0.2 times 255. Channels 9 to 12 get no row.
    QStringList ch, twelve;
    for (int i = 1; i <= 8; ++i) {
        ch << QStringLiteral("Ch%1:").arg(i);
        twelve << QStringLiteral("51.0");
    }
    // A value that rounds to zero shows without a sign.
    QTest::newRow("tiny negatives") << kRGB << QVector<double>{-0.0001, 0.0, -0.001} << QStringList{"R:", "G:", "B:"}
                                    << QStringList{"0.0", "0.0", "-0.3"};
    // a* comes out at -0.04 and b* at +0.04; both must show as "0.0" with no sign.
    QTest::newRow("Lab near neutral") << kLab << QVector<double>{0.5, (128 - 0.04) / 255.0, (128 + 0.04) / 255.0}
                                      << QStringList{"L*:", "a*:", "b*:"} << QStringList{"50.0", "0.0", "0.0"};
    QTest::newRow("twelve channels") << int(fourcc("CCLR")) << QVector<double>(12, 0.2) << ch << twelve;
}

void TestDensitometerWidget::originalValues()
{
    QFETCH(int, space);
    QFETCH(QVector<double>, pixel);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, values);
    Qv_Tarvik_DensitometerWidget w;
    original(w, space, pixel);
    QCOMPARE(shown(w, "stxPosX"), QStringLiteral("7"));
    QCOMPARE(shown(w, "stxPosY"), QStringLiteral("9"));
    // Each of the eight rows is checked, so a row left visible by an earlier layout also fails the
    // test.
    for (int i = 0; i < 8; ++i) {
        const bool used = i < captions.size();
        QCOMPARE(visible(w, row("lblOrg", i + 1)), used);
        QCOMPARE(visible(w, row("stxOrg", i + 1)), used);
        if (used) {
            QCOMPARE(shown(w, row("lblOrg", i + 1)), captions[i]);
            QCOMPARE(shown(w, row("stxOrg", i + 1)), values[i]);
        }
    }
}

// "NAME" pixels with 31 samples are spectra. The panel replaces the channel rows with a spectrum
// plot and remembers the spectrum for lastSpectrum.
void TestDensitometerWidget::spectralPixels()
{
    Qv_Tarvik_DensitometerWidget w;
    const int name = int(fourcc("NAME"));
    const QVector<double> spectrum(31, 0.5);
    original(w, name, spectrum);
    QVERIFY(visible(w, "wgtSpectrum"));
    QVERIFY(visible(w, "lblSpectrum"));
    QVERIFY(!visible(w, "lblOriginal"));
    for (int i = 1; i <= 8; ++i)
        QVERIFY(!visible(w, row("stxOrg", i)));
    // The plot receives the samples unchanged.
    QCOMPARE(w.findChild<Qv_Tarvik_SpectrumWidget*>("wgtSpectrum")->samples(), spectrum);
    QCOMPARE(w.lastSpectrum(), spectrum);
    // A spectrum of zeros is plotted but does not replace the last spectrum.
    original(w, name, QVector<double>(31, 0.0));
    QCOMPARE(w.lastSpectrum(), spectrum);
    // An RGB pixel brings the rows back.
    original(w, kRGB, {0.1, 0.2, 0.3});
    QVERIFY(!visible(w, "wgtSpectrum"));
    QVERIFY(visible(w, "lblOriginal"));
    QVERIFY(visible(w, "stxOrg03"));
    QCOMPARE(shown(w, "lblOrg01"), QStringLiteral("R:"));
    // The RGB readout leaves the remembered spectrum as it was.
    QCOMPARE(w.lastSpectrum(), spectrum);
}

void TestDensitometerWidget::mostProcessedLabInTheOutputColumn()
{
    // The collection window's panel: no permissions; the output column shows the work Lab when
    // there is no output Lab, the original Lab when there is neither.
    Qv_Tarvik_DensitometerWidget w;
    // The original Lab is (40, 1, 2), the work RGB and work Lab (41.25, -3, 4) are given, and
    // there is no output Lab. The output column therefore takes the work Lab, and 41.25 shows as
    // "41.3".
    w.setImagePixel(QPoint(1, 1), kRGB, {0.2, 0.4, 0.6}, C::LabColor{40, 1, 2}, kRGB, C::rgbColor{0.2, 0.4, 0.6},
                    C::LabColor{41.25, -3, 4}, kRGB, {}, kNoLab);
    QVERIFY(visible(w, "lblOutput"));
    QVERIFY(visible(w, "stxOutL"));
    QCOMPARE(shown(w, "stxOutL"), QStringLiteral("41.3"));
    QCOMPARE(shown(w, "stxOutA"), QStringLiteral("-3.0"));
    // Only the Lab rows of the output column show. Its channel rows stay hidden, and so do the
    // original and work Lab rows, since this panel was given no permissions.
    QVERIFY(!visible(w, "stxOut01"));
    QVERIFY(!visible(w, "stxOrgL"));
    QVERIFY(!visible(w, "stxWrkL"));
    QVERIFY(visible(w, "stxWrk0"));
    // Work rows are numbered from 0, unlike the original rows: stxWrk1 is green, and 0.4 times 255
    // is 102.0.
    QCOMPARE(shown(w, "stxWrk1"), QStringLiteral("102.0"));
    // Without work RGB or work Lab, the output column falls back to the original Lab (40.0) and
    // the work column disappears.
    w.setImagePixel(QPoint(1, 1), kRGB, {0.2, 0.4, 0.6}, C::LabColor{40, 1, 2}, kRGB, kNoRGB, kNoLab, kRGB, {},
                    kNoLab);
    QCOMPARE(shown(w, "stxOutL"), QStringLiteral("40.0"));
    QVERIFY(!visible(w, "lblWork"));
    // A black measured a little below Y 0 reads below L* 0: a reading all the same.
    w.setImagePixel(QPoint(1, 1), kRGB, {0.0, 0.0, 0.0}, C::LabColor{-0.4, 0.1, -0.2}, kRGB, kNoRGB, kNoLab, kRGB,
                    {}, kNoLab);
    QVERIFY(visible(w, "stxOutL"));
    QCOMPARE(shown(w, "stxOutL"), QStringLiteral("-0.4"));
    // A Lab working space shows its Lab values in the work channel rows.
    w.setImagePixel(QPoint(1, 1), kRGB, {0.2, 0.4, 0.6}, kNoLab, kLab, C::rgbColor{0.5, 0.5, 0.5},
                    C::LabColor{50, 6, -7}, kRGB, {}, kNoLab);
    QCOMPARE(shown(w, "lblWrk0"), QStringLiteral("L*:"));
    QCOMPARE(shown(w, "stxWrk2"), QStringLiteral("-7.0"));
}

void TestDensitometerWidget::fixedPointPanel()
{
    Qv_Tarvik_DensitometerWidget w;
    // With all three permissions granted and the original space set, each Lab row fills from its
    // own column's Lab rather than by fallback: 40, 41 and 42.
    w.setAllowOriginalLab(true);
    w.setAllowWorkLab(true);
    w.setAllowOutputChs(true);
    w.setVisibleOriginalChannels(3);
    w.setOriginalColorSpace(kRGB);
    // setVisibleCustomColumn alone shows the reference boxes and their difference cell, before any
    // readout.
    w.setVisibleCustomColumn(true);
    QVERIFY(visible(w, "ledCmpL"));
    QVERIFY(visible(w, "stxCmpDE"));
    w.setImagePixel(QPoint(2, 3), kRGB, {0.2, 0.4, 0.6}, C::LabColor{40, 1, 2}, kRGB, C::rgbColor{0.2, 0.4, 0.6},
                    C::LabColor{41, 1, 2}, kCMYK, {0.1, 0.2, 0.3, 0.4}, C::LabColor{42, 1, 2});
    QCOMPARE(shown(w, "stxOrgL"), QStringLiteral("40.0"));
    QCOMPARE(shown(w, "stxWrkL"), QStringLiteral("41.0"));
    QCOMPARE(shown(w, "stxOutL"), QStringLiteral("42.0"));
    // The output space is CMYK, so exactly rows 1 to 4 of the output column show, and its K value
    // of 0.4 reads as 40.0 percent.
    for (int i = 1; i <= 8; ++i)
        QCOMPARE(visible(w, row("stxOut", i)), i <= 4);
    QCOMPARE(shown(w, "lblOut04"), QStringLiteral("K:"));
    QCOMPARE(shown(w, "stxOut04"), QStringLiteral("40.0"));
    w.setWorkDeltaE(1.25);
    QVERIFY(visible(w, "stxWrkDE"));
    // A difference of 1.25 shows as "1.3".
    QCOMPARE(shown(w, "stxWrkDE"), QStringLiteral("1.3"));
    // Withdrawing the output channels hides the rows at once; the next readout lays them out again.
    w.setAllowOutputChs(false);
    QCOMPARE(w.visibleOutputChannels(), 0);
    QVERIFY(!visible(w, "stxOut01"));
    // Granting the output channels again does not bring the rows back by itself; the readout below
    // lays them out.
    w.setAllowOutputChs(true);
    w.setImagePixel(QPoint(2, 3), kRGB, {0.2, 0.4, 0.6}, C::LabColor{40, 1, 2}, kRGB, C::rgbColor{0.2, 0.4, 0.6},
                    C::LabColor{41, 1, 2}, kCMYK, {0.1, 0.2, 0.3, 0.4}, C::LabColor{42, 1, 2});
    QVERIFY(visible(w, "stxOut04"));
    // Withdrawing original Lab hides its rows and their separator at once, with no new readout.
    w.setAllowOriginalLab(false);
    QVERIFY(!visible(w, "stxOrgL"));
    QVERIFY(!visible(w, "sepOrgLab"));
}

void TestDensitometerWidget::differenceCells()
{
    Qv_Tarvik_DensitometerWidget w;
    // A difference of -1 means none: the reference cell shows "---", whereas the work and output
    // cells below hide themselves together with their captions.
    w.setCustomDeltaE(-1);
    QCOMPARE(shown(w, "stxCmpDE"), QStringLiteral("---"));
    // 2.04 shows as "2.0".
    w.setCustomDeltaE(2.04);
    QCOMPARE(shown(w, "stxCmpDE"), QStringLiteral("2.0"));
    w.setWorkDeltaE(3);
    QVERIFY(!visible(w, "stxWrkDE")); // the work Lab is not allowed here
    w.setAllowWorkLab(true);
    // Once work Lab is allowed, the same difference of 3 does show.
    w.setWorkDeltaE(3);
    QVERIFY(visible(w, "stxWrkDE"));
    w.setWorkDeltaE(-1);
    QCOMPARE(shown(w, "stxWrkDE"), QString());
    QVERIFY(!visible(w, "stxWrkDE"));
    QVERIFY(!visible(w, "lblWrkDE"));
    // Zero is a difference like any other and shows as "0.0"; only -1 hides the cell.
    w.setOutputDeltaE(0.0);
    QVERIFY(visible(w, "stxOutDE"));
    QCOMPARE(shown(w, "stxOutDE"), QStringLiteral("0.0"));
    w.setOutputDeltaE(-1);
    QVERIFY(!visible(w, "lblOutDE"));
}

void TestDensitometerWidget::typedReference_data()
{
    QTest::addColumn<QString>("locale"); // the user's
    // The text of the L*, a* and b* boxes, in that order.
    QTest::addColumn<QStringList>("texts");
    // What the last customLabEdited signal must carry: the three numbers when every box parses,
    // and none otherwise.
    QTest::addColumn<QVector<double>>("emitted");
    QTest::addColumn<QString>("problem"); // the boxes the panel says hold no number
    // No reference is the reading without Lab: L* -1 alone is a colour.
    const QVector<double> none{C::noLab.L, C::noLab.a, C::noLab.b};
    QTest::newRow("one box") << "C" << QStringList{"50", "", ""} << none << "";
    // A box holding text that is no number means no reference, and that box is named. An empty
    // box, as in "one box", is no problem.
    QTest::newRow("not a number") << "C" << QStringList{"50", "10", "x"} << none << "b*";
    // Under English a comma decimal is refused; under German both its comma and a point are taken.
    QTest::newRow("comma decimal, English") << "en" << QStringList{"50,5", "10", "1"} << none << "L*";
    QTest::newRow("comma decimal, German") << "de" << QStringList{"50,5", "-0,25", "1"}
                                           << QVector<double>{50.5, -0.25, 1} << "";
    QTest::newRow("point decimal, German") << "de" << QStringList{"50.5", "-0.25", "1"}
                                           << QVector<double>{50.5, -0.25, 1} << "";
    // German reads the point in "1.000,5" as a group separator, which the boxes refuse, so L* is
    // named.
    QTest::newRow("group separator, German") << "de" << QStringList{"1.000,5", "0", "0"} << none << "L*";
    // Blanks around a number are trimmed before it is parsed.
    QTest::newRow("blanks around, German") << "de" << QStringList{" 50,5", "10 ", "1"}
                                           << QVector<double>{50.5, 10, 1} << "";
    QTest::newRow("two not numbers") << "C" << QStringList{"abc", "10", "--1"} << none << "L* b*";
    // "inf" is refused like text and named.
    QTest::newRow("infinite") << "C" << QStringList{"50", "inf", "0"} << none << "a*";
    QTest::newRow("below L* 0") << "C" << QStringList{"-1", "0", "0"} << QVector<double>{-1, 0, 0} << "";
    QTest::newRow("three numbers") << "C" << QStringList{"50", "10", "-20"} << QVector<double>{50, 10, -20} << "";
    // Exponent notation is accepted: "1e1" gives 10.
    QTest::newRow("decimals") << "C" << QStringList{"50.5", "-0.25", "1e1"} << QVector<double>{50.5, -0.25, 10}
                              << "";
}

void TestDensitometerWidget::typedReference()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, texts);
    QFETCH(QVector<double>, emitted);
    QFETCH(QString, problem);
    // The row's locale stands as the user's until the test returns, so every box is parsed under
    // it.
    const UserLocale user(locale);
    Qv_Tarvik_DensitometerWidget w;
    w.setVisibleCustomColumn(true);
    QSignalSpy spy(&w, &Qv_Tarvik_DensitometerWidget::customLabEdited);
    const char* edits[3] = {"ledCmpL", "ledCmpA", "ledCmpB"};
    // The first two boxes are filled with setText, which the panel must not report as an edit.
    for (int i = 0; i < 2; ++i)
        w.findChild<QLineEdit*>(edits[i])->setText(texts[i]);
    QVERIFY(spy.isEmpty()); // only the user's edits count
    QLineEdit* last = w.findChild<QLineEdit*>(edits[2]);
    // An empty third box still needs a keystroke to count as the user's edit; a space followed by
    // Backspace leaves it empty.
    if (texts[2].isEmpty()) {
        QTest::keyClick(last, Qt::Key_Space);
        QTest::keyClick(last, Qt::Key_Backspace);
    } else {
        QTest::keyClicks(last, texts[2]);
    }
    QVERIFY(!spy.isEmpty());
    const QList<QVariant> args = spy.last();
    QCOMPARE(QVector<double>({args[0].toDouble(), args[1].toDouble(), args[2].toDouble()}), emitted);
    double L = 0, b = 0;
    // getCustomLab accepts null for a component the caller does not want, and returns whether the
    // reference holds a Lab by C::hasLab's rule.
    QCOMPARE(w.getCustomLab(&L, nullptr, &b), C::hasLab(C::LabColor{emitted[0], emitted[1], emitted[2]}));
    // Each box that holds what is no number is named with what it holds; a box not yet filled
    // is no fault.
    const QString said = w.customLabProblem();
    QCOMPARE(visible(w, "stxCmpProblem"), !problem.isEmpty());
    const char* components[3] = {"L*", "a*", "b*"};
    for (int i = 0; i < 3; ++i) {
        // problem lists component names separated by spaces. Each listed one must appear in the
        // message as its name, a colon and the trimmed box text in quotes, for example L*: "abc",
        // and no unlisted box may appear that way.
        const bool named = problem.split(QLatin1Char(' ')).contains(QLatin1String(components[i]));
        QVERIFY2(said.contains(QStringLiteral("%1: \"%2\"").arg(QLatin1String(components[i]), texts[i].trimmed())) ==
                     named,
                 qPrintable(said));
    }
}

namespace {
// Pair 25 of the CIEDE2000 test data of Sharma, Wu and Dalal (2005): the published difference.
const C::LabColor kSharma1{60.2574, -34.0099, 36.2677};
// kSharma2 serves as the measured colour and kSharma1 as the typed reference.
const C::LabColor kSharma2{60.4626, -34.1751, 39.4387};
// The panel shows this difference as "1.3"; the model's value must lie within 1e-3 of it.
constexpr double kSharmaDeltaE = 1.2644;
} // namespace

void TestDensitometerWidget::typedReferenceDeltaE_data()
{
    QTest::addColumn<QString>("locale"); // the user's
    QTest::addColumn<QStringList>("texts");
    // Whether the typed reference is accepted: German takes comma and point, English only point,
    // and a word in any box is refused.
    QTest::addColumn<bool>("taken");
    const QStringList point{"60.2574", "-34.0099", "36.2677"};
    const QStringList comma{"60,2574", "-34,0099", "36,2677"};
    QTest::newRow("German, comma") << "de" << comma << true;
    QTest::newRow("German, point") << "de" << point << true;
    QTest::newRow("English, point") << "en" << point << true;
    QTest::newRow("English, comma") << "en" << comma << false;
    QTest::newRow("German, text") << "de" << QStringList{"60,2574", "zehn", "36,2677"} << false;
    QTest::newRow("English, text") << "en" << QStringList{"60.2574", "-34.0099", "n/a"} << false;
}

// The reference typed into a fixed point's panel, through the readout model, against the
// colour measured: the difference the panel shows is the published one, or no difference and
// the reason; once the box is mended the difference follows.
void TestDensitometerWidget::typedReferenceDeltaE()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, texts);
    QFETCH(bool, taken);
    const UserLocale user(locale);
    Qv_Tarvik_Densitometer model;
    Qv_Tarvik_DensitometerWidget w;
    w.setVisibleCustomColumn(true);
    // The panel reports typed references to the model, and the model's difference comes back to
    // the panel's cell. The spy listens on the model's side.
    connect(&w, &Qv_Tarvik_DensitometerWidget::customLabEdited, &model, &Qv_Tarvik_Densitometer::setCustomLab);
    connect(&model, &Qv_Tarvik_Densitometer::customDeltaE, &w, &Qv_Tarvik_DensitometerWidget::setCustomDeltaE);
    QSignalSpy differences(&model, &Qv_Tarvik_Densitometer::customDeltaE);
    // A CIELab pixel, as the model takes one: L* over 1, a* and b* offset by 128 over 255.
    model.setImagePixel(QPoint(0, 0), kLab,
                        {kSharma2.L / 100.0, (kSharma2.a + 128.0) / 255.0, (kSharma2.b + 128.0) / 255.0},
                        {1.0, 1.0, 1.0});
    const char* edits[3] = {"ledCmpL", "ledCmpA", "ledCmpB"};
    // keyClicks types one character at a time, so signals fire for every partial text. Only the
    // last difference, sent after all three boxes are full, is checked.
    for (int i = 0; i < 3; ++i)
        QTest::keyClicks(w.findChild<QLineEdit*>(edits[i]), texts[i]);
    QVERIFY(!differences.isEmpty());
    const double dE = differences.last().at(0).toDouble();
    if (taken) {
        // 1.2644 shows with one decimal as "1.3".
        QVERIFY2(std::abs(dE - kSharmaDeltaE) < 1e-3, qPrintable(QString::number(dE)));
        QCOMPARE(shown(w, "stxCmpDE"), QStringLiteral("1.3"));
        QVERIFY(w.customLabProblem().isEmpty());
        return;
    }
    // -1 is the model's answer when there is no reference, and the panel shows it as "---".
    QCOMPARE(dE, -1.0);
    QCOMPARE(shown(w, "stxCmpDE"), QStringLiteral("---"));
    QVERIFY(visible(w, "stxCmpProblem"));
    // The example the reason gives is written as the user's language writes numbers, and
    // mended as it says, every box is taken.
    const QString example = QLocale().toString(74.8, 'f', 1);
    QVERIFY2(w.customLabProblem().contains(example), qPrintable(w.customLabProblem()));
    const double reference[3] = {kSharma1.L, kSharma1.a, kSharma1.b};
    // Each box is cleared and retyped with the reference at four decimals in the locale's
    // notation, so every keystroke goes through the same parsing as the user's.
    for (int i = 0; i < 3; ++i) {
        QLineEdit* edit = w.findChild<QLineEdit*>(edits[i]);
        edit->clear();
        QTest::keyClicks(edit, QLocale().toString(reference[i], 'f', 4));
    }
    QVERIFY(w.customLabProblem().isEmpty());
    QVERIFY(!visible(w, "stxCmpProblem"));
    QVERIFY2(std::abs(differences.last().at(0).toDouble() - kSharmaDeltaE) < 1e-3,
             qPrintable(QString::number(differences.last().at(0).toDouble())));
    QCOMPARE(shown(w, "stxCmpDE"), QStringLiteral("1.3"));
}

QTEST_MAIN(TestDensitometerWidget)
#include "tst_densitometerwidget.moc"
