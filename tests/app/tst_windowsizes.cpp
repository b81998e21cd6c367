#include "FreshHome.h"
#include "ProgramDialogs.h"

#include "QvFramework/libQvFramework/QvFramework.h"
#include "QvFramework/libQvFramework/QvFrameworkEntry.h"
#include "QvFramework/libQvFramework/QvrSOAPRequest.h"
#include "QvFramework/libQvFramework/UpdateDialog.h"
#include "app/Qv_Tarvik_Application.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/batch/Qv_Tarvik_HotfolderList.h"
#include "app/batch/Qv_Tarvik_HotfolderListWidget.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/collection/Qv_Tarvik_ImageMatcher.h"
#include "app/densitometer/Qv_Tarvik_FixedDensiListWidget.h"
#include "app/gamutview/Qv_Tarvik_ProfileViewWindow.h"
#include "tests/support/WorkDeadline.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

// Every window the program shows, at its minimum size, in the language of the locale the test
// runs under (English, and German in its de_DE twin): no button's text is cut, the collection
// window's colour panel lies inside it, and the minimum fits a 1366 x 768 screen.

// The program writes what the test sets up (its hot folder, its collection with a picture) when
// it changes: every run starts from an empty settings store, or the next run restores the last.
static FreshHome freshHome;

class TestWindowSizes : public QObject
{
    Q_OBJECT

public:
    explicit TestWindowSizes(Qv_Tarvik_Application* application) : app(application) {}

private slots:
    void initTestCase();
    void atTheirMinimum_data();
    void atTheirMinimum();
    void updateReasonsLieInsideTheLabel();

private:
    Qv_Tarvik_Application* app;
    QTemporaryDir dir;
};

namespace {

// The text as drawn: accelerator marks taken out.
QString drawn(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// The buttons of window whose text does not fit them, each with its text and widths.
QStringList cutButtons(QWidget* window)
{
    QStringList cut;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window) || b->text().isEmpty() || b->window() != window)
            continue;
        const int text = b->fontMetrics().horizontalAdvance(drawn(b->text()));
        // A check box or radio button needs its mark beside the text; a push button its margins.
        const int room = qobject_cast<QPushButton*>(b)
                             ? b->width() - b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b)
                             : b->width() - (b->sizeHint().width() - text);
        if (text > room)
            cut << QStringLiteral("%1 \"%2\": text %3 px, room %4 px").arg(b->objectName(), b->text()).arg(text).arg(room);
    }
    return cut;
}

// The widgets of one layout that window shows over each other, and the wrapped labels given
// less height than their lines need.
QStringList overlaps(QWidget* window)
{
    QStringList found;
    for (QLayout* layout : window->findChildren<QLayout*>()) {
        QVector<QWidget*> shown;
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget* w = layout->itemAt(i)->widget())
                if (w->isVisibleTo(window) && w->window() == window)
                    shown << w;
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j)
                if (shown[i]->geometry().intersects(shown[j]->geometry()))
                    found << QStringLiteral("%1 (y %2..%3) and %4 (y %5..%6) overlap")
                                 .arg(shown[i]->objectName())
                                 .arg(shown[i]->geometry().top())
                                 .arg(shown[i]->geometry().bottom())
                                 .arg(shown[j]->objectName())
                                 .arg(shown[j]->geometry().top())
                                 .arg(shown[j]->geometry().bottom());
    }
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisibleTo(window) && label->wordWrap() && label->window() == window && !label->text().isEmpty() &&
            label->height() < label->heightForWidth(label->width()))
            found << QStringLiteral("%1 is %2 px high, its %3 px wide lines need %4 px")
                         .arg(label->objectName())
                         .arg(label->height())
                         .arg(label->width())
                         .arg(label->heightForWidth(label->width()));
    return found;
}

// The image set-up of a spectral image under a light that two files of the illuminants folder
// claim: the dialog says why neither serves, in place of its curve.
std::unique_ptr<QWidget> lightClaimedTwice()
{
    static bool only = false;
    static QByteArray data;
    const QString folder = Qv_Tarvik_ApplicationPaths::illuminantsDirPath();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return nullptr;
    for (const char* name : {"/Twin.txt", "/Twin.TXT"}) {
        QFile file(folder + QLatin1String(name));
        if (!file.open(QIODevice::WriteOnly) || file.write("a light\n") <= 0)
            return nullptr;
    }
    return std::make_unique<Qv_Tarvik_ImageProfileDialog>(
        only, Qv_ColorProfileIF::csNAME, Qv_Tarvik_ImageParameter::imageTypeSpectral, 5000,
        Qv_ColorimetryIF::eObserver(0), QString(), Qv_ColorimetryIF::eIlluminant(0), QStringLiteral("Twin"),
        Qv_ColorWorldIF::relativeColorimetric, data, QString());
}

} // namespace

void TestWindowSizes::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(!app->collections().isEmpty());
    const QString input = dir.filePath(QStringLiteral("Scans"));
    for (const char* sub : {"", "/processed", "/done", "/error"})
        QVERIFY(QDir().mkpath(input + QLatin1String(sub)));
    app->hotFolderList()->append(Qv_Tarvik_ImageParameter(), input, input + "/processed", input + "/done",
                                 input + "/error", QStringLiteral("Scans"));
    // An image tab with a fixed measuring point: its tools join the collection window, and the
    // point's window is one of those shown.
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    QImage image(60, 40, QImage::Format_RGB888);
    image.fill(qRgb(200, 120, 40));
    QVERIFY(image.save(picture));
    Qv_Tarvik_CollectionWindow* window = app->collections().first();
    window->catchImagesDropped({QUrl::fromLocalFile(picture)});
    QCOMPARE(window->tabWidget()->count(), 1);
    Qv_Tarvik_ImageMatcher* tab = window->imageTab(0);
    TARVIK_TRY_VERIFY(!tab->shownImagePath().isEmpty(), "the tab shows no image: " + tab->imagePath());
    tab->addFixedDensiPt(QPointF(0.5, 0.5));
    QVERIFY(tab->fixedDensiListWidget());
}

void TestWindowSizes::atTheirMinimum_data()
{
    QTest::addColumn<QString>("window");
    for (const QString& name : QStringList{"collection", "hot folders", "profiles", "infos"} + programDialogNames())
        QTest::newRow(qPrintable(name)) << name;
    // A long reason (two files claim the light) beside the spectrum's box of fixed height.
    QTest::newRow("image profile, a light two files claim") << "light claimed twice";
}

void TestWindowSizes::atTheirMinimum()
{
    QFETCH(QString, window);
    std::unique_ptr<QWidget> own;
    QWidget* w = nullptr;
    if (window == QLatin1String("collection"))
        w = app->collections().first();
    else if (window == QLatin1String("hot folders"))
        w = app->hotFolderListWidget();
    else if (window == QLatin1String("profiles"))
        w = app->profileView();
    else if (window == QLatin1String("infos"))
        w = app->collections().first()->imageTab(0)->fixedDensiListWidget();
    else if (window == QLatin1String("light claimed twice"))
        own = lightClaimedTwice();
    else
        own = makeProgramDialog(window);
    if (own)
        w = own.get();
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w, workdeadline::windowMs()));
    // What the user can make it: the window's own minimum, else its layout's.
    const QSize minimum = w->minimumSize().isEmpty() ? w->minimumSizeHint() : w->minimumSize();
    // Room for a title bar and borders on a 1366 x 768 screen.
    QVERIFY2(minimum.width() <= 1366 - 20 && minimum.height() <= 768 - 60,
             qPrintable(QStringLiteral("minimum %1 x %2").arg(minimum.width()).arg(minimum.height())));
    w->resize(minimum);
    // A wrapped text takes more lines in a narrower window: the window at its least width may
    // need more height than it asked for before.
    const auto least = [w] { return w->minimumSize().isEmpty() ? w->minimumSizeHint() : w->minimumSize(); };
    TARVIK_TRY_COMPARE(w->size(), least());
    QCoreApplication::processEvents();
    const QStringList cut = cutButtons(w);
    QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("at %1 x %2:\n").arg(minimum.width()).arg(minimum.height()) +
                                       cut.join(QLatin1Char('\n'))));
    // A window that grows to the height its wrapped text takes settles when the window system
    // has resized it.
    TARVIK_TRY_VERIFY(overlaps(w).isEmpty(), QStringLiteral("at %1 x %2:\n").arg(w->width()).arg(w->height()) +
                                                 overlaps(w).join(QLatin1Char('\n')));
    // The profile line of an image tab may be shortened, never dropped: an ellipsis ends what
    // it shows, and its whole text is its tooltip.
    for (Qv_Tarvik_ElidedLabel* line : w->findChildren<Qv_Tarvik_ElidedLabel*>(QStringLiteral("stxEmbeddedProfile")))
        if (line->isVisibleTo(w)) {
            QVERIFY2(line->width() >= std::min(line->fontMetrics().horizontalAdvance(line->fullText()), 60),
                     qPrintable(QStringLiteral("the profile line is %1 px wide").arg(line->width())));
            if (line->text() != line->fullText()) {
                QVERIFY2(line->text().endsWith(QChar(0x2026)), qPrintable(line->text()));
                QCOMPARE(line->toolTip(), line->fullText());
            }
        }
    if (auto* panel = w->findChild<QScrollArea*>(QStringLiteral("scaColorManagement"))) {
        const QRect inWindow(panel->mapTo(w, QPoint(0, 0)), panel->size());
        QVERIFY2(w->rect().contains(inWindow),
                 qPrintable(QStringLiteral("the panel spans x %1..%2 of a window %3 wide")
                                .arg(inWindow.left())
                                .arg(inWindow.right())
                                .arg(w->width())));
        QVERIFY2(panel->widget()->width() <= panel->viewport()->width(),
                 qPrintable(QStringLiteral("the panel's column is %1 px wide in a view of %2 px")
                                .arg(panel->widget()->width())
                                .arg(panel->viewport()->width())));
    }
    if (!own)
        w->hide();
}

// The update check's dialog keeps its size: every reason it gives, with the names of a service
// and a proxy, lies whole inside its text, in the language of the locale.
void TestWindowSizes::updateReasonsLieInsideTheLabel()
{
    QVERIFY(Qv_init());
    UpdateDialog dialog(nullptr, QvFramework::instance());
    const QUrl service = QvrSOAPRequest::defaultEndpoint();
    const QString host = service.host();
    const QString hostAndPort = host + QStringLiteral(":80");
    const QString proxyHost = QStringLiteral("proxy.example-company.com");
    const QString proxy = proxyHost + QStringLiteral(":3128");
    using R = QvrSOAPRequest;
    const QStringList reasons{
        R::tr("the address %1 is not an HTTP address").arg(service.toDisplayString()),
        R::tr("the server answered with HTTP status %1").arg(503),
        R::tr("the connection ended before the whole answer"),
        R::tr("the answer is not HTTP"),
        R::tr("the proxy %1 did not answer").arg(proxy),
        R::tr("%1 did not answer").arg(hostAndPort),
        R::tr("the proxy %1 was not found").arg(proxyHost),
        R::tr("the host %1 was not found").arg(host),
        R::tr("the proxy %1 refused the connection").arg(proxy),
        R::tr("%1 refused the connection").arg(hostAndPort),
        R::tr("the network has no route to the proxy %1").arg(proxy),
        R::tr("the network has no route to %1").arg(hostAndPort),
        R::tr("the proxy %1 closed the connection").arg(proxy),
        R::tr("the proxy %1 asks for a login").arg(proxy),
        R::tr("the proxy %1 answered in a way that could not be read").arg(proxy),
        // A proxy's name longer than a line of the dialog.
        R::tr("the proxy %1 answered in a way that could not be read")
            .arg(QStringLiteral("proxy-gateway-01.headquarters.example-company.internal:3128")),
    };
    QStringList texts{UpdateDialog::tr("rErrParse"), UpdateDialog::tr("rTimeout"), UpdateDialog::tr("rErrUnknown")};
    for (const QString& reason : reasons)
        texts << UpdateDialog::tr("The update service did not answer in time: %1.").arg(reason)
              << UpdateDialog::tr("The update service could not be reached: %1.").arg(reason);
    // The dialog's catalogue is in force: its keys read as words, in German under a German locale.
    QVERIFY2(texts.at(2) != QLatin1String("rErrUnknown"), "the update dialog's catalogue is not loaded");
    if (QLocale::system().language() == QLocale::German)
        QVERIFY2(texts.last().startsWith(QStringLiteral("Der Update-Dienst")), qPrintable(texts.last()));
    // The longest first: where it fails, the message names it.
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, workdeadline::windowMs()));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("label"));
    QVERIFY(label);
    QStringList cut;
    for (const QString& text : qAsConst(texts)) {
        dialog.report(text);
        QCoreApplication::processEvents();
        // What a wrapped label draws: lines broken between words, none wider than the label.
        const QRect room = label->contentsRect();
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                               int(label->alignment()) | Qt::TextWordWrap, text);
        if (!label->wordWrap() || needed.width() > room.width() || needed.height() > room.height())
            cut << QStringLiteral("\"%1\" needs %2 x %3 px at %4 pt, the label has %5 x %6%7")
                       .arg(text)
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(label->font().pointSize())
                       .arg(room.width())
                       .arg(room.height())
                       .arg(label->wordWrap() ? QString() : QStringLiteral(" on one line"));
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    QCOMPARE(dialog.size(), QSize(400, 200));
    // Only a reason that needs it is set smaller: the longest with a name of a usual length
    // keeps the dialog's font.
    dialog.report(UpdateDialog::tr("The update service did not answer in time: %1.")
                      .arg(R::tr("the proxy %1 answered in a way that could not be read").arg(proxy)));
    QCOMPARE(label->font().pointSize(), 12);
}

int main(int argc, char** argv)
{
    return runBesideTheProgram<TestWindowSizes>(argc, argv, TARVIK_BUILD_RESOURCES);
}

#include "tst_windowsizes.moc"
