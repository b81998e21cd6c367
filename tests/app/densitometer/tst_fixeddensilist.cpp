/*
 * Exercises the fixed-point densitometer list through its catch slots, as a caller would drive it.
 * Panels are added and removed by index, each inside a group box in a scrolled layout that ends in
 * a spacer. Selecting a panel flattens its box and scrolls the list in proportion to the index.
 * Each pixel readout and each removal rewrites a spectra file: seven fixed header lines, a count
 * line, then one row per spectral panel that has a spectrum. Lab values a panel's user types are
 * relayed with that panel's index.
 */
#include "../FreshHome.h"
#include "app/densitometer/Qv_Tarvik_DensitometerWidget.h"
#include "app/densitometer/Qv_Tarvik_FixedDensiListWidget.h"
#include "colour/maths/FourCC.h"
#include "tests/support/WorkDeadline.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

static FreshHome freshHome;

using C = Qv_ColorimetryIF;

namespace {

constexpr int kRGB = int(fourcc("RGB "));
constexpr int kNAME = int(fourcc("NAME"));
constexpr int kLab = int(fourcc("Lab "));
const C::LabColor kNoLab = C::noLab;
const C::rgbColor kNoRGB{-1, -1, -1};

// Feeds one readout to panel index, always at point (1, 1), filling every colour argument after
// the values with the no-colour constants above.
void pixel(Qv_Tarvik_FixedDensiListWidget& w, int index, int space, const QVector<double>& values)
{
    w.catchItemPixel(index, QPoint(1, 1), space, values, kNoLab, kRGB, kNoRGB, kNoLab, kRGB, {}, kNoLab);
}

QByteArray spectraFile()
{
    // A file that cannot be opened reads as an empty array, so a comparison also fails when the
    // file is missing.
    QFile f(Qv_Tarvik_FixedDensiListWidget::spectraFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The seven lines before the count line; 360 to 740 in steps of 10 gives the 39 values each row
// carries.
const QByteArray kHeader = "100;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;\n"
                           "REF;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;\n"
                           "360;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;\n"
                           "740;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;\n"
                           "10;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;\n"
                           "39;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;\n"
                           "1;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;\n";

// The selected panel is the one whose enclosing group box is flat; the tests read selection only
// this way.
bool flat(Qv_Tarvik_FixedDensiListWidget& w, int k)
{
    return qobject_cast<QGroupBox*>(w.itemWidgets()[k]->parentWidget())->isFlat();
}

} // namespace

class TestFixedDensiList : public QObject
{
    Q_OBJECT

private slots:
    void addAndRemovePanels();
    void selectionAndScrolling();
    void spectraFileCountsItsRows_data();
    void spectraFileCountsItsRows();
    void spectraFileOfSpectralPanels();
    void spectraFileFollowsRemovals();
    void referenceLabRelay();
};

void TestFixedDensiList::addAndRemovePanels()
{
    Qv_Tarvik_FixedDensiListWidget w;
    w.catchItemAdded(kRGB, 3);
    w.catchItemAdded(int(fourcc("CMYK")), 4);
    QCOMPARE(w.itemWidgets().size(), 2);
    Qv_Tarvik_DensitometerWidget* second = w.itemWidgets()[1];
    QCOMPARE(second->visibleOriginalChannels(), 4);
    QCOMPARE(second->originalColorSpace(), int(fourcc("CMYK")));
    QVERIFY(!second->findChild<QLineEdit*>("ledCmpL")->isHidden());
    auto* vly = w.findChild<QWidget*>("scrollAreaWidgetContents")->layout();
    // Two panel boxes plus the trailing spacer.
    QCOMPARE(vly->count(), 3);
    QCOMPARE(vly->itemAt(1)->widget(), second->parentWidget());
    QVERIFY(vly->itemAt(2)->spacerItem());
    // An index equal to the count changes nothing; the spacer stays last.
    w.catchItemRemoved(2);
    QCOMPARE(vly->count(), 3);
    // Guarded pointer, so the test can see that removal deletes the panel's box and not just hides
    // it.
    QPointer<QWidget> box = w.itemWidgets()[0]->parentWidget();
    w.catchItemRemoved(0);
    QVERIFY(box.isNull());
    QCOMPARE(w.itemWidgets().size(), 1);
    QCOMPARE(w.itemWidgets()[0], second);
    QCOMPARE(vly->count(), 2);
    QVERIFY(vly->itemAt(1)->spacerItem());
    // Delta E slots reach their panel only.
    w.catchItemCustomDeltaE(0, 1.5);
    w.catchItemCustomDeltaE(3, 9.5);
    QCOMPARE(second->findChild<QLabel*>("stxCmpDE")->text(), QStringLiteral("1.5"));
}

void TestFixedDensiList::selectionAndScrolling()
{
    Qv_Tarvik_FixedDensiListWidget w;
    // Small enough that three panels overflow and the bar gets a range.
    w.resize(400, 150);
    w.show();
    // Scroll values depend on real geometry, which exists only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&w, workdeadline::windowMs()));
    w.catchItemAdded(kRGB, 3);
    w.catchSelectItem(0);
    QVERIFY(flat(w, 0));
    QCOMPARE(w.scrollArea()->verticalScrollBar()->value(), 0);
    w.catchItemAdded(kRGB, 3);
    w.catchItemAdded(kRGB, 3);
    QScrollBar* bar = w.scrollArea()->verticalScrollBar();
    TARVIK_TRY_VERIFY(bar->maximum() > 0, bar->maximum());
    // The last added panel is scrolled into view once it is laid out.
    TARVIK_TRY_COMPARE(bar->value(), bar->maximum());
    w.catchSelectItem(0);
    QCOMPARE(bar->value(), 0);
    w.catchSelectItem(2);
    QVERIFY(flat(w, 2) && !flat(w, 0) && !flat(w, 1));
    QCOMPARE(bar->value(), bar->maximum());
    w.catchSelectItem(1);
    // The bar goes to index / (count − 1) of its range: panel 1 of 3 gives 1/2 of the maximum.
    QCOMPARE(bar->value(), qRound(0.5 * bar->maximum()));
    // Deselecting all flattens no box and leaves the scroll position where panel 1 put it.
    w.catchSelectItem(-1);
    QVERIFY(!flat(w, 0) && !flat(w, 1) && !flat(w, 2));
    QCOMPARE(bar->value(), qRound(0.5 * bar->maximum()));

    // Once the user moves the list, a later change of its range leaves the position alone.
    w.catchItemAdded(kRGB, 3);
    TARVIK_TRY_COMPARE(bar->value(), bar->maximum());
    // A user action on the bar, not a selection, is what stops later range changes from moving it.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    const int range = bar->maximum();
    w.resize(400, 120);
    TARVIK_TRY_VERIFY(bar->maximum() > range, bar->maximum());
    QCOMPARE(bar->value(), 0);
}

void TestFixedDensiList::spectraFileCountsItsRows_data()
{
    QTest::addColumn<int>("space");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("rows");
    const struct {
        const char* name;
        int space;
        bool spectral;
    } images[] = {{"spectral", kNAME, true}, {"Lab", kLab, false}, {"RGB", kRGB, false}};
    for (const auto& image : images)
        for (int points : {0, 1, 3})
            QTest::addRow("%s image, %d points", image.name, points)
                << image.space << points << (image.spectral ? points : 0);
}

// The count line says how many spectra follow: a reader takes that many rows.
void TestFixedDensiList::spectraFileCountsItsRows()
{
    QFETCH(int, space);
    QFETCH(int, points);
    QFETCH(int, rows);
    // Removed first, so the file compared comes from this row's readouts and not a leftover from
    // an earlier row.
    QFile::remove(Qv_Tarvik_FixedDensiListWidget::spectraFilePath());
    Qv_Tarvik_FixedDensiListWidget w;
    // The spectral space has 31 bands, 400 to 700 nm in steps of 10.
    const int channels = space == kNAME ? 31 : 3;
    for (int i = 0; i < points; ++i)
        w.catchItemAdded(space, channels);
    for (int i = 0; i < points; ++i)
        pixel(w, i, space, QVector<double>(channels, 0.5));
    // An index out of range still rewrites the file, also without points.
    pixel(w, 7, space, QVector<double>(channels, 0.5));
    QByteArray row;
    for (int i = 0; i < 39; ++i)
        row += " 50.000000;";
    QByteArray expected = kHeader + QByteArray::number(rows) + ";;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;\n";
    for (int i = 0; i < rows; ++i)
        expected += row + "\n";
    QCOMPARE(spectraFile(), expected);
}

void TestFixedDensiList::spectraFileOfSpectralPanels()
{
    Qv_Tarvik_FixedDensiListWidget w;
    w.catchItemAdded(kNAME, 31);
    w.catchItemAdded(kNAME, 31);
    w.catchItemAdded(kNAME, 31);
    QVector<double> ramp(31);
    for (int i = 0; i < 31; ++i)
        ramp[i] = i / 100.0;
    pixel(w, 0, kNAME, QVector<double>(31, 0.5));
    pixel(w, 2, kNAME, ramp);
    QByteArray half;
    for (int i = 0; i < 39; ++i)
        half += " 50.000000;";
    QByteArray rising;
    for (int lambda = 360; lambda <= 740; lambda += 10) {
        // Wavelengths below 400 repeat band 0, those above 700 repeat band 30, and between them
        // band (λ − 400) / 10; 450 nm gives band 5, printed 5.000000.
        const int k = lambda <= 400 ? 0 : lambda >= 700 ? 30 : (lambda - 400) / 10;
        rising += QString::asprintf("%10.6f;", double(k)).toLatin1();
    }
    // The middle point has no spectrum yet: two rows, and the count says two.
    QCOMPARE(spectraFile(), kHeader + "2;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;\n" + half + "\n" + rising + "\n");
    // Five copies of band 0 for 360 to 400 nm, then 410 nm gives band 1.
    QVERIFY(rising.startsWith("  0.000000;  0.000000;  0.000000;  0.000000;  0.000000;  1.000000;"));
    QVERIFY(rising.endsWith(" 30.000000; 30.000000; 30.000000; 30.000000; 30.000000;"));
    // A shorter spectrum repeats its last sample.
    pixel(w, 1, kNAME, QVector<double>{0.25, 0.75});
    const QList<QByteArray> lines = spectraFile().split('\n');
    // Seven header lines and the count line, three rows, and an empty piece after the final
    // newline.
    QCOMPARE(lines.size(), 8 + 3 + 1);
    QCOMPARE(lines[7], QByteArray("3;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;"));
    QVERIFY(lines[9].startsWith(" 25.000000; 25.000000; 25.000000; 25.000000; 25.000000; 75.000000;"));
}

// Points that go leave the file at once, not at the next readout: the count and the rows are
// those of the points left, down to none.
void TestFixedDensiList::spectraFileFollowsRemovals()
{
    QFile::remove(Qv_Tarvik_FixedDensiListWidget::spectraFilePath());
    Qv_Tarvik_FixedDensiListWidget w;
    for (int i = 0; i < 3; ++i)
        w.catchItemAdded(kNAME, 31);
    // Point i reads (i + 1) × 10 % in every band, so each row tells its point.
    const auto rowOf = [](int point) {
        QByteArray row;
        for (int i = 0; i < 39; ++i)
            row += QString::asprintf("%10.6f;", (point + 1) * 10.0).toLatin1();
        return row + "\n";
    };
    const auto fileOf = [&](const QVector<int>& points) {
        QByteArray text = kHeader + QByteArray::number(points.size()) + ";;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;\n";
        for (int p : points)
            text += rowOf(p);
        return text;
    };
    for (int i = 0; i < 3; ++i)
        pixel(w, i, kNAME, QVector<double>(31, (i + 1) / 10.0));
    QCOMPARE(spectraFile(), fileOf({0, 1, 2}));

    // Removing the middle point drops its row and keeps the others in order.
    w.catchItemRemoved(1);
    QCOMPARE(spectraFile(), fileOf({0, 2}));
    w.catchItemRemoved(0);
    QCOMPARE(spectraFile(), fileOf({2}));
    // An index that names no point removes nothing and leaves the file as it is.
    QVERIFY(QFile::remove(Qv_Tarvik_FixedDensiListWidget::spectraFilePath()));
    // Only index 0 is left, so index 1 is out of range.
    w.catchItemRemoved(1);
    QVERIFY(!QFile::exists(Qv_Tarvik_FixedDensiListWidget::spectraFilePath()));
    w.catchItemRemoved(0);
    // Removing the last point still writes the header and a count of 0.
    QCOMPARE(spectraFile(), fileOf({}));
    QCOMPARE(w.itemWidgets().size(), 0);
}

void TestFixedDensiList::referenceLabRelay()
{
    Qv_Tarvik_FixedDensiListWidget w;
    w.catchItemAdded(kRGB, 3);
    w.catchItemAdded(kRGB, 3);
    QSignalSpy spy(&w, &Qv_Tarvik_FixedDensiListWidget::itemCustomLabEdited);
    Qv_Tarvik_DensitometerWidget* panel = w.itemWidgets()[1];
    panel->findChild<QLineEdit*>("ledCmpL")->setText(QStringLiteral("50"));
    panel->findChild<QLineEdit*>("ledCmpA")->setText(QStringLiteral("10"));
    // Typing emits edits key by key; the last one, after "2", carries the full −2.
    QTest::keyClicks(panel->findChild<QLineEdit*>("ledCmpB"), QStringLiteral("-2"));
    QVERIFY(!spy.isEmpty());
    // The relay prefixes the panel's index in the list to the three Lab values.
    QCOMPARE(spy.last(), QList<QVariant>({1, 50.0, 10.0, -2.0}));
    // A sender that is not one of the panels is ignored.
    Qv_Tarvik_DensitometerWidget stranger;
    connect(&stranger, &Qv_Tarvik_DensitometerWidget::customLabEdited, &w,
            &Qv_Tarvik_FixedDensiListWidget::catchCustomLabEdited);
    const int before = spy.size();
    emit stranger.customLabEdited(1, 2, 3);
    QCOMPARE(spy.size(), before);
}

QTEST_MAIN(TestFixedDensiList)
#include "tst_fixeddensilist.moc"
