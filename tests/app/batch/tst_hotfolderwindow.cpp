#include "../FreshHome.h"
#include "app/Qv_Tarvik_ImageParameter.h"
#include "app/Qv_Tarvik_WorkerThreads.h"
#include "app/batch/Qv_Tarvik_HotfolderItem.h"
#include "app/batch/Qv_Tarvik_HotfolderItemWidget.h"
#include "app/batch/Qv_Tarvik_HotfolderList.h"
#include "app/batch/Qv_Tarvik_HotfolderListWidget.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

static FreshHome freshHome;

namespace {

int addFolder(Qv_Tarvik_HotfolderList& list, const QString& input)
{
    for (const char* sub : {"", "/processed", "/done", "/error"})
        QDir().mkpath(input + QLatin1String(sub));
    return list.append(Qv_Tarvik_ImageParameter(), input, input + "/processed", input + "/done", input + "/error",
                       QFileInfo(input).fileName());
}

QString nameOf(Qv_Tarvik_HotfolderItemWidget* panel)
{
    return panel->findChild<QLabel*>("stxName")->text();
}

QString pathOf(Qv_Tarvik_HotfolderItemWidget* panel)
{
    return panel->findChild<Qv_Tarvik_ElidedLabel*>("stxPath")->fullText();
}

QWidget* at(Qv_Tarvik_HotfolderListWidget& w, int index)
{
    return w.findChild<QWidget*>("scrollAreaWidgetContents")->layout()->itemAt(index)->widget();
}

} // namespace

class TestHotfolderWindow : public QObject
{
    Q_OBJECT

private slots:
    void panelsFollowTheListInIdOrder();
    void nameAndLocation();
    void panelShowsStateProgressAndStatus();
    void checkBoxAndDeleteButton();
    void closingHidesAndTells();
    void failuresShownInThePanel();
    void cleanupTestCase();

private:
    QTemporaryDir dir;
};

void TestHotfolderWindow::panelsFollowTheListInIdOrder()
{
    Qv_Tarvik_HotfolderList list;
    addFolder(list, dir.filePath("order/one"));
    addFolder(list, dir.filePath("order/two"));
    Qv_Tarvik_HotfolderListWidget w(&list);
    QCOMPARE(w.panelCount(), 2);
    addFolder(list, dir.filePath("order/three"));
    QCOMPARE(w.panelCount(), 3);
    list.removeItem(2);
    QCOMPARE(w.panelCount(), 2);
    QCOMPARE(addFolder(list, dir.filePath("order/new")), 2);
    QCOMPARE(at(w, 0), w.panel(1));
    QCOMPARE(at(w, 1), w.panel(2));
    QCOMPARE(at(w, 2), w.panel(3));
    QCOMPARE(nameOf(w.panel(2)), QStringLiteral("new"));
    list.removeItem(2);
    QCOMPARE(at(w, 0), w.panel(1));
    QCOMPARE(at(w, 1), w.panel(3));
    QVERIFY(w.findChild<QWidget*>("scrollAreaWidgetContents")->layout()->itemAt(2)->spacerItem());
    w.catchItemRemoved(42); // no panel: nothing
    QCOMPARE(w.panelCount(), 2);
}

void TestHotfolderWindow::nameAndLocation()
{
    Qv_Tarvik_HotfolderList list;
    const int scans = addFolder(list, dir.filePath("Pictures/Scans"));
    const int gone = addFolder(list, dir.filePath("Pictures/Gone"));
    QVERIFY(QDir(dir.filePath("Pictures/Gone")).removeRecursively());
    Qv_Tarvik_HotfolderListWidget w(&list);
    QCOMPARE(nameOf(w.panel(scans)), QStringLiteral("Scans"));
    QCOMPARE(pathOf(w.panel(scans)), QFileInfo(dir.filePath("Pictures")).canonicalFilePath());
    QCOMPARE(nameOf(w.panel(gone)), QStringLiteral("---"));
    QCOMPARE(pathOf(w.panel(gone)), QStringLiteral("---"));
}

void TestHotfolderWindow::panelShowsStateProgressAndStatus()
{
    Qv_Tarvik_HotfolderItemWidget panel;
    QCOMPARE(panel.findChild<QProgressBar*>("progressBar")->value(), 0);
    panel.setProgress(0.456);
    QCOMPARE(panel.findChild<QProgressBar*>("progressBar")->value(), 46);
    panel.setStatus(QStringLiteral("Processing 'a.tif' ..."));
    QCOMPARE(panel.findChild<Qv_Tarvik_ElidedLabel*>("stxStatus")->fullText(), QStringLiteral("Processing 'a.tif' ..."));
    QCOMPARE(panel.findChild<Qv_Tarvik_ElidedLabel*>("stxStatus")->elideMode(), Qt::ElideMiddle);
    panel.showActiveState(true);
    QVERIFY(!panel.findChild<QToolButton*>("tbnDelete")->isEnabled());
    QVERIFY(panel.styleSheet().contains(QStringLiteral("white")));
    panel.showActiveState(false);
    QVERIFY(panel.findChild<QToolButton*>("tbnDelete")->isEnabled());
}

void TestHotfolderWindow::checkBoxAndDeleteButton()
{
    Qv_Tarvik_HotfolderList list;
    const int id = addFolder(list, dir.filePath("click/ok"));
    const int broken = addFolder(list, dir.filePath("click/broken"));
    QVERIFY(QDir(dir.filePath("click/broken/done")).removeRecursively());
    Qv_Tarvik_HotfolderListWidget w(&list);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QCheckBox* box = w.panel(id)->findChild<QCheckBox*>("cbxIsActive");
    QToolButton* del = w.panel(id)->findChild<QToolButton*>("tbnDelete");
    box->click();
    QVERIFY(list.itemIsActive(id));
    QVERIFY(!del->isEnabled());
    // Delete does nothing while the hot folder runs or stops.
    w.catchItemDeleteClicked(id);
    QCOMPARE(list.const_map().size(), 2);
    box->click();
    QVERIFY(list.itemIsActive(id));
    QTRY_VERIFY_WITH_TIMEOUT(del->isEnabled(), 10000);
    QVERIFY(!list.itemIsActive(id));
    del->click();
    QVERIFY(!list.const_map().contains(id));
    QCOMPARE(w.panelCount(), 1);

    // Folders that are not prepared: the box stays checked, the item inactive, and the status says so.
    QCheckBox* brokenBox = w.panel(broken)->findChild<QCheckBox*>("cbxIsActive");
    brokenBox->click();
    QVERIFY(brokenBox->isChecked());
    QVERIFY(!list.itemIsActive(broken));
    QCOMPARE(w.panel(broken)->findChild<Qv_Tarvik_ElidedLabel*>("stxStatus")->fullText(),
             QStringLiteral("Error: not prepared"));
}

void TestHotfolderWindow::closingHidesAndTells()
{
    Qv_Tarvik_HotfolderList list;
    Qv_Tarvik_HotfolderListWidget w(&list, nullptr, Qt::Tool);
    QSignalSpy closing(&w, &Qv_Tarvik_HotfolderListWidget::isClosing);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.close());
    QCOMPARE(closing.size(), 1);
    QVERIFY(!w.isVisible());
}

void TestHotfolderWindow::cleanupTestCase()
{
    // Every worker thread has ended, and what they leave is deleted here: a thread posts the
    // deletion of its worker before it leaves the list, and that deletion posts the thread's own.
    QTRY_COMPARE_WITH_TIMEOUT(Qv_Tarvik_WorkerThreads::count(), 0, 10000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TestHotfolderWindow)
void TestHotfolderWindow::failuresShownInThePanel()
{
    // The on/off box says what it does; failed files are counted in the panel with the last
    // reason, shown as plain text; a hot folder that stopped on its own says why.
    Qv_Tarvik_HotfolderList list;
    const int id = addFolder(list, dir.filePath("failures/in"));
    Qv_Tarvik_HotfolderListWidget w(&list);
    Qv_Tarvik_HotfolderItemWidget* panel = w.panel(id);
    QVERIFY(!panel->findChild<QCheckBox*>("cbxIsActive")->text().isEmpty());
    auto* errors = panel->findChild<Qv_Tarvik_ElidedLabel*>("stxErrors");
    QVERIFY(errors);
    QVERIFY(errors->isHidden());
    Qv_Tarvik_HotfolderItem* item = list.const_map().value(id);
    item->catchWorkerError(QStringLiteral("<b>a</b>.tif"), QStringLiteral("the file ends before its image data"));
    item->catchWorkerError(QStringLiteral("b.tif"), QStringLiteral("not a TIFF file"));
    QVERIFY(!errors->isHidden());
    QVERIFY(errors->fullText().contains(QStringLiteral("2")));
    QVERIFY(errors->fullText().contains(QStringLiteral("'b.tif': not a TIFF file")));
    QCOMPARE(errors->textFormat(), Qt::PlainText);
    QCOMPARE(panel->findChild<Qv_Tarvik_ElidedLabel*>("stxStatus")->textFormat(), Qt::PlainText);
    QCOMPARE(item->errorCount(), 2);
    item->catchWorkerHalted(QStringLiteral("The folder 'done' is missing"));
    item->catchWorkerFinished();
    QVERIFY(item->status().contains(QStringLiteral("The folder 'done' is missing")));
    QVERIFY(errors->fullText().contains(QStringLiteral("3")));
}

#include "tst_hotfolderwindow.moc"
