#include "../FreshHome.h"
#include "../dialogs/ProfileFixtures.h"

#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/dialogs/Qv_Tarvik_OutputProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_ProfilePrivateDataDialog.h"
#include "app/dialogs/Qv_Tarvik_ScreenFit.h"
#include "colour/profiles/platform/Qv_ColorPlatformIF.h"
#include "colour/profiles/platform/Qv_ColorProfile_Linux.h"
#include "tests/support/WorkDeadline.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QMap>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The collection window and the output dialog on their screen: they open within its available
// area, keep the progress bar and their buttons in view, and name the display's profile.

static FreshHome freshHome;

using P = Qv_Tarvik_ImageParameter;

namespace {
// One display, the primary screen, with a profile only when the test assigns one.
class OneDisplay : public Qv_ColorPlatformIF
{
public:
    OneDisplay() { Qv_ColorProfile_Linux::setPlatform(this); }
    ~OneDisplay() override { Qv_ColorProfile_Linux::setPlatform(nullptr); }
    QString profileFolder(Qv_ColorProfileIF::eProfileDomain) const override { return {}; }
    bool displayAt(const QPoint& globalPos, std::uint32_t* displayId) const override
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen || !screen->geometry().contains(globalPos))
            return false;
        *displayId = 0;
        return true;
    }
    QString displayProfilePath(std::uint32_t) const override { return assigned; }
    QString assigned;
};

bool inside(const QWidget* ancestor, const QWidget* w)
{
    return QRect(QPoint(0, 0), ancestor->size()).contains(QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size()));
}

bool scrolls(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QScrollArea*>(p))
            return true;
    return false;
}
} // namespace

class TestWindowScreen : public QObject
{
    Q_OBJECT

private slots:
    void fittedGeometry_data();
    void fittedGeometry();
    void collectionWindowFits();
    void dialogsFit_data();
    void dialogsFit();
    void monitorLabel();
};

void TestWindowScreen::fittedGeometry_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QRect>("expected");
    const QRect laptop(0, 0, 1366, 768);
    const QRect withPanel(0, 27, 1366, 741); // a top panel takes 27 rows
    // The collection window's wish, placed as the first new window is.
    QTest::newRow("collection, 1366x768") << laptop << QSize(1007, 827) << QPoint(70, 70)
                                          << QRect(70, 30, 1007, 734);
    QTest::newRow("collection, below a panel") << withPanel << QSize(1007, 827) << QPoint(70, 70)
                                               << QRect(70, 57, 1007, 707);
    QTest::newRow("output dialog, 761 tall") << laptop << QSize(560, 761) << QPoint(400, 0)
                                             << QRect(400, 30, 560, 734);
    QTest::newRow("fits as it is") << QRect(0, 0, 1920, 1200) << QSize(1007, 827) << QPoint(70, 70)
                                   << QRect(70, 70, 1007, 827);
    QTest::newRow("pushed back from the right") << laptop << QSize(800, 400) << QPoint(1000, 100)
                                                << QRect(562, 100, 800, 400);
    QTest::newRow("second screen") << QRect(1366, 0, 1280, 1024) << QSize(1007, 827) << QPoint(1300, 500)
                                   << QRect(1370, 193, 1007, 827);
}

void TestWindowScreen::fittedGeometry()
{
    QFETCH(QRect, available);
    QFETCH(QSize, wanted);
    QFETCH(QPoint, topLeft);
    QFETCH(QRect, expected);
    const QMargins frame(4, 30, 4, 4);
    const QRect got = ::fittedGeometry(available, wanted, topLeft, frame);
    QCOMPARE(got, expected);
    QVERIFY(available.contains(got.marginsAdded(frame)));
}

void TestWindowScreen::collectionWindowFits()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const QRect available = screen->availableGeometry();
    Qv_Tarvik_CollectionWindow window;
    fitToScreen(&window, window.size(), QPoint(70, 70));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, workdeadline::windowMs()));
    const QRect framed = window.geometry().marginsAdded(windowFrameMargins(&window));
    const QString where = QStringLiteral("window %1x%2 at %3,%4 on a %5x%6 screen")
                              .arg(window.width()).arg(window.height()).arg(window.x()).arg(window.y())
                              .arg(available.width()).arg(available.height());
    // Its minimum keeps every button's text whole, which is wider than the smallest test screen
    // (800 pixels): there it opens at that minimum from the screen's left edge, and within the
    // screen's height; on a screen with room for it, wholly within the screen.
    const int minimumWidth = window.minimumSizeHint().width();
    QVERIFY2(minimumWidth <= 1366 - 20, qPrintable(where));
    if (minimumWidth + framed.width() - window.width() <= available.width()) {
        QVERIFY2(available.contains(framed), qPrintable(where));
    } else {
        QVERIFY2(window.width() == minimumWidth && framed.left() >= available.left() &&
                     framed.left() < available.left() + 20 && framed.top() >= available.top() &&
                     framed.bottom() <= available.bottom(),
                 qPrintable(where));
    }

    // The progress bar and its Cancel button lie below the scrolling column, always in view.
    auto* progress = window.findChild<QProgressBar*>(QStringLiteral("prbProgress"));
    auto* cancel = window.findChild<QWidget*>(QStringLiteral("pbnCancel"));
    QVERIFY(progress && cancel);
    QVERIFY(!scrolls(progress));
    QVERIFY(!scrolls(cancel));
    QVERIFY(progress->isVisible());
    QVERIFY(inside(&window, progress));
    QVERIFY(inside(&window, cancel));
    // The column scrolls inside the window.
    QVERIFY(scrolls(window.findChild<QWidget*>(QStringLiteral("grpMonitorProfile"))));
}

void TestWindowScreen::dialogsFit_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("output, all spot rows (761 px of content)") << "output" << true;
    QTest::newRow("profile private data (950 x 750 as designed)") << "private" << false;
}

// The offscreen screen (800 x 600) is smaller than a 1366 x 768 laptop's.
void TestWindowScreen::dialogsFit()
{
    QFETCH(QString, dialog);
    QFETCH(bool, scrolls);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    bool only = false;
    std::unique_ptr<QDialog> d;
    if (dialog == QLatin1String("output"))
        d = std::make_unique<Qv_Tarvik_OutputProfileDialog>(only, 6, Qv_ColorProfileIF::cs6CLR, 4,
                                                            std::vector<bool>(16, true), P::outputTypeCMYKandSpots,
                                                            QString(), Qv_ColorWorldIF::perceptual, QString(),
                                                            QStringList(), std::vector<double>());
    else
        d = std::make_unique<Qv_Tarvik_ProfilePrivateDataDialog>(
            QStringLiteral("p"), QByteArray("Quorvel\0Exif\0<x/>\0wofl\0<y/>", 27));
    const QSize before = d->size();
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get(), workdeadline::windowMs()));
    QCOMPARE(d->size(), before); // showing does not grow it again
    const QSize framed = QRect(QPoint(0, 0), d->size()).marginsAdded(windowFrameMargins(d.get())).size();
    QVERIFY2(framed.width() <= available.width() && framed.height() <= available.height(),
             qPrintable(QStringLiteral("%1x%2 on a %3x%4 screen")
                            .arg(d->width()).arg(d->height()).arg(available.width()).arg(available.height())));
    auto* buttons = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    QVERIFY(inside(d.get(), buttons));
    QVERIFY(!::scrolls(buttons));
    if (scrolls) {
        // So small a screen that the content scrolls; OK and Cancel stay in view below it.
        QVERIFY(::scrolls(d->findChild<QWidget*>(QStringLiteral("grpProfileType"))));
        QVERIFY(d->minimumSizeHint().height() <= 768 - 34);
    }
}

// Without a display profile the monitor is taken as sRGB and the label says so; a profile
// assigned later is named at the window's next change.
void TestWindowScreen::monitorLabel()
{
    OneDisplay display;
    Qv_Tarvik_CollectionWindow window;
    auto* label = window.findChild<Qv_Tarvik_ElidedLabel*>(QStringLiteral("lblMonitorProfile"));
    QVERIFY(label);
    QCOMPARE(label->fullText(), QStringLiteral("sRGB (no display profile assigned)"));

    QTemporaryDir dir;
    display.assigned = dir.filePath(QStringLiteral("display.icc"));
    QVERIFY(fixtures::writeRGB(display.assigned, QStringLiteral("Calibrated Display"), cmsSigDisplayClass));
    window.findChild<QCheckBox*>(QStringLiteral("chbUseWorkProfile"))->click();
    QCOMPARE(label->fullText(), QStringLiteral("Calibrated Display"));

    QVERIFY(QFile::resize(display.assigned, 10));
    window.findChild<QCheckBox*>(QStringLiteral("chbUseWorkProfile"))->click();
    QCOMPARE(label->fullText(), QStringLiteral("sRGB (display profile not readable)"));
}

QTEST_MAIN(TestWindowScreen)
#include "tst_windowscreen.moc"
