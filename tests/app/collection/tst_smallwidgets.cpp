#include "app/collection/Qv_Tarvik_CurveEditor.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "tests/support/WorkDeadline.h"

#include <QFontMetrics>
#include <QImage>
#include <QVBoxLayout>
#include <QtTest>

#include <vector>

namespace {
// The widget drawn on white: its curve pixels are the ones that are not white.
QImage drawn(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    w.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

int inkInColumn(const QImage& image, int x)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        n += image.pixel(x, y) != qRgb(255, 255, 255);
    return n;
}

bool inkAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y) != qRgb(255, 255, 255);
}

const QString longPath = QStringLiteral("/home/someone/Pictures/Scans/2026/December/a-rather-long-file-name.tif");
} // namespace

class TestSmallWidgets : public QObject
{
    Q_OBJECT

private slots:
    void elidedLabelFitsAndElides_data();
    void elidedLabelFitsAndElides();
    void elidedLabelModeChangeAndLayout();
    void curveEditorIgnoresOtherChannels();
    void curveEditorRangeAndCopies();
    void curveEditorDrawsSegments();
    void curveEditorClipsAndSkips();
};

void TestSmallWidgets::elidedLabelFitsAndElides_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("narrow");
    QTest::addColumn<bool>("whole");
    QTest::newRow("empty") << QString() << int(Qt::ElideRight) << true << true;
    QTest::newRow("fits") << QStringLiteral("abc") << int(Qt::ElideRight) << false << true;
    QTest::newRow("middle narrowed") << longPath << int(Qt::ElideMiddle) << true << false;
    QTest::newRow("right narrowed") << longPath << int(Qt::ElideRight) << true << false;
    QTest::newRow("middle wide") << longPath << int(Qt::ElideMiddle) << false << true;
    // Descriptions and names from files that look like markup show as written.
    QTest::newRow("image markup") << QStringLiteral("<img src=x width=9000>") << int(Qt::ElideRight) << false << true;
    QTest::newRow("table markup") << QStringLiteral("<table><tr><td>A</td></tr></table>") << int(Qt::ElideRight)
                                  << false << true;
}

void TestSmallWidgets::elidedLabelFitsAndElides()
{
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(bool, narrow);
    QFETCH(bool, whole);
    Qv_Tarvik_ElidedLabel label;
    const int wide = QFontMetrics(label.font()).horizontalAdvance(longPath) + 40;
    label.resize(wide, 20);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label, workdeadline::windowMs()));
    label.setElideMode(Qt::TextElideMode(mode));
    label.setText(text);
    if (narrow)
        label.resize(120, 20);
    QCOMPARE(label.fullText(), text);
    QCOMPARE(label.textFormat(), Qt::PlainText);
    // Drawn as text: no picture or table widens it beyond the text's own width.
    QVERIFY2(label.sizeHint().width() <= wide, qPrintable(QString::number(label.sizeHint().width())));
    if (whole) {
        QCOMPARE(label.text(), text);
        QVERIFY(label.toolTip().isEmpty());
        return;
    }
    const QString shown = label.text();
    QVERIFY(shown.contains(QChar(0x2026)));
    // What the ellipsis hides is read on hover.
    QCOMPARE(label.toolTip(), text);
    QVERIFY(shown.size() < text.size());
    QVERIFY(QFontMetrics(label.font()).horizontalAdvance(shown) <= 120);
    QVERIFY(shown.startsWith(QStringLiteral("/ho")));
    if (mode == Qt::ElideMiddle)
        QVERIFY(shown.endsWith(QStringLiteral(".tif")));
    else
        QVERIFY(shown.endsWith(QChar(0x2026)));
    // Widening brings the whole text back, and the tooltip goes; one set from outside stays.
    label.resize(wide, 20);
    QCOMPARE(label.text(), text);
    QVERIFY(label.toolTip().isEmpty());
    label.resize(120, 20);
    label.setToolTip(QStringLiteral("set from outside"));
    label.resize(wide, 20);
    QCOMPARE(label.toolTip(), QStringLiteral("set from outside"));
}

void TestSmallWidgets::elidedLabelModeChangeAndLayout()
{
    Qv_Tarvik_ElidedLabel label;
    label.resize(120, 20);
    label.setText(longPath);
    QVERIFY(label.text().endsWith(QChar(0x2026)));
    label.setElideMode(Qt::ElideMiddle);
    QVERIFY(label.text().endsWith(QStringLiteral(".tif")));
    QCOMPARE(label.fullText(), longPath);

    // Set before layout: shortened to the width it has then, and again when the layout resizes it.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* inLayout = new Qv_Tarvik_ElidedLabel(&window);
    inLayout->setMinimumWidth(1);
    inLayout->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(inLayout);
    inLayout->setText(longPath);
    const QString before = inLayout->text();
    QCOMPARE(before, QFontMetrics(inLayout->font()).elidedText(longPath, Qt::ElideRight, inLayout->width()));
    window.resize(QFontMetrics(inLayout->font()).horizontalAdvance(longPath) + 80, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, workdeadline::windowMs()));
    TARVIK_TRY_COMPARE(inLayout->text(), longPath);
}

void TestSmallWidgets::curveEditorIgnoresOtherChannels()
{
    Qv_Tarvik_CurveEditor editor;
    const quint16 table[4] = {0, 10, 20, 30};
    editor.setLut(3, table, 4);
    editor.setLut(-1, table, 4);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(editor.lut(c), static_cast<const quint16*>(nullptr));
    editor.setLut(1, table, 4);
    editor.clearLut(-1);
    editor.clearLut(3);
    QVERIFY(editor.lut(1) != nullptr);
    QCOMPARE(editor.lutSize(1), size_t(4));
}

void TestSmallWidgets::curveEditorRangeAndCopies()
{
    Qv_Tarvik_CurveEditor editor;
    std::vector<quint16> table = {5, 700, 300};
    editor.setLut(0, table.data(), table.size());
    QCOMPARE(editor.lutRange(0), size_t(700));
    editor.setLut(2, table.data(), table.size(), 1000);
    QCOMPARE(editor.lutRange(2), size_t(1000));
    // The widget keeps copies: the caller's table may change or go at once.
    table.assign(3, 0);
    table.clear();
    table.shrink_to_fit();
    QCOMPARE(editor.lut(0)[1], quint16(700));
    // A table of zeros given without a range keeps range 0.
    const quint16 zeros[3] = {0, 0, 0};
    editor.setLut(1, zeros, 3);
    QCOMPARE(editor.lutRange(1), size_t(0));
    editor.clearLut(0);
    QCOMPARE(editor.lut(0), static_cast<const quint16*>(nullptr));
    QCOMPARE(editor.lutSize(0), size_t(0));
    QCOMPARE(editor.lutRange(0), size_t(0));
    QVERIFY(editor.lut(2) != nullptr);
    editor.clearLuts();
    QCOMPARE(editor.lut(2), static_cast<const quint16*>(nullptr));
}

void TestSmallWidgets::curveEditorDrawsSegments()
{
    // A 256-entry identity table 129 pixels wide and 65 high: 128 segments from the bottom left
    // to the top right, segment x ending at entry round(255 (x + 1) / 128).
    Qv_Tarvik_CurveEditor editor;
    editor.resize(129, 65);
    std::vector<quint16> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[i] = quint16(i);
    editor.setLut(0, ramp.data(), ramp.size(), 0);
    const QImage image = drawn(editor);
    QVERIFY(inkAt(image, 0, 64));
    QVERIFY(inkAt(image, 128, 0));
    for (int x = 0; x <= 128; ++x)
        QVERIFY2(inkInColumn(image, x) > 0, qPrintable(QString::number(x)));
    // Column 64 lies on segment 63, which ends at entry 128: row 64 - round(128 * 64 / 255) = 32.
    QVERIFY(inkAt(image, 64, 32));
    QVERIFY(!inkAt(image, 64, 10));
    QVERIFY(!inkAt(image, 64, 54));

    // Three tables share the pen; clearing one leaves the others.
    std::vector<quint16> flat(256, 128);
    editor.setLut(1, flat.data(), flat.size(), 255);
    const QImage both = drawn(editor);
    QVERIFY(inkAt(both, 10, 64 - 32));
    editor.clearLut(0);
    const QImage second = drawn(editor);
    QVERIFY(inkAt(second, 10, 32));
    QVERIFY(!inkAt(second, 0, 64));
}

void TestSmallWidgets::curveEditorClipsAndSkips()
{
    Qv_Tarvik_CurveEditor editor;
    editor.resize(50, 41);
    const quint16 zeros[3] = {0, 0, 0};
    editor.setLut(0, zeros, 3);
    const QImage blank = drawn(editor);
    for (int x = 0; x < 50; ++x)
        QCOMPARE(inkInColumn(blank, x), 0);

    // Range 1000 with entries up to 2000: the upper half of the curve lies above the widget.
    std::vector<quint16> ramp(101);
    for (int i = 0; i <= 100; ++i)
        ramp[i] = quint16(i * 20);
    editor.setLut(0, ramp.data(), ramp.size(), 1000);
    const QImage clipped = drawn(editor);
    QVERIFY(inkAt(clipped, 0, 40));
    QVERIFY(inkInColumn(clipped, 10) > 0);
    QCOMPARE(inkInColumn(clipped, 40), 0);
}

QTEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
