#include "../FreshHome.h"
#include "../densitometer/DensiFixtures.h"
#include "app/batch/Qv_Tarvik_HotfolderItem.h"
#include "app/batch/Qv_Tarvik_HotfolderItemWidget.h"
#include "app/batch/Qv_Tarvik_HotfolderList.h"
#include "app/batch/Qv_Tarvik_HotfolderListWidget.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/core/Qv_Tarvik_ProgramLog.h"
#include "app/core/Qv_Tarvik_WorkerThreads.h"
#include "tests/support/WorkDeadline.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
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

// Installs the program's catalogue of a language other than English.
bool speak(QTranslator& translator, const QString& language)
{
    if (language == QLatin1String("en"))
        return true;
    const QString file = QStringLiteral(TARVIK_BUILD_RESOURCES "/Tarvik_%1.qm").arg(language);
    if (!translator.load(file)) {
        qWarning("Cannot load %s", qPrintable(file));
        return false;
    }
    return QCoreApplication::installTranslator(&translator);
}

QString nameOf(Qv_Tarvik_HotfolderItemWidget* panel)
{
    return panel->findChild<Qv_Tarvik_ElidedLabel*>("stxName")->fullText();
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
    void stateAfterRestartAndSelfStop();
    void wholeMessagesAndLogLines_data();
    void wholeMessagesAndLogLines();
    void outputAndCounts();
    void foldersAndUntaggedProfile_data();
    void foldersAndUntaggedProfile();
    void panelNamesTheKindItTakes_data();
    void panelNamesTheKindItTakes();
    void errorFolderCountedAfterRestart();
    void resultNameInTheStatus_data();
    void resultNameInTheStatus();
    void emptyWindowSaysHowToAdd();
    void saysWhenNoLogIsKept();
    void linesReadWhole_data();
    void linesReadWhole();
    void labelsSayWhatTheLinesHold_data();
    void labelsSayWhatTheLinesHold();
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
    // The folder itself, not the one it lies in.
    QCOMPARE(pathOf(w.panel(scans)), QFileInfo(dir.filePath("Pictures/Scans")).canonicalFilePath());
    QCOMPARE(nameOf(w.panel(gone)), QStringLiteral("---"));
    QCOMPARE(pathOf(w.panel(gone)), QStringLiteral("---"));
}

void TestHotfolderWindow::panelShowsStateProgressAndStatus()
{
    Qv_Tarvik_HotfolderItemWidget panel;
    auto* bar = panel.findChild<QProgressBar*>("progressBar");
    // Idle, the bar is empty and says nothing (no "0%").
    QVERIFY(bar->value() < bar->minimum());
    QCOMPARE(bar->text(), QString());
    panel.setProgress(0.456);
    QCOMPARE(bar->value(), 46);
    QVERIFY(!bar->text().isEmpty());
    panel.setProgress(0.0);
    QCOMPARE(bar->text(), QString());
    panel.setStatus(QStringLiteral("Processing 'a.tif' ..."));
    QCOMPARE(panel.findChild<Qv_Tarvik_ElidedLabel*>("stxStatus")->fullText(), QStringLiteral("Processing 'a.tif' ..."));
    // Shown whole, wrapped, and on hover.
    QCOMPARE(panel.findChild<Qv_Tarvik_ElidedLabel*>("stxStatus")->elideMode(), Qt::ElideNone);
    QCOMPARE(panel.findChild<Qv_Tarvik_ElidedLabel*>("stxStatus")->text(), QStringLiteral("Processing 'a.tif' ..."));
    QVERIFY(panel.findChild<Qv_Tarvik_ElidedLabel*>("stxStatus")->wordWrap());
    QCOMPARE(panel.findChild<Qv_Tarvik_ElidedLabel*>("stxStatus")->toolTip(), QStringLiteral("Processing 'a.tif' ..."));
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
    QVERIFY(QTest::qWaitForWindowExposed(&w, workdeadline::windowMs()));

    QCheckBox* box = w.panel(id)->findChild<QCheckBox*>("cbxIsActive");
    QToolButton* del = w.panel(id)->findChild<QToolButton*>("tbnDelete");
    box->click();
    QVERIFY(list.itemIsActive(id));
    QVERIFY(!del->isEnabled());
    // The panel says it runs, before any file has come.
    QCOMPARE(w.panel(id)->findChild<Qv_Tarvik_ElidedLabel*>("stxStatus")->fullText(),
             QStringLiteral("Active: watching its folder for files."));
    // Delete does nothing while the hot folder runs or stops.
    w.catchItemDeleteClicked(id);
    QCOMPARE(list.const_map().size(), 2);
    box->click();
    QVERIFY(list.itemIsActive(id));
    TARVIK_TRY_VERIFY(del->isEnabled(), "Delete stays disabled");
    QVERIFY(!list.itemIsActive(id));
    del->click();
    QVERIFY(!list.const_map().contains(id));
    QCOMPARE(w.panelCount(), 1);

    // Folders that are not prepared: the box is unticked again, the item inactive, and the status says so.
    QCheckBox* brokenBox = w.panel(broken)->findChild<QCheckBox*>("cbxIsActive");
    brokenBox->click();
    QVERIFY(!brokenBox->isChecked());
    QVERIFY(!list.itemIsActive(broken));
    QCOMPARE(w.panel(broken)->findChild<Qv_Tarvik_ElidedLabel*>("stxStatus")->fullText(),
             "Could not start: the folder '" + dir.filePath("click/broken/done") + "' is missing or is no folder. Not active.");
}

void TestHotfolderWindow::closingHidesAndTells()
{
    Qv_Tarvik_HotfolderList list;
    Qv_Tarvik_HotfolderListWidget w(&list, nullptr, Qt::Tool);
    QSignalSpy closing(&w, &Qv_Tarvik_HotfolderListWidget::isClosing);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, workdeadline::windowMs()));
    QVERIFY(w.close());
    QCOMPARE(closing.size(), 1);
    QVERIFY(!w.isVisible());
}

void TestHotfolderWindow::cleanupTestCase()
{
    // Every worker thread has ended, and what they leave is deleted here: a thread posts the
    // deletion of its worker before it leaves the list, and that deletion posts the thread's own.
    TARVIK_TRY_COMPARE(Qv_Tarvik_WorkerThreads::count(), 0);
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
    // A stop is no failed file.
    QCOMPARE(item->errorCount(), 2);
    QVERIFY2(errors->fullText().startsWith(QStringLiteral("2 file(s) failed; last: 'b.tif': not a TIFF file")),
             qPrintable(errors->fullText()));
}

void TestHotfolderWindow::stateAfterRestartAndSelfStop()
{
    // After a start of the program every hot folder is inactive: the panel says so and how many
    // files wait. One that stops itself is shown unticked, so that one tick restarts it.
    Qv_Tarvik_HotfolderList list;
    const QString input = dir.filePath("state/in");
    const int id = addFolder(list, input);
    auto drop = [&](const QString& name) {
        QFile file(input + "/" + name);
        return file.open(QIODevice::WriteOnly) && file.write("not an image") > 0;
    };
    QVERIFY(drop("a.tif") && drop("b.tif"));
    Qv_Tarvik_HotfolderListWidget w(&list);
    Qv_Tarvik_HotfolderItemWidget* panel = w.panel(id);
    QCheckBox* box = panel->findChild<QCheckBox*>("cbxIsActive");
    auto status = [&] { return panel->findChild<Qv_Tarvik_ElidedLabel*>("stxStatus")->fullText(); };
    QVERIFY(!box->isChecked());
    QCOMPARE(status(), QStringLiteral("Not active: 2 file(s) wait in its folder."));
    // A file dropped meanwhile is counted.
    QVERIFY(drop("c.tif"));
    TARVIK_TRY_COMPARE(status(), QStringLiteral("Not active: 3 file(s) wait in its folder."));

    box->click();
    QVERIFY(list.itemIsActive(id));
    QVERIFY(box->isChecked());
    const QString moved = dir.filePath("state/moved");
    QVERIFY(QDir().rename(input + "/processed", moved));
    TARVIK_TRY_VERIFY(!list.itemIsActive(id), "the hot folder is still active");
    QVERIFY(!box->isChecked());
    QVERIFY2(status().startsWith(QStringLiteral("Stopped: The folder '")) && status().contains("Not active"),
             qPrintable(status()));
    // The folder back in its place, one tick starts it again.
    QVERIFY(QDir().rename(moved, input + "/processed"));
    box->click();
    QVERIFY(list.itemIsActive(id));
    QVERIFY(box->isChecked());
    box->click();
    TARVIK_TRY_VERIFY(!list.itemIsActive(id), "the hot folder is still active");
    QVERIFY(!box->isChecked());
}

void TestHotfolderWindow::wholeMessagesAndLogLines_data()
{
    QTest::addColumn<QString>("report");  // "error", "halt" or "start"
    QTest::addColumn<QString>("errors");  // the panel's failure text; empty: none shown
    QTest::addColumn<QString>("log");     // the line's text after its time
    const QString name = QStringLiteral("a very long file name from a scanner 0001 with spaces.tif");
    const QString reason = QStringLiteral("the file ends before its image data");
    QTest::newRow("failed file") << "error" << "1 file(s) failed; last: '" + name + "': " + reason
                                 << "Hot folder '%1': '" + name + "': " + reason;
    const QString halt = QStringLiteral("The folder 'processed' is missing or was replaced (by a link or another "
                                        "folder): the hot folder stopped and touched nothing.");
    // A stop is told in the status, not counted as a failed file.
    QTest::newRow("stopped itself") << "halt" << QString() << "Hot folder '%1' stopped: " + halt;
    QTest::newRow("could not start") << "start" << QString()
                                     << "Hot folder '%1' could not start: the folder '%1/done' is missing or is no folder.";
}

void TestHotfolderWindow::wholeMessagesAndLogLines()
{
    // Long reasons are shown whole (wrapped), never shortened in the middle, and each failure
    // and stop is a line of the program's log.
    QFETCH(QString, report);
    QFETCH(QString, errors);
    QFETCH(QString, log);
    const QString logPath = dir.filePath(QStringLiteral("log-%1.txt").arg(report));
    QVERIFY(Qv_Tarvik_ProgramLog::start(logPath));
    auto stopLog = qScopeGuard([] { Qv_Tarvik_ProgramLog::stop(); });
    Qv_Tarvik_HotfolderList list;
    const QString input = dir.filePath("messages/" + report);
    const int id = addFolder(list, input);
    Qv_Tarvik_HotfolderListWidget w(&list);
    w.resize(300, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, workdeadline::windowMs()));
    Qv_Tarvik_HotfolderItem* item = list.const_map().value(id);
    if (report == "error") {
        item->catchWorkerError(QStringLiteral("a very long file name from a scanner 0001 with spaces.tif"),
                               QStringLiteral("the file ends before its image data"));
    } else if (report == "halt") {
        item->catchWorkerHalted(QStringLiteral("The folder 'processed' is missing or was replaced (by a link or "
                                               "another folder): the hot folder stopped and touched nothing."));
    } else {
        QVERIFY(QDir(input + "/done").removeRecursively());
        w.panel(id)->findChild<QCheckBox*>("cbxIsActive")->click();
    }
    auto* label = w.panel(id)->findChild<Qv_Tarvik_ElidedLabel*>("stxErrors");
    QCOMPARE(label->isHidden(), errors.isEmpty());
    QCOMPARE(label->fullText(), errors);
    QCOMPARE(label->text(), errors);
    QCOMPARE(label->toolTip(), errors);
    Qv_Tarvik_ProgramLog::stop();
    QFile file(logPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first(), QStringLiteral("Welcome to Quorvel Tarvik!"));
    // "<date>T<time> <text>"
    QCOMPARE(lines.last().section(' ', 1), log.arg(input));
    QVERIFY(QDateTime::fromString(lines.last().section(' ', 0, 0), Qt::ISODate).isValid());
}

void TestHotfolderWindow::outputAndCounts()
{
    // The panel says what the files become and how many were done and failed.
    Qv_Tarvik_HotfolderList list;
    Qv_Tarvik_ImageParameter p;
    p.setUseOutputProfile(true);
    p.setOutputProfilePath(densifixture::srgb(dir.path()));
    p.setOutputRenderIntent(1);
    const QString input = dir.filePath("counts/in");
    for (const char* sub : {"", "/processed", "/done", "/error"})
        QDir().mkpath(input + QLatin1String(sub));
    const int id = list.append(p, input, input + "/processed", input + "/done", input + "/error", "in");
    const int lab = addFolder(list, dir.filePath("counts/lab"));
    Qv_Tarvik_HotfolderListWidget w(&list);
    auto output = [&](int which) { return w.panel(which)->findChild<Qv_Tarvik_ElidedLabel*>("stxOutput")->fullText(); };
    QCOMPARE(output(id), QStringLiteral("sRGB built-in, Relative Colorimetric"));
    QCOMPARE(output(lab), QStringLiteral("16-bit CIELab"));
    QLabel* files = w.panel(id)->findChild<QLabel*>("stxFiles");
    QCOMPARE(files->text(), QStringLiteral("0 done, 0 failed"));
    Qv_Tarvik_HotfolderItem* item = list.const_map().value(id);
    item->catchWorkerSucceeded("a.tif");
    item->catchWorkerSucceeded("b.tif");
    item->catchWorkerError("c.tif", "not a TIFF file");
    QCOMPARE(files->text(), QStringLiteral("2 done, 1 failed"));
    // A stop is no failed file.
    item->catchWorkerHalted("The folder 'done' is missing");
    QCOMPARE(files->text(), QStringLiteral("2 done, 1 failed"));
}

void TestHotfolderWindow::foldersAndUntaggedProfile_data()
{
    QTest::addColumn<QString>("errorFolder");   // "inside", "outside" or "none"
    QTest::addColumn<bool>("imageProfile");     // the hot folder has an image profile of its own
    QTest::addColumn<QString>("folders");       // %1: the outside folder
    QTest::addColumn<QString>("untagged");      // empty: the Preferences' defaults
    QTest::newRow("made by the program") << "inside" << false
                                         << "'processed'; sources moved to 'done', failed ones to 'error'" << QString();
    QTest::newRow("error folder elsewhere") << "outside" << false
                                            << "'processed'; sources moved to 'done', failed ones to '%1'" << QString();
    QTest::newRow("no error folder") << "none" << false
                                     << "'processed'; sources moved to 'done', failed ones to 'done'" << QString();
    QTest::newRow("image profile of the collection")
        << "inside" << true << "'processed'; sources moved to 'done', failed ones to 'error'"
        << "sRGB built-in, for every file (its own profile not used)";
}

void TestHotfolderWindow::foldersAndUntaggedProfile()
{
    // The panel names the folders the operator looks into and the profile a file without one
    // is read in.
    QFETCH(QString, errorFolder);
    QFETCH(bool, imageProfile);
    QFETCH(QString, folders);
    QFETCH(QString, untagged);
    const QString input = dir.filePath("named/" + QString(QTest::currentDataTag()).replace(' ', '-'));
    const QString outside = dir.filePath("named/elsewhere");
    for (const QString& sub : {input, input + "/processed", input + "/done", input + "/error", outside})
        QVERIFY(QDir().mkpath(sub));
    Qv_Tarvik_ImageParameter p;
    if (imageProfile) {
        p.setImageType(Qv_Tarvik_ImageParameter::imageTypeICCInput);
        p.setImageProfilePath(densifixture::srgb(dir.path()));
    }
    const QString error = errorFolder == "inside" ? input + "/error" : errorFolder == "outside" ? outside : QString();
    Qv_Tarvik_HotfolderList list;
    const int id = list.append(p, input, input + "/processed", input + "/done", error, "named");
    Qv_Tarvik_HotfolderListWidget w(&list);
    auto text = [&](const char* name) { return w.panel(id)->findChild<Qv_Tarvik_ElidedLabel*>(name)->fullText(); };
    QCOMPARE(text("stxFolders"), folders.contains("%1") ? folders.arg(QDir::toNativeSeparators(outside)) : folders);
    if (untagged.isEmpty()) {
        const QString shown = text("stxUntagged");
        QVERIFY2(shown.startsWith("RGB ") && shown.contains("; CMYK ") && shown.endsWith("; grey none"),
                 qPrintable(shown));
    } else {
        QCOMPARE(text("stxUntagged"), untagged);
    }
}

void TestHotfolderWindow::panelNamesTheKindItTakes_data()
{
    using P = Qv_Tarvik_ImageParameter;
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("kind");
    const QString pictures = QStringLiteral("pictures (camera raws are refused)");
    const QString raws = QStringLiteral("camera raws, through its camera profile (pictures are refused)");
    QTest::newRow("embedded or default") << int(P::imageTypeDefault) << pictures;
    QTest::newRow("RGB space") << int(P::imageTypeRGBSpace) << pictures;
    QTest::newRow("spectral") << int(P::imageTypeSpectral) << pictures;
    // A collection whose raws no camera profile matched names none: each camera's matrix reads them.
    QTest::newRow("camera profile, none named")
        << int(P::imageTypeDCP)
        << QStringLiteral("camera raws, each through its camera's standard matrix: no camera profile matched "
                          "(pictures are refused)");
    QTest::newRow("camera profile of one channel") << int(P::imageTypeDCPMono) << raws;
}

void TestHotfolderWindow::panelNamesTheKindItTakes()
{
    // A file of the other kind goes to the error folder: the panel says which kind it takes.
    QFETCH(int, type);
    QFETCH(QString, kind);
    const QString input = dir.filePath("kind/" + QString(QTest::currentDataTag()).replace(' ', '-'));
    for (const QString& sub : {input, input + "/processed", input + "/done", input + "/error"})
        QVERIFY(QDir().mkpath(sub));
    Qv_Tarvik_ImageParameter p;
    p.setImageType(type);
    Qv_Tarvik_HotfolderList list;
    const int id = list.append(p, input, input + "/processed", input + "/done", input + "/error", "kind");
    Qv_Tarvik_HotfolderListWidget w(&list);
    QCOMPARE(w.panel(id)->findChild<Qv_Tarvik_ElidedLabel*>("stxKind")->fullText(), kind);
    QCOMPARE(w.panel(id)->findChild<QLabel*>("lblKind")->text(), QStringLiteral("Takes:"));
}

void TestHotfolderWindow::errorFolderCountedAfterRestart()
{
    // After a start of the program the failures of before are only in the error folder: the
    // panel counts its files, and counts again as files come and go.
    const QString input = dir.filePath("restart/in");
    Qv_Tarvik_HotfolderList list;
    const int id = addFolder(list, input);
    for (const char* name : {"a.tif", "b.jpg", "c.png", "d.tif"}) {
        QFile file(input + "/error/" + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
    }
    QVERIFY(QDir().mkpath(input + "/error/sub")); // not a file
    Qv_Tarvik_HotfolderListWidget w(&list);
    Qv_Tarvik_HotfolderItemWidget* panel = w.panel(id);
    auto* errors = panel->findChild<Qv_Tarvik_ElidedLabel*>("stxErrors");
    QVERIFY(!errors->isHidden());
    QCOMPARE(errors->fullText(), QStringLiteral("4 file(s) in the error folder."));
    QCOMPARE(panel->findChild<QLabel*>("stxFiles")->text(), QStringLiteral("0 done, 0 failed"));
    // A failure of this run is told beside them.
    Qv_Tarvik_HotfolderItem* item = list.const_map().value(id);
    item->catchWorkerError("e.tif", "not a TIFF file");
    QFile(input + "/error/e.tif").open(QIODevice::WriteOnly);
    TARVIK_TRY_COMPARE(errors->fullText(), QStringLiteral("1 file(s) failed; last: 'e.tif': not a TIFF file\n"
                                                          "5 file(s) in the error folder."));
    // The operator clears the error folder: only this run's failure is left to tell.
    for (const char* name : {"a.tif", "b.jpg", "c.png", "d.tif", "e.tif"})
        QVERIFY(QFile::remove(input + "/error/" + QLatin1String(name)));
    TARVIK_TRY_COMPARE(errors->fullText(),
                       QStringLiteral("1 file(s) failed; last: 'e.tif': not a TIFF file"));
}

void TestHotfolderWindow::resultNameInTheStatus_data()
{
    QTest::addColumn<QString>("result");   // the name the result got; empty: not told
    QTest::addColumn<QString>("warning");  // a shortcoming reported after it; empty: none
    QTest::addColumn<QString>("status");
    QTest::newRow("its own name") << "rgb16.tif" << QString() << "Processing 'rgb16.tif' ... done";
    QTest::newRow("name not told") << QString() << QString() << "Processing 'rgb16.tif' ... done";
    QTest::newRow("name taken") << "rgb16_1.tif" << QString() << "Processing 'rgb16.tif' ... done as 'rgb16_1.tif'";
    QTest::newRow("name taken, metadata not copied")
        << "rgb16_1.tif" << "exiftool is not on the PATH"
        << "Processing 'rgb16.tif' ... done as 'rgb16_1.tif'; exiftool is not on the PATH";
    QTest::newRow("own name, metadata not copied") << "rgb16.tif" << "exiftool is not on the PATH"
                                                   << "Processing 'rgb16.tif' ... done; exiftool is not on the PATH";
}

void TestHotfolderWindow::resultNameInTheStatus()
{
    // A result whose name was taken is reported under the name it got.
    QFETCH(QString, result);
    QFETCH(QString, warning);
    QFETCH(QString, status);
    Qv_Tarvik_HotfolderList list;
    const int id = addFolder(list, dir.filePath("renamed/in"));
    Qv_Tarvik_HotfolderListWidget w(&list);
    Qv_Tarvik_HotfolderItem* item = list.const_map().value(id);
    item->catchWorkerSucceeded("rgb16.tif", result);
    if (!warning.isEmpty())
        item->catchWorkerWarning("rgb16.tif", warning);
    QCOMPARE(w.panel(id)->findChild<Qv_Tarvik_ElidedLabel*>("stxStatus")->fullText(), status);
    QCOMPARE(item->doneCount(), 1);
}

// The failures of the hot folders go to the program's log: a run that keeps none says so in the
// window, and a run that keeps one says nothing of it.
void TestHotfolderWindow::saysWhenNoLogIsKept()
{
    // A link at the log's name that cannot be moved aside: the name of the kept log is a folder.
    const QString logPath = dir.filePath("nolog/Quorvel_Tarvik.log");
    QVERIFY(QDir().mkpath(logPath + ".1/full"));
    QVERIFY(QFile::link(dir.filePath("nolog/elsewhere"), logPath));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("keeps no log"));
    QVERIFY(!Qv_Tarvik_ProgramLog::start(logPath));
    auto stopLog = qScopeGuard([] { Qv_Tarvik_ProgramLog::stop(); });
    Qv_Tarvik_HotfolderList list;
    {
        Qv_Tarvik_HotfolderListWidget w(&list);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, workdeadline::windowMs()));
        auto* said = w.findChild<QLabel*>("lblNoLog");
        QVERIFY(said);
        QVERIFY(said->isVisible());
        QCOMPARE(said->text(), Qv_Tarvik_ProgramLog::failure());
        QVERIFY2(said->text().contains(logPath), qPrintable(said->text()));
    }
    QVERIFY(Qv_Tarvik_ProgramLog::start(dir.filePath("nolog/kept.log")));
    Qv_Tarvik_HotfolderListWidget w(&list);
    QVERIFY(!w.findChild<QLabel*>("lblNoLog"));
}

void TestHotfolderWindow::emptyWindowSaysHowToAdd()
{
    // Without hot folders the window says how one is added instead of standing empty.
    Qv_Tarvik_HotfolderList list;
    Qv_Tarvik_HotfolderListWidget w(&list);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, workdeadline::windowMs()));
    auto* hint = w.findChild<QLabel*>("lblEmptyHint");
    QVERIFY(hint);
    QVERIFY(hint->isVisible());
    QVERIFY2(hint->text().contains(QStringLiteral("\"Add to Hot Folder List\" in a collection window")),
             qPrintable(hint->text()));
    const int id = addFolder(list, dir.filePath("hint/in"));
    QVERIFY(!hint->isVisible());
    list.removeItem(id);
    QVERIFY(hint->isVisible());
}

void TestHotfolderWindow::linesReadWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("name"); // of the second folder
    // 85 characters, wider than the window at its minimum.
    const QString longName =
        QStringLiteral("Scans of the family albums from the attic, sorted by decade, by album, then by a page");
    for (const char* language : {"en", "de"}) {
        // The window's minimum, as the program sets it, and a wider one.
        QTest::addRow("%s, 500 x 300", language) << language << QSize(500, 300) << "Pictures";
        QTest::addRow("%s, 900 x 300", language) << language << QSize(900, 300) << "Pictures";
        QTest::addRow("%s, 500 x 300, long name", language) << language << QSize(500, 300) << longName;
        QTest::addRow("%s, 600 x 300, long name", language) << language << QSize(600, 300) << longName;
    }
}

// What a hot folder takes and the profile of its untagged files are shown whole in the window at
// any size, wrapped where a line is too short; where its results go (folder paths, shortened in
// the middle) is read whole on hover where it is shortened.
void TestHotfolderWindow::linesReadWhole()
{
    QFETCH(QString, language);
    QFETCH(QSize, size);
    QFETCH(QString, name);
    QTranslator translator;
    QVERIFY(speak(translator, language));
    const auto removing = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
    const QString base = dir.filePath("whole/" + QString(QTest::currentDataTag()).replace(' ', '-'));
    const QString elsewhere = base + "/failed files of the raws that came from the studio";
    Qv_Tarvik_HotfolderList list;
    // Raws through each camera's matrix, failures to a folder of their own; pictures through the
    // Preferences' defaults.
    Qv_Tarvik_ImageParameter raws;
    raws.setImageType(Qv_Tarvik_ImageParameter::imageTypeDCP);
    const QString rawInput = base + "/Raws";
    for (const QString& sub : {rawInput, rawInput + "/processed", rawInput + "/done", elsewhere})
        QVERIFY(QDir().mkpath(sub));
    const int rawId = list.append(raws, rawInput, rawInput + "/processed", rawInput + "/done", elsewhere, "Raws");
    const int pictureId = addFolder(list, base + "/" + name);
    Qv_Tarvik_HotfolderListWidget w(&list);
    // One shown as running: its panel's own style sheet polishes its lines anew.
    w.panel(rawId)->showActiveState(true);
    w.setMinimumSize(500, 300);
    w.resize(size);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, workdeadline::windowMs()));
    TARVIK_TRY_COMPARE(w.size(), size);
    QCoreApplication::processEvents();
    struct Line
    {
        const char* name;
        bool shownWhole; // else shown whole or, shortened, whole on hover
    };
    QStringList unreadable;
    for (const int id : {rawId, pictureId}) {
        Qv_Tarvik_HotfolderItemWidget* panel = w.panel(id);
        for (const Line& expected : {Line{"stxKind", true}, Line{"stxUntagged", true}, Line{"stxFolders", false},
                                     Line{"stxName", false}, Line{"stxPath", false}}) {
            auto* line = panel->findChild<QLabel*>(expected.name);
            QVERIFY(line && line->isVisible());
            const auto* elided = qobject_cast<Qv_Tarvik_ElidedLabel*>(line);
            const QString whole = elided ? elided->fullText() : line->text();
            QVERIFY(!whole.isEmpty());
            // The text as drawn in the line: all of it, within the line's width and height (the
            // panel gives a wrapped line the height it needs).
            const QRect room = line->contentsRect();
            const int flags = int(line->alignment()) | (line->wordWrap() ? int(Qt::TextWordWrap) : 0);
            const QRect drawn = line->fontMetrics().boundingRect(room, flags, line->text());
            const bool shown = line->text() == whole && drawn.width() <= room.width() &&
                               drawn.height() <= room.height() &&
                               panel->rect().contains(QRect(line->mapTo(panel, QPoint(0, 0)), line->size()));
            // No line reaches past the window's right edge, where nothing of it could be seen.
            const int right = line->mapTo(&w, QPoint(line->width(), 0)).x();
            if (right > w.width()) {
                unreadable << QStringLiteral("%1 ends at %2 px in a window of %3 px")
                                  .arg(QLatin1String(expected.name))
                                  .arg(right)
                                  .arg(w.width());
                continue;
            }
            // Shortened, it says so: an ellipsis stands for what is left out, and what it shows fits.
            const bool marked = line->text().contains(QChar(0x2026)) && drawn.width() <= room.width();
            if (shown || (!expected.shownWhole && marked && line->toolTip() == whole))
                continue;
            const QString which = id == rawId ? QStringLiteral("Raws") : name;
            unreadable << QStringLiteral("%1 of %2: shows \"%3\" (%4 x %5 px in %6 x %7), tooltip \"%8\", whole \"%9\"")
                              .arg(QLatin1String(expected.name), which, line->text())
                              .arg(drawn.width())
                              .arg(drawn.height())
                              .arg(room.width())
                              .arg(room.height())
                              .arg(line->toolTip(), whole);
        }
    }
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QLatin1Char('\n'))));
}

void TestHotfolderWindow::labelsSayWhatTheLinesHold_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    // The kind line says what the folder accepts, not what it has done.
    QTest::newRow("en, kind") << "en" << "lblKind" << "Takes:";
    QTest::newRow("de, kind") << "de" << "lblKind" << "Nimmt an:";
}

void TestHotfolderWindow::labelsSayWhatTheLinesHold()
{
    QFETCH(QString, language);
    QFETCH(QString, label);
    QFETCH(QString, text);
    QTranslator translator;
    QVERIFY(speak(translator, language));
    const auto removing = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
    Qv_Tarvik_HotfolderItemWidget panel;
    QCOMPARE(panel.findChild<QLabel*>(label)->text(), text);
}

#include "tst_hotfolderwindow.moc"
