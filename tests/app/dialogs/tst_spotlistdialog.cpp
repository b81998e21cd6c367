#include "../FreshHome.h"
#include "SpotListFiles.h"
#include "tests/support/MarkupCheck.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/WithdrawnRights.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/dialogs/Qv_Tarvik_SpotListDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <memory>

static FreshHome freshHome;

namespace {
QString two(int i)
{
    return QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

template <typename T>
T* rowWidget(QDialog& d, const char* prefix, int row)
{
    return d.findChild<T*>(QLatin1String(prefix) + two(row));
}

int shownRows(QDialog& d)
{
    int n = 0;
    for (int i = 0; i < 16; ++i)
        n += rowWidget<QLabel>(d, "lblNameSpot", i)->isVisibleTo(&d) ? 1 : 0;
    return n;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Picks several files in the next file dialog.
void answerFiles(const QString& dir, const QStringList& names)
{
    answerModal<QFileDialog>([dir, names](QFileDialog* dialog) {
        dialog->setDirectory(dir);
        QString quoted;
        for (const QString& n : names)
            quoted += QLatin1Char('"') + n + QStringLiteral("\" ");
        typeIntoFileDialog(dialog, quoted.trimmed());
    });
}
// The opacities a list's spots take when none are given.
std::vector<double> defaultOpacities(const QString& list)
{
    const Qv_Tarvik_SpotListDialog probe(list, {});
    return probe.spotOpacityList();
}

// Opens the dialog on a list with its opacities as a row of the tables below says: at their
// defaults, one typed by the user, or others given by the caller.
std::unique_ptr<Qv_Tarvik_SpotListDialog> openWithOpacities(const QString& list, const QString& opacities)
{
    std::vector<double> values = defaultOpacities(list);
    if (opacities == QLatin1String("given"))
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = 0.3 + 0.25 * double(i);
    // As the dialog shows them and a set-up keeps them: in percent with two decimals.
    if (opacities == QLatin1String("as shown"))
        for (double& v : values)
            v = std::round(v * 10000.0) / 10000.0;
    auto d = std::make_unique<Qv_Tarvik_SpotListDialog>(list, values);
    if (opacities == QLatin1String("typed")) {
        QLineEdit* field = rowWidget<QLineEdit>(*d, "ledOpacitySpot", 1);
        field->clear();
        QTest::keyClicks(field, QStringLiteral("95"));
    }
    return d;
}

void addOpacityColumn()
{
    // "defaults", "as shown" (the defaults as the fields show them), "typed" (one, by the user) or
    // "given" (all)
    QTest::addColumn<QString>("opacities");
}
} // namespace

class TestSpotListDialog : public QObject
{
    Q_OBJECT

    QString folder;
    QTemporaryDir resources;
    QTemporaryDir outside;

    QString inFolder(const QString& name) const { return folder + QLatin1Char('/') + name; }

private slots:
    void cleanup() { checkModalAnswers(); }
    void initTestCase();
    void init();
    void builtInList();
    void rowsAndOpacities_data();
    void rowsAndOpacities();
    void typedOpacity();
    void changeOfList();
    void deleteThenCancelRestores_data();
    void deleteThenCancelRestores();
    void deleteKeptOnOk();
    void deleteKeepsMeasuredRows_data();
    void deleteKeepsMeasuredRows();
    void writesKeepMeasuredRows_data();
    void writesKeepMeasuredRows();
    void builtInListTakesNoChanges();
    void appendOnlyToAListFile_data();
    void appendOnlyToAListFile();
    void importFiles();
    void importIntoEmptyFolder_data();
    void importIntoEmptyFolder();
    void importRefusesUnreadableLists_data();
    void importRefusesUnreadableLists();
    void listWithoutSpotsSaysWhy_data();
    void listWithoutSpotsSaysWhy();
    void exportAllOnlyWithSpots_data();
    void exportAllOnlyWithSpots();
    void appendList();
    void appendRefusesUnreadableLists_data();
    void appendRefusesUnreadableLists();
    void rewriteThatFailsKeepsTheList_data();
    void rewriteThatFailsKeepsTheList();
    void shownListIsLoaded_data();
    void shownListIsLoaded();
    void changeWithoutCopyForCancel_data();
    void changeWithoutCopyForCancel();
    void cancelThatCannotRestore_data();
    void cancelThatCannotRestore();
    void namesShowAsWritten();
    void exportNames_data();
    void exportNames();
    void exportThatFails_data();
    void exportThatFails();
};

void TestSpotListDialog::initTestCase()
{
    qputenv("TARVIK_RESOURCES", QFile::encodeName(resources.path()));
    QVERIFY(spotfiles::write(resources.filePath(QStringLiteral("Spots.CIE")), spotfiles::numbered("Built", 3)));
    QCOMPARE(Qv_Tarvik_ApplicationPaths::resourceSpotListPath(), resources.filePath(QStringLiteral("Spots.CIE")));
    folder = Qv_Tarvik_ApplicationPaths::spotListDirPath();
    QVERIFY(!folder.isEmpty());
}

void TestSpotListDialog::init()
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QVERIFY(spotfiles::write(inFolder(QStringLiteral("a.CIE")), spotfiles::numbered("A", 10)));
    QVERIFY(spotfiles::write(inFolder(QStringLiteral("b.CIE")), spotfiles::numbered("B", 20)));
    QVERIFY(spotfiles::write(inFolder(QStringLiteral("my.list.CIE")), spotfiles::numbered("M", 2)));
    QVERIFY(spotfiles::write(inFolder(QStringLiteral("plain")), spotfiles::numbered("P", 1)));
}

void TestSpotListDialog::builtInList()
{
    Qv_Tarvik_SpotListDialog d(QString(), {});
    QCOMPARE(d.windowTitle(), QStringLiteral("Choose Spot List"));
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("cbbSpotList"));
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    // The built-in list is named while it is loaded, never shown as the folder's first list.
    QCOMPARE(texts, (QStringList{QStringLiteral("Default"), QStringLiteral("a"), QStringLiteral("b"),
                                 QStringLiteral("my"), QStringLiteral("plain")}));
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(shownRows(d), 3);
    QCOMPARE(rowWidget<QLabel>(d, "lblNameSpot", 2)->text(), QStringLiteral("Built2"));
    // Without opacities no opacity column, at any time.
    QVERIFY(!d.findChild<QLabel*>(QStringLiteral("lblOpacity"))->isVisibleTo(&d));
    QVERIFY(!rowWidget<QLineEdit>(d, "ledOpacitySpot", 0)->isVisibleTo(&d));
    QCOMPARE(d.spotOpacityList().size(), size_t(3));
    combo->setCurrentIndex(combo->findText(QStringLiteral("b")));
    QCOMPARE(shownRows(d), 16);
    QVERIFY(!rowWidget<QLineEdit>(d, "ledOpacitySpot", 0)->isVisibleTo(&d));
    QVERIFY(!d.findChild<QPushButton*>(QStringLiteral("pbnResetAll"))->isVisibleTo(&d));
    QCOMPARE(d.spotListName(), QStringLiteral("b.CIE"));
    // Once a list of the folder is chosen, the built-in list's item goes.
    QCOMPARE(combo->count(), 4);
    QCOMPARE(combo->currentText(), QStringLiteral("b"));
}

void TestSpotListDialog::rowsAndOpacities_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("rows");
    QTest::newRow("3 given for 20 spots") << QStringLiteral("b.CIE") << 3 << 16;
    QTest::newRow("20 given for 10 spots") << QStringLiteral("a.CIE") << 20 << 10;
    QTest::newRow("list is gone") << QStringLiteral("gone.CIE") << 5 << 0;
}

void TestSpotListDialog::rowsAndOpacities()
{
    QFETCH(QString, list);
    QFETCH(int, given);
    QFETCH(int, rows);
    std::vector<double> opacities;
    for (int i = 0; i < given; ++i)
        opacities.push_back(0.01 * (i + 1));
    Qv_Tarvik_SpotListDialog d(list, opacities);
    QCOMPARE(shownRows(d), rows);
    QCOMPARE(d.spotOpacityList().size(), size_t(rows));
    QCOMPARE(d.spotListName(), list);
    for (int i = 0; i < rows; ++i) {
        const QString field = rowWidget<QLineEdit>(d, "ledOpacitySpot", i)->text();
        const QString orig = rowWidget<QLabel>(d, "stxOpacitySpot", i)->text();
        if (i < given)
            QCOMPARE(field, QString::number((i + 1) * 1.0, 'f', 2));
        else
            QCOMPARE(field, orig);
        QVERIFY(rowWidget<QLineEdit>(d, "ledOpacitySpot", i)->isVisibleTo(&d));
    }
    if (rows > 0)
        QVERIFY(d.spotOpacityList()[0] == 0.01);
}

void TestSpotListDialog::typedOpacity()
{
    Qv_Tarvik_SpotListDialog d(QStringLiteral("a.CIE"), {0.5});
    QLineEdit* field = rowWidget<QLineEdit>(d, "ledOpacitySpot", 0);
    QCOMPARE(field->text(), QStringLiteral("50.00"));
    field->clear();
    const QList<double> expected{0.01, 0.1, 1.0, 1.0};
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(field, '0' + (i == 0 ? 1 : 0));
        QCOMPARE(d.spotOpacityList()[0], expected.at(i));
    }
    QCOMPARE(field->text(), QStringLiteral("1000"));
    field->clear();
    QTest::keyClicks(field, QStringLiteral("50,5"));
    QCOMPARE(d.spotOpacityList()[0], 0.5); // "50" was taken, "50," and "50,5" were not
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QCOMPARE(d.spotOpacityList()[0], 0.5);

    // Reset puts back the default value and text.
    d.findChild<QPushButton*>(QStringLiteral("pbnResetAll"))->click();
    QCOMPARE(field->text(), rowWidget<QLabel>(d, "stxOpacitySpot", 0)->text());
    QCOMPARE(QString::number(d.spotOpacityList()[0] * 100, 'f', 2), field->text());
}

void TestSpotListDialog::changeOfList()
{
    Qv_Tarvik_SpotListDialog d(QStringLiteral("a.CIE"), std::vector<double>(10, 0.25));
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("cbbSpotList"));
    QCOMPARE(combo->currentText(), QStringLiteral("a"));
    combo->setCurrentIndex(combo->findText(QStringLiteral("my")));
    QCOMPARE(d.spotListName(), QStringLiteral("my.list.CIE"));
    QCOMPARE(shownRows(d), 2);
    QCOMPARE(d.spotOpacityList().size(), size_t(2));
    for (int i = 0; i < 2; ++i)
        QCOMPARE(rowWidget<QLineEdit>(d, "ledOpacitySpot", i)->text(), rowWidget<QLabel>(d, "stxOpacitySpot", i)->text());
    QVERIFY(d.spotOpacityList()[0] != 0.25);
}

void TestSpotListDialog::deleteThenCancelRestores_data()
{
    QTest::addColumn<int>("commentLines"); // of 100 bytes each, in the list's header
    QTest::newRow("a list of a few kilobytes") << 0;
    // Larger than the pieces in which its copy for Cancel is made and put back.
    QTest::newRow("a list of 2.5 megabytes") << 25000;
}

void TestSpotListDialog::deleteThenCancelRestores()
{
    QFETCH(int, commentLines);
    if (commentLines > 0) {
        QByteArray text = contents(inFolder(QStringLiteral("a.CIE")));
        const QByteArray line = "# " + QByteArray(97, 'c') + '\n';
        text.insert(text.indexOf('\n') + 1, line.repeated(commentLines));
        QVERIFY(writeBytes(inFolder(QStringLiteral("a.CIE")), text));
        QCOMPARE(spotfiles::read(inFolder(QStringLiteral("a.CIE"))).size(), 10);
    }
    const QByteArray before = contents(inFolder(QStringLiteral("a.CIE")));
    std::vector<double> values;
    for (int i = 0; i < 10; ++i)
        values.push_back(0.05 * (i + 1));
    Qv_Tarvik_SpotListDialog d(QStringLiteral("a.CIE"), values);
    rowWidget<QPushButton>(d, "pbnDeleteSpot", 3)->click();
    QCOMPARE(shownRows(d), 9);
    QCOMPARE(spotfiles::read(inFolder(QStringLiteral("a.CIE"))),
             (QStringList{"A0", "A1", "A2", "A4", "A5", "A6", "A7", "A8", "A9"}));
    QCOMPARE(rowWidget<QLabel>(d, "lblNameSpot", 3)->text(), QStringLiteral("A4"));
    const std::vector<double> after{0.05, 0.10, 0.15, 0.25, 0.30, 0.35, 0.40, 0.45, 0.50};
    QCOMPARE(d.spotOpacityList().size(), after.size());
    for (size_t i = 0; i < after.size(); ++i)
        QVERIFY(qAbs(d.spotOpacityList()[i] - after[i]) < 1e-12);
    rowWidget<QPushButton>(d, "pbnDeleteSpot", 0)->click();
    QCOMPARE(spotfiles::read(inFolder(QStringLiteral("a.CIE"))).size(), 8);
    d.reject();
    QCOMPARE(contents(inFolder(QStringLiteral("a.CIE"))), before);
}

void TestSpotListDialog::deleteKeptOnOk()
{
    {
        Qv_Tarvik_SpotListDialog d(QStringLiteral("b.CIE"), {0.5});
        // A list of more than 16 spots: the rewrite keeps every remaining spot.
        rowWidget<QPushButton>(d, "pbnDeleteSpot", 0)->click();
        d.accept();
    }
    const QStringList names = spotfiles::read(inFolder(QStringLiteral("b.CIE")));
    QCOMPARE(names.size(), 19);
    QCOMPARE(names.first(), QStringLiteral("B1"));
    QCOMPARE(names.last(), QStringLiteral("B19"));
}

void TestSpotListDialog::deleteKeepsMeasuredRows_data()
{
    QTest::addColumn<int>("deleted");
    addOpacityColumn();
    QTest::addColumn<bool>("cancel");
    QTest::newRow("first, opacities at their defaults") << 0 << "defaults" << false;
    QTest::newRow("first, defaults as shown") << 0 << "as shown" << false;
    QTest::newRow("middle, opacities at their defaults") << 1 << "defaults" << false;
    QTest::newRow("last, opacities at their defaults") << 2 << "defaults" << false;
    QTest::newRow("first, one opacity typed") << 0 << "typed" << false;
    QTest::newRow("middle, opacities given") << 1 << "given" << false;
    QTest::newRow("last, one opacity typed") << 2 << "typed" << false;
    QTest::newRow("middle, one opacity typed, then Cancel") << 1 << "typed" << true;
}

// A Delete takes that spot's rows out of the list and nothing else: the other spots keep their
// ramps as measured, whatever the dialog prepared for its display and whichever opacities it
// shows. Cancel puts back the list as it was.
void TestSpotListDialog::deleteKeepsMeasuredRows()
{
    QFETCH(int, deleted);
    QFETCH(QString, opacities);
    QFETCH(bool, cancel);
    const QString file = inFolder(QStringLiteral("inks.CIE"));
    const QStringList spots{"Ink0", "Ink1", "Ink2"};
    QVERIFY(spotfiles::writeMeasured(file, spots));
    const QByteArray bytes = contents(file);
    const QStringList before = spotfiles::rows(file);
    QCOMPARE(before.size(), 45);

    auto d = openWithOpacities(QStringLiteral("inks.CIE"), opacities);
    rowWidget<QPushButton>(*d, "pbnDeleteSpot", deleted)->click();
    QCOMPARE(shownRows(*d), 2);
    if (cancel) {
        d->reject();
        QCOMPARE(contents(file), bytes);
        return;
    }
    d->accept();
    QStringList kept = spots;
    kept.removeAt(deleted);
    QCOMPARE(spotfiles::read(file), kept);
    QCOMPARE(spotfiles::rows(file), spotfiles::rowsOfSpots(before, kept));
}

void TestSpotListDialog::writesKeepMeasuredRows_data()
{
    QTest::addColumn<QString>("action"); // "export all", "export" (the second spot) or "append"
    addOpacityColumn();
    QTest::newRow("export all, opacities at their defaults") << "export all" << "defaults";
    QTest::newRow("export all, defaults as shown") << "export all" << "as shown";
    QTest::newRow("export all, one opacity typed") << "export all" << "typed";
    QTest::newRow("export all, opacities given") << "export all" << "given";
    QTest::newRow("export one spot, one opacity typed") << "export" << "typed";
    QTest::newRow("export one spot, opacities given") << "export" << "given";
    QTest::newRow("append, opacities at their defaults") << "append" << "defaults";
    QTest::newRow("append, one opacity typed") << "append" << "typed";
}

// Every write of a list from the dialog gives the spots' rows as they were measured: an export
// gives them back as the file held them, an append adds the other list's rows to them.
void TestSpotListDialog::writesKeepMeasuredRows()
{
    QFETCH(QString, action);
    QFETCH(QString, opacities);
    const QString file = inFolder(QStringLiteral("inks.CIE"));
    QVERIFY(spotfiles::writeMeasured(file, {"Ink0", "Ink1", "Ink2"}));
    const QStringList before = spotfiles::rows(file);
    const QString more = outside.filePath(QStringLiteral("more.CIE"));
    // Measured on paper alone: its tint model makes up the ramps over grey and black.
    QVERIFY(spotfiles::writeMeasured(more, {"Extra0", "Extra1"}, true));

    auto d = openWithOpacities(QStringLiteral("inks.CIE"), opacities);
    QTemporaryDir target;
    const QString written = target.filePath(QStringLiteral("out.CIE"));
    if (action == QLatin1String("append")) {
        answerFileDialog(more);
        d->findChild<QPushButton*>(QStringLiteral("pbnAppendList"))->click();
        QCOMPARE(shownRows(*d), 5);
        d->accept();
        QCOMPARE(spotfiles::rows(file), before + spotfiles::rows(more));
        return;
    }
    answerFileDialogOnce(written);
    if (action == QLatin1String("export all"))
        d->findChild<QPushButton*>(QStringLiteral("pbnExportAll"))->click();
    else
        rowWidget<QPushButton>(*d, "pbnExportSpot", 1)->click();
    const QStringList expected =
        action == QLatin1String("export all") ? before : spotfiles::rowsOfSpots(before, {"Ink1"});
    QCOMPARE(spotfiles::rows(written), expected);
    // The list itself is not touched by an export.
    QCOMPARE(spotfiles::rows(file), before);
}

void TestSpotListDialog::builtInListTakesNoChanges()
{
    const QByteArray before = contents(Qv_Tarvik_ApplicationPaths::resourceSpotListPath());
    Qv_Tarvik_SpotListDialog d(QString(), {0.5, 0.5, 0.5});
    rowWidget<QPushButton>(d, "pbnDeleteSpot", 0)->click();
    QCOMPARE(shownRows(d), 3);
    // Append is not offered for the built-in list: a click does nothing.
    d.findChild<QPushButton*>(QStringLiteral("pbnAppendList"))->click();
    QCOMPARE(shownRows(d), 3);
    QCOMPARE(contents(Qv_Tarvik_ApplicationPaths::resourceSpotListPath()), before);
}

void TestSpotListDialog::appendOnlyToAListFile_data()
{
    QTest::addColumn<QString>("list");   // the list shown when the dialog opens; empty: the built-in one
    QTest::addColumn<QString>("reason"); // the disabled button's tooltip; empty: Append is offered
    QTest::addColumn<QString>("then");   // the list then chosen or imported, empty for none
    const QString builtIn =
        QStringLiteral("The built-in list takes no further spots: import a list, or choose one, first.");
    QTest::newRow("the built-in list") << QString() << builtIn << QString();
    QTest::newRow("the built-in list, then a list of the folder chosen") << QString() << builtIn << "b";
    QTest::newRow("the built-in list, then a list imported") << QString() << builtIn << "imported";
    QTest::newRow("a list whose file is gone")
        << "gone.CIE"
        << "Spot List 'gone.CIE' cannot be read, so nothing can be appended to it: import a list, or choose "
           "another, first."
        << QString();
    QTest::newRow("a list whose file is gone, then a list of the folder chosen")
        << "gone.CIE"
        << "Spot List 'gone.CIE' cannot be read, so nothing can be appended to it: import a list, or choose "
           "another, first."
        << "a";
    QTest::newRow("a list of the folder") << "a.CIE" << QString() << QString();
}

// Append adds to the list file shown. Where there is none to add to, the button is not offered
// and its tooltip says why and what to do; once a list file is shown, it is offered.
void TestSpotListDialog::appendOnlyToAListFile()
{
    QFETCH(QString, list);
    QFETCH(QString, reason);
    QFETCH(QString, then);
    Qv_Tarvik_SpotListDialog d(list, {});
    auto* append = d.findChild<QPushButton*>(QStringLiteral("pbnAppendList"));
    QCOMPARE(append->isEnabled(), reason.isEmpty());
    QCOMPARE(append->toolTip(), reason);
    if (then.isEmpty())
        return;
    if (then == QLatin1String("imported")) {
        QVERIFY(spotfiles::write(outside.filePath(QStringLiteral("first.CIE")), spotfiles::numbered("F", 5)));
        answerFiles(outside.path(), {QStringLiteral("first.CIE")});
        d.findChild<QPushButton*>(QStringLiteral("pbnImport"))->click();
        QCOMPARE(d.spotListName(), QStringLiteral("first.CIE"));
    } else {
        auto* combo = d.findChild<QComboBox*>(QStringLiteral("cbbSpotList"));
        combo->setCurrentIndex(combo->findText(then));
        QCOMPARE(d.spotListName(), then + QStringLiteral(".CIE"));
    }
    QVERIFY(append->isEnabled());
    QCOMPARE(append->toolTip(), QString());
    // And it appends.
    QVERIFY(spotfiles::write(outside.filePath(QStringLiteral("more.CIE")), spotfiles::numbered("Q", 1)));
    const int rows = shownRows(d);
    answerFileDialog(outside.filePath(QStringLiteral("more.CIE")));
    append->click();
    QCOMPARE(shownRows(d), std::min(rows + 1, 16));
    QCOMPARE(spotfiles::read(Qv_Tarvik_ApplicationPaths::spotListFilePath(d.spotListName())).last(),
             QStringLiteral("Q0"));
}

void TestSpotListDialog::exportAllOnlyWithSpots_data()
{
    QTest::addColumn<QString>("list");   // the list shown when the dialog opens; empty: the built-in one
    QTest::addColumn<bool>("installed"); // whether the built-in list's file is there
    QTest::addColumn<QString>("reason"); // the disabled button's tooltip; empty: Export All is offered
    QTest::addColumn<QString>("then");   // the list then chosen, empty for none
    const QString notInstalled = QStringLiteral("The built-in list is not installed, so there are no spots to "
                                                "export: import a list, or choose one, first.");
    const QString gone = QStringLiteral("Spot List 'gone.CIE' cannot be read, so there are no spots to export: "
                                        "import a list, or choose another, first.");
    QTest::newRow("the built-in list") << QString() << true << QString() << QString();
    QTest::newRow("the built-in list, not installed") << QString() << false << notInstalled << QString();
    QTest::newRow("the built-in list, not installed, then a list chosen") << QString() << false << notInstalled << "b";
    QTest::newRow("a list whose file is gone") << "gone.CIE" << true << gone << QString();
    QTest::newRow("a list whose file is gone, then a list chosen") << "gone.CIE" << true << gone << "a";
    QTest::newRow("a list of the folder") << "my.list.CIE" << true << QString() << QString();
}

// Export All writes the spots of the list shown. Where no list loaded there are none, and the
// button is not offered: its tooltip says why and what to do. Where it is offered, it exports.
void TestSpotListDialog::exportAllOnlyWithSpots()
{
    QFETCH(QString, list);
    QFETCH(bool, installed);
    QFETCH(QString, reason);
    QFETCH(QString, then);
    const QString builtIn = resources.filePath(QStringLiteral("Spots.CIE"));
    const QString away = resources.filePath(QStringLiteral("away"));
    if (!installed)
        QVERIFY(QFile::rename(builtIn, away));
    const auto reinstall = qScopeGuard([&] {
        if (!installed)
            QFile::rename(away, builtIn);
    });
    Qv_Tarvik_SpotListDialog d(list, {});
    auto* exportAll = d.findChild<QPushButton*>(QStringLiteral("pbnExportAll"));
    QCOMPARE(exportAll->isEnabled(), reason.isEmpty());
    QCOMPARE(exportAll->toolTip(), reason);
    if (!then.isEmpty()) {
        auto* combo = d.findChild<QComboBox*>(QStringLiteral("cbbSpotList"));
        combo->setCurrentIndex(combo->findText(then));
        QCOMPARE(d.spotListName(), then + QStringLiteral(".CIE"));
        QVERIFY(exportAll->isEnabled());
        QCOMPARE(exportAll->toolTip(), QString());
    }
    if (!exportAll->isEnabled())
        return;
    QTemporaryDir target;
    answerFileDialogOnce(target.filePath(QStringLiteral("all.CIE")));
    exportAll->click();
    const QString shown = then.isEmpty() ? list : then + QStringLiteral(".CIE");
    QCOMPARE(spotfiles::read(target.filePath(QStringLiteral("all.CIE"))),
             spotfiles::read(shown.isEmpty() ? builtIn : inFolder(shown)));
}

void TestSpotListDialog::listWithoutSpotsSaysWhy_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString measured = outside.filePath(QStringLiteral("measured.CIE"));
    QVERIFY(spotfiles::writeMeasured(measured, {"Ink0", "Ink1"}));
    const QByteArray text = contents(measured);
    QVERIFY(text.contains("KEYWORD\tCONTROL\n"));
    QTest::newRow("its CONTROL column not declared") << QByteArray(text).replace("KEYWORD\tCONTROL\n", "");
    QTest::newRow("tint labels the reader does not know") << QByteArray(text).replace("PAPER_", "SOLID_")
                                                                 .replace("GREY_", "GRAU_")
                                                                 .replace("BLACK_", "DARK_");
}

// A list put into the folder by hand, never checked as an import checks it, shows no spots:
// the dialog says why, in the words the import of the same file gives, and offers nothing that
// needs spots. A list with spots chosen then is offered as any other.
void TestSpotListDialog::listWithoutSpotsSaysWhy()
{
    QFETCH(QByteArray, bytes);
    const QString name = QStringLiteral("hand.CIE");
    QVERIFY(writeBytes(outside.filePath(name), bytes));
    QString message;
    {
        Qv_Tarvik_SpotListDialog importer(QStringLiteral("a.CIE"), {});
        answerFiles(outside.path(), {name});
        answerMessageBox(QMessageBox::Ok, &message);
        importer.findChild<QPushButton*>(QStringLiteral("pbnImport"))->click();
    }
    const QString refused = QStringLiteral("Cannot import Spot List 'hand.CIE': ");
    QVERIFY2(message.startsWith(refused), qPrintable(message));
    const QString reason = message.mid(refused.size());
    QVERIFY(writeBytes(inFolder(name), bytes));

    Qv_Tarvik_SpotListDialog d(name, {0.5});
    QCOMPARE(shownRows(d), 0);
    auto* why = d.findChild<QLabel*>(QStringLiteral("stxNoSpots"));
    QVERIFY(why);
    QVERIFY(why->isVisibleTo(&d));
    QCOMPARE(why->text(), QStringLiteral("Spot List 'hand.CIE' shows no spots: ") + reason);
    auto* append = d.findChild<QPushButton*>(QStringLiteral("pbnAppendList"));
    auto* exportAll = d.findChild<QPushButton*>(QStringLiteral("pbnExportAll"));
    for (QPushButton* button : {append, exportAll}) {
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        QVERIFY2(button->toolTip().startsWith(QStringLiteral("Spot List 'hand.CIE' shows no spots, so ")),
                 qPrintable(button->toolTip()));
    }
    // A click that reaches them all the same leaves the file alone.
    append->click();
    exportAll->click();
    QCOMPARE(contents(inFolder(name)), bytes);

    auto* combo = d.findChild<QComboBox*>(QStringLiteral("cbbSpotList"));
    combo->setCurrentIndex(combo->findText(QStringLiteral("a")));
    QCOMPARE(shownRows(d), 10);
    QVERIFY(!why->isVisibleTo(&d));
    QVERIFY(append->isEnabled());
    QVERIFY(exportAll->isEnabled());
}

void TestSpotListDialog::importFiles()
{
    QVERIFY(spotfiles::write(outside.filePath(QStringLiteral("new1.CIE")), spotfiles::numbered("N", 2)));
    QVERIFY(spotfiles::write(outside.filePath(QStringLiteral("new2.CIE")), spotfiles::numbered("O", 2)));
    QVERIFY(spotfiles::write(outside.filePath(QStringLiteral("a.CIE")), spotfiles::numbered("X", 1)));
    const QByteArray existing = contents(inFolder(QStringLiteral("a.CIE")));

    Qv_Tarvik_SpotListDialog d(QStringLiteral("b.CIE"), {});
    QString message;
    answerFiles(outside.path(), {QStringLiteral("a.CIE"), QStringLiteral("new1.CIE"), QStringLiteral("new2.CIE")});
    answerMessageBox(QMessageBox::Ok, &message);
    d.findChild<QPushButton*>(QStringLiteral("pbnImport"))->click();
    QCOMPARE(message, QStringLiteral("Cannot import Spot List 'a.CIE' because it is already present!"));
    QCOMPARE(contents(inFolder(QStringLiteral("a.CIE"))), existing);
    QVERIFY(QFile::exists(inFolder(QStringLiteral("new1.CIE"))));
    QVERIFY(QFile::exists(inFolder(QStringLiteral("new2.CIE"))));
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("cbbSpotList"));
    QVERIFY(combo->findText(QStringLiteral("new1")) >= 0);
    QCOMPARE(combo->currentText(), QStringLiteral("b"));
    QCOMPARE(d.spotListName(), QStringLiteral("b.CIE"));
    d.reject();
    QVERIFY(QFile::exists(inFolder(QStringLiteral("new2.CIE"))));
}

void TestSpotListDialog::importIntoEmptyFolder_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("emptyFolder");
    QTest::addColumn<int>("opacities");
    QTest::newRow("empty folder, built-in list") << QString() << true << 0;
    QTest::newRow("empty folder, list gone, with opacities") << QStringLiteral("gone.CIE") << true << 4;
    QTest::newRow("lists in the folder, built-in list") << QString() << false << 0;
}

// Where nothing of the folder was shown, the imported list is loaded and shown at once: as the
// combo's current item it could not be chosen otherwise.
void TestSpotListDialog::importIntoEmptyFolder()
{
    QFETCH(QString, list);
    QFETCH(bool, emptyFolder);
    QFETCH(int, opacities);
    if (emptyFolder) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
    QVERIFY(spotfiles::write(outside.filePath(QStringLiteral("first.CIE")), spotfiles::numbered("F", 5)));
    Qv_Tarvik_SpotListDialog d(list, std::vector<double>(size_t(opacities), 0.25));
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("cbbSpotList"));
    answerFiles(outside.path(), {QStringLiteral("first.CIE")});
    d.findChild<QPushButton*>(QStringLiteral("pbnImport"))->click();
    QCOMPARE(combo->currentText(), QStringLiteral("first"));
    QCOMPARE(d.spotListName(), QStringLiteral("first.CIE"));
    QCOMPARE(shownRows(d), 5);
    QCOMPARE(rowWidget<QLabel>(d, "lblNameSpot", 4)->text(), QStringLiteral("F4"));
    QCOMPARE(d.spotOpacityList().size(), size_t(5));
    if (opacities > 0) {
        // The new list's own opacities, as for any change of list.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(rowWidget<QLineEdit>(d, "ledOpacitySpot", i)->text(),
                     rowWidget<QLabel>(d, "stxOpacitySpot", i)->text());
        QVERIFY(d.spotOpacityList()[0] != 0.25);
    }
    d.accept();
    QCOMPARE(spotfiles::read(inFolder(QStringLiteral("first.CIE"))).size(), 5);
}

void TestSpotListDialog::importRefusesUnreadableLists_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QString good = outside.filePath(QStringLiteral("good.CIE"));
    spotfiles::write(good, spotfiles::numbered("G", 2));
    const QByteArray text = contents(good);
    const int begin = text.indexOf("BEGIN_DATA\n");
    const int end = text.indexOf("END_DATA\n", begin);
    QByteArray commas = text;
    for (int i = begin; i < end; ++i)
        if (commas[i] == '.')
            commas[i] = ',';
    QTest::newRow("decimal commas")
        << commas << "its numbers are written with a decimal comma; measurement files take a decimal point";
    // Cut as files are cut: inside a value, at a line end, and with END_DATA after some rows.
    QVERIFY(text.contains("NUMBER_OF_SETS\t6\n"));
    const int third = text.indexOf('\n', text.indexOf('\n', begin + 11) + 1) + 1; // after two rows
    QTest::newRow("cut inside a value")
        << text.left(end - 12) << "the file is cut short: its data breaks off after set 5 of 6, without END_DATA";
    QTest::newRow("cut at a line end")
        << text.left(third) << "the file is cut short: its data breaks off after set 2 of 6, without END_DATA";
    QTest::newRow("END_DATA after 2 of 6 rows")
        << text.left(third) + text.mid(end) << "the file is cut short: 2 of 6 sets";
    QTest::newRow("empty") << QByteArray() << "the file cannot be read, or it is empty";
    const QByteArray labOnly = "BEGIN_DATA_FORMAT\nSAMPLE_LOC CONTROL LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n"
                               "Red PAPER_0 95 0 0\nRed PAPER_100 50 70 40\nEND_DATA\n";
    QTest::newRow("tint ramps without spectra")
        << QByteArray("KEYWORD CONTROL\nKEYWORD SAMPLE_LOC\n" + labOnly) << "its tint ramps carry no spectra that a spot can be made of";
    QTest::newRow("measurements without tint ramps")
        << QByteArray("BEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n1 50 0 0\n"
                      "END_DATA\n")
        << "it holds no tint ramp of a spot (patches labelled PAPER_, GREY_ or BLACK_)";
}

// A list that would be listed and show no spots is refused with the reader's reason, and
// nothing of it is copied; the other chosen files are still imported.
void TestSpotListDialog::importRefusesUnreadableLists()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString bad = outside.filePath(QStringLiteral("bad.CIE"));
    QVERIFY(writeBytes(bad, bytes));
    QVERIFY(spotfiles::write(outside.filePath(QStringLiteral("next.CIE")), spotfiles::numbered("N", 2)));
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

    Qv_Tarvik_SpotListDialog d(QStringLiteral("a.CIE"), {});
    QString message;
    answerFiles(outside.path(), {QStringLiteral("bad.CIE"), QStringLiteral("next.CIE")});
    answerMessageBox(QMessageBox::Ok, &message);
    d.findChild<QPushButton*>(QStringLiteral("pbnImport"))->click();
    QCOMPARE(message, QStringLiteral("Cannot import Spot List 'bad.CIE': ") + reason);
    QStringList expected = QStringList(before) << QStringLiteral("next.CIE");
    QStringList now = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    expected.sort();
    now.sort();
    QCOMPARE(now, expected);
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("cbbSpotList"));
    QCOMPARE(combo->findText(QStringLiteral("bad")), -1);
    QCOMPARE(combo->currentText(), QStringLiteral("a"));
    QCOMPARE(d.spotListName(), QStringLiteral("a.CIE"));
    QCOMPARE(shownRows(d), 10);
}

void TestSpotListDialog::appendList()
{
    const QByteArray before = contents(inFolder(QStringLiteral("my.list.CIE")));
    QVERIFY(spotfiles::write(outside.filePath(QStringLiteral("more.CIE")), spotfiles::numbered("Q", 3)));
    Qv_Tarvik_SpotListDialog d(QStringLiteral("my.list.CIE"), {0.5, 0.5});
    answerFileDialog(outside.filePath(QStringLiteral("more.CIE")));
    d.findChild<QPushButton*>(QStringLiteral("pbnAppendList"))->click();
    QCOMPARE(spotfiles::read(inFolder(QStringLiteral("my.list.CIE"))),
             (QStringList{"M0", "M1", "Q0", "Q1", "Q2"}));
    QCOMPARE(shownRows(d), 5);
    QCOMPARE(d.spotOpacityList().size(), size_t(5));
    QCOMPARE(d.spotOpacityList()[0], 0.5);
    d.reject();
    QCOMPARE(contents(inFolder(QStringLiteral("my.list.CIE"))), before);
}

void TestSpotListDialog::appendRefusesUnreadableLists_data()
{
    importRefusesUnreadableLists_data();
}

// A list the reader refuses is not appended: the dialog says why, as an import does, and the
// user's list stays as it was, on disk and in the dialog.
void TestSpotListDialog::appendRefusesUnreadableLists()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString bad = outside.filePath(QStringLiteral("bad.CIE"));
    QVERIFY(writeBytes(bad, bytes));
    const QByteArray before = contents(inFolder(QStringLiteral("my.list.CIE")));

    Qv_Tarvik_SpotListDialog d(QStringLiteral("my.list.CIE"), {0.5, 0.5});
    QString message;
    answerFileDialog(bad);
    answerMessageBox(QMessageBox::Ok, &message);
    d.findChild<QPushButton*>(QStringLiteral("pbnAppendList"))->click();
    QCOMPARE(message, QStringLiteral("Cannot append Spot List 'bad.CIE': ") + reason);
    QCOMPARE(contents(inFolder(QStringLiteral("my.list.CIE"))), before);
    QCOMPARE(shownRows(d), 2);
    QCOMPARE(d.spotOpacityList().size(), size_t(2));
}

void TestSpotListDialog::rewriteThatFailsKeepsTheList_data()
{
    QTest::addColumn<bool>("append"); // else a spot is deleted
    QTest::newRow("append") << true;
    QTest::newRow("delete") << false;
}

// The user's list is rewritten after Append and Delete; where its folder refuses the new file,
// the dialog says why, and the list stays as it was, on disk and in the dialog.
void TestSpotListDialog::rewriteThatFailsKeepsTheList()
{
    QFETCH(bool, append);
    QVERIFY(spotfiles::write(outside.filePath(QStringLiteral("more.CIE")), spotfiles::numbered("Q", 3)));
    const QByteArray before = contents(inFolder(QStringLiteral("a.CIE")));
    std::vector<double> values;
    for (int i = 0; i < 10; ++i)
        values.push_back(0.05 * (i + 1));
    Qv_Tarvik_SpotListDialog d(QStringLiteral("a.CIE"), values);
    QString message;
    {
        WithdrawnRights readOnly(folder, 0555);
        QVERIFY(readOnly.unwritable());
        answerMessageBox(QMessageBox::Ok, &message);
        if (append) {
            answerFileDialog(outside.filePath(QStringLiteral("more.CIE")));
            d.findChild<QPushButton*>(QStringLiteral("pbnAppendList"))->click();
        } else {
            rowWidget<QPushButton>(d, "pbnDeleteSpot", 3)->click();
        }
    }
    // The system's reason, in the words of the system's language.
    QCOMPARE(message, QStringLiteral("Cannot change Spot List 'a.CIE': ") +
                          QString::fromLocal8Bit(std::strerror(EACCES)));
    QCOMPARE(contents(inFolder(QStringLiteral("a.CIE"))), before);
    QCOMPARE(shownRows(d), 10);
    QCOMPARE(rowWidget<QLabel>(d, "lblNameSpot", 3)->text(), QStringLiteral("A3"));
    QCOMPARE(d.spotOpacityList().size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        QVERIFY(qAbs(d.spotOpacityList()[i] - values[i]) < 1e-12);
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, (QStringList{"a.CIE", "b.CIE", "my.list.CIE", "plain"}));
}

void TestSpotListDialog::shownListIsLoaded_data()
{
    QTest::addColumn<QString>("list");   // the chosen list; empty: the built-in one
    QTest::addColumn<bool>("onlyOne");   // the folder holds only.CIE alone, else the four lists
    QTest::addColumn<QString>("shown");  // the combo's text
    QTest::addColumn<bool>("listed");    // shown as an item of the folder
    QTest::addColumn<int>("rows");
    QTest::newRow("built-in list, one list in the folder") << QString() << true << "Default" << false << 3;
    QTest::newRow("built-in list, four lists in the folder") << QString() << false << "Default" << false << 3;
    QTest::newRow("list gone, one list in the folder") << "gone.CIE" << true << "gone" << false << 0;
    QTest::newRow("the one list of the folder") << "only.CIE" << true << "only" << true << 5;
    QTest::newRow("a list of the folder") << "b.CIE" << false << "b" << true << 16;
}

// The combo shows the list loaded: never an item of the folder while another list is loaded.
// The first item, chosen, is loaded (as after a dialog that was cancelled), and OK gives it.
void TestSpotListDialog::shownListIsLoaded()
{
    QFETCH(QString, list);
    QFETCH(bool, onlyOne);
    QFETCH(QString, shown);
    QFETCH(bool, listed);
    QFETCH(int, rows);
    if (onlyOne) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QVERIFY(spotfiles::write(inFolder(QStringLiteral("only.CIE")), spotfiles::numbered("O", 5)));
    }
    {
        Qv_Tarvik_SpotListDialog cancelled(list, {});
        cancelled.reject();
    }
    Qv_Tarvik_SpotListDialog d(list, {});
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("cbbSpotList"));
    QCOMPARE(combo->currentText(), shown);
    QCOMPARE(combo->count(), (onlyOne ? 1 : 4) + (listed ? 0 : 1));
    QCOMPARE(shownRows(d), rows);
    QCOMPARE(d.spotListName(), list);
    // The list loaded chosen again is no change.
    combo->setCurrentIndex(-1);
    combo->setCurrentIndex(combo->findText(shown));
    QCOMPARE(d.spotListName(), list);
    QCOMPARE(shownRows(d), rows);
    const QString first = onlyOne ? QStringLiteral("only.CIE") : QStringLiteral("a.CIE");
    const QString firstShown = first.section(QLatin1Char('.'), 0, 0);
    if (firstShown != shown) {
        combo->setCurrentIndex(combo->findText(firstShown));
        QCOMPARE(combo->count(), onlyOne ? 1 : 4);
    }
    QCOMPARE(d.spotListName(), first);
    QCOMPARE(combo->currentText(), firstShown);
    QCOMPARE(shownRows(d), onlyOne ? 5 : 10);
    QCOMPARE(rowWidget<QLabel>(d, "lblNameSpot", 4)->text(), onlyOne ? QStringLiteral("O4") : QStringLiteral("A4"));
    d.accept();
    QCOMPARE(d.spotListName(), first);
}

void TestSpotListDialog::changeWithoutCopyForCancel_data()
{
    QTest::addColumn<bool>("append");        // else a spot is deleted
    QTest::addColumn<QString>("hindrance");  // "unreadable list", "no temporary folder" or "grown to N bytes"
    QTest::addColumn<QString>("reason");     // what the message ends with; empty: a folder's reason
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    QTest::newRow("delete, unreadable list") << false << "unreadable list" << denied;
    QTest::newRow("delete, no temporary folder") << false << "no temporary folder" << QString();
    QTest::newRow("append, no temporary folder") << true << "no temporary folder" << QString();
    // The list file grows on disk (sparse: it takes neither disk nor memory) after the dialog
    // loaded it: no copy is made of what no list can be, and nothing of it is read.
    const QString tooLarge = QStringLiteral("the file is larger than any measurement file (more than 512 MB)");
    QTest::newRow("delete, list grown one byte past the bound")
        << false << QStringLiteral("grown to %1 bytes").arg((qint64(512) << 20) + 1) << tooLarge;
    QTest::newRow("delete, list grown to three gigabytes")
        << false << QStringLiteral("grown to %1 bytes").arg(qint64(3) << 30) << tooLarge;
}

// A list whose copy for Cancel cannot be kept is not changed: the dialog says why, and the list
// stays as it was, on disk and in the dialog.
void TestSpotListDialog::changeWithoutCopyForCancel()
{
    QFETCH(bool, append);
    QFETCH(QString, hindrance);
    QFETCH(QString, reason);
    QVERIFY(spotfiles::write(outside.filePath(QStringLiteral("more.CIE")), spotfiles::numbered("Q", 3)));
    const QString list = inFolder(QStringLiteral("a.CIE"));
    Qv_Tarvik_SpotListDialog d(QStringLiteral("a.CIE"), std::vector<double>(10, 0.3));
    const QString grown = QStringLiteral("grown to ");
    if (hindrance.startsWith(grown)) {
        QFile file(list);
        QVERIFY(file.resize(hindrance.mid(grown.size()).section(QLatin1Char(' '), 0, 0).toLongLong()));
    }
    // What the list's file is: its bytes, or the size of one too large to read in a test.
    auto state = [&] {
        const QFileInfo info(list);
        return info.size() > (qint64(1) << 20) ? QByteArray::number(info.size()) : contents(list);
    };
    const QByteArray before = state();
    QString message;
    {
        // No temporary folder: TMPDIR names a folder that takes no new one. (A TMPDIR that is no
        // folder at all would not serve: Qt then makes its temporary folders in the root.)
        const QByteArray tmp = qgetenv("TMPDIR");
        const auto restoreTmp = qScopeGuard([&] { qputenv("TMPDIR", tmp); });
        std::unique_ptr<WithdrawnRights> withdrawn;
        if (hindrance == QLatin1String("unreadable list")) {
            withdrawn = std::make_unique<WithdrawnRights>(list, 0);
            QVERIFY(withdrawn->unreadable());
        } else if (hindrance == QLatin1String("no temporary folder")) {
            const QString locked = outside.filePath(QStringLiteral("locked"));
            QVERIFY(QDir().mkpath(locked));
            qputenv("TMPDIR", QFile::encodeName(locked));
            withdrawn = std::make_unique<WithdrawnRights>(locked, 0555);
            QVERIFY(withdrawn->unwritable());
        }
        if (append)
            answerFileDialog(outside.filePath(QStringLiteral("more.CIE")));
        answerMessageBox(QMessageBox::Ok, &message);
        if (append)
            d.findChild<QPushButton*>(QStringLiteral("pbnAppendList"))->click();
        else
            rowWidget<QPushButton>(d, "pbnDeleteSpot", 3)->click();
    }
    const QString said = QStringLiteral("Cannot change Spot List 'a.CIE': no copy of it can be kept for Cancel to put "
                                        "back: ");
    if (reason.isEmpty())
        QVERIFY2(message.startsWith(said + QStringLiteral("no temporary folder can be made: ")), qPrintable(message));
    else
        QCOMPARE(message, said + reason);
    QCOMPARE(state(), before);
    QCOMPARE(shownRows(d), 10);
    QCOMPARE(rowWidget<QLabel>(d, "lblNameSpot", 3)->text(), QStringLiteral("A3"));
    QCOMPARE(d.spotOpacityList(), std::vector<double>(10, 0.3));
    // Nothing changed, nothing to put back.
    d.reject();
    QCOMPARE(state(), before);
}

void TestSpotListDialog::cancelThatCannotRestore_data()
{
    QTest::addColumn<QString>("hindrance"); // "read-only folder" or "a folder in its place"
    QTest::addColumn<QString>("failed");    // the list that could not be put back
    QTest::addColumn<int>("error");
    QTest::newRow("read-only folder") << "read-only folder" << "a.CIE" << EACCES;
    QTest::newRow("a folder in the place of one of two lists") << "a folder in its place" << "b.CIE" << EISDIR;
}

// Cancel puts back what it can; a list it cannot put back is named with the reason, and the
// dialog stays open with what the files hold. Cancel, once the list can be written, puts it back.
void TestSpotListDialog::cancelThatCannotRestore()
{
    QFETCH(QString, hindrance);
    QFETCH(QString, failed);
    QFETCH(int, error);
    const QByteArray a = contents(inFolder(QStringLiteral("a.CIE")));
    const QByteArray b = contents(inFolder(QStringLiteral("b.CIE")));
    Qv_Tarvik_SpotListDialog d(QStringLiteral("a.CIE"), {});
    d.show();
    rowWidget<QPushButton>(d, "pbnDeleteSpot", 3)->click();
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("cbbSpotList"));
    const bool both = hindrance == QLatin1String("a folder in its place");
    if (both) {
        combo->setCurrentIndex(combo->findText(QStringLiteral("b")));
        rowWidget<QPushButton>(d, "pbnDeleteSpot", 0)->click();
        QCOMPARE(spotfiles::read(inFolder(QStringLiteral("b.CIE"))).size(), 19);
    }
    const QString blocked = inFolder(failed);
    QString message;
    {
        std::unique_ptr<WithdrawnRights> readOnly;
        if (both) {
            QVERIFY(QFile::remove(blocked));
            QVERIFY(QDir().mkdir(blocked));
        } else {
            readOnly = std::make_unique<WithdrawnRights>(folder, 0555);
            QVERIFY(readOnly->unwritable());
        }
        answerMessageBox(QMessageBox::Ok, &message);
        d.reject();
    }
    QCOMPARE(message, QStringLiteral("Cannot restore Spot List '%1': %2\nThe dialog stays open: Cancel tries again, "
                                     "OK keeps the changes.")
                          .arg(failed, QString::fromLocal8Bit(std::strerror(error))));
    QVERIFY(d.isVisible());
    if (both) {
        // The other list is back, and shown as it is back.
        QCOMPARE(contents(inFolder(QStringLiteral("a.CIE"))), a);
        QVERIFY(QDir().rmdir(blocked));
        QCOMPARE(shownRows(d), 0);
    } else {
        QCOMPARE(spotfiles::read(inFolder(QStringLiteral("a.CIE"))).size(), 9);
        QCOMPARE(shownRows(d), 9);
    }
    d.reject();
    QVERIFY(!d.isVisible());
    QCOMPARE(contents(inFolder(QStringLiteral("a.CIE"))), a);
    QCOMPARE(contents(inFolder(QStringLiteral("b.CIE"))), b);
}

void TestSpotListDialog::namesShowAsWritten()
{
    QVERIFY(spotfiles::write(inFolder(QStringLiteral("markup.CIE")), spotfiles::numbered("<img src=x width=90>", 2)));
    Qv_Tarvik_SpotListDialog d(QStringLiteral("markup.CIE"), {});
    QCOMPARE(rowWidget<QLabel>(d, "lblNameSpot", 1)->text(), QStringLiteral("<img src=x width=90>1"));
    const MarkupCheck check = markupCheck(&d, QStringLiteral("<img"));
    QCOMPARE(check.shown, 2);
    QVERIFY2(check.asMarkup.isEmpty(), qPrintable(check.asMarkup.join(QLatin1Char(' '))));
}

void TestSpotListDialog::exportNames_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("spots");
    QTest::addColumn<int>("replacing");  // the answer about a file there under the name written; 0: none there
    const int none = 0;
    const int yes = int(QMessageBox::Yes);
    const int no = int(QMessageBox::No);
    QTest::newRow("all, lower-case extension")
        << true << "spots.cie" << "spots.cie" << spotfiles::numbered("B", 20) << none;
    QTest::newRow("one, another extension") << false << "one.txt" << "one.txt.CIE" << QStringList{"B2"} << none;
    QTest::newRow("one, no extension") << false << "one" << "one.CIE" << QStringList{"B2"} << none;
    QTest::newRow("one, extension") << false << "two.CIE" << "two.CIE" << QStringList{"B2"} << none;
    // The question names the file written, whether the dialog or the export adds its suffix.
    QTest::newRow("one, no extension, over a file kept") << false << "one" << "one.CIE" << QStringList() << no;
    QTest::newRow("all, lower-case extension, over a file replaced")
        << true << "spots.cie" << "spots.cie" << spotfiles::numbered("B", 20) << yes;
    QTest::newRow("all, lower-case extension, over a file kept")
        << true << "spots.cie" << "spots.cie" << QStringList() << no;
}

void TestSpotListDialog::exportNames()
{
    QFETCH(bool, all);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QStringList, spots);
    QFETCH(int, replacing);
    QTemporaryDir target;
    if (replacing) {
        QFile old(target.filePath(written));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("kept");
    }
    Qv_Tarvik_SpotListDialog d(QStringLiteral("b.CIE"), {0.5});
    answerFileDialogOnce(target.filePath(typed));
    QString question;
    if (replacing)
        answerMessageBox(QMessageBox::StandardButton(replacing), &question);
    if (all)
        d.findChild<QPushButton*>(QStringLiteral("pbnExportAll"))->click();
    else
        rowWidget<QPushButton>(d, "pbnExportSpot", 2)->click();
    if (replacing)
        QCOMPARE(question, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(written));
    const QString said = d.findChild<QLabel*>(QStringLiteral("stxExported"))->text();
    if (replacing == int(QMessageBox::No)) {
        QFile old(target.filePath(written));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("kept"));
        QVERIFY2(said.isEmpty(), qPrintable(said));
    } else {
        QCOMPARE(spotfiles::read(target.filePath(written)), spots);
        // A success says where it wrote, in the dialog, without a message to answer.
        QCOMPARE(said, QStringLiteral("Exported to ") + QDir::toNativeSeparators(target.filePath(written)));
    }
}

void TestSpotListDialog::exportThatFails_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("place"); // under the target folder
    QTest::addColumn<int>("error");     // whose system reason is said
    QTest::newRow("all, under a file") << true << "file/spots.CIE" << ENOTDIR;
    QTest::newRow("one, under a file") << false << "file/one.CIE" << ENOTDIR;
    QTest::newRow("all, into a read-only folder") << true << "spots.CIE" << EACCES;
}

// An export into a place that cannot be written says why and writes nothing.
void TestSpotListDialog::exportThatFails()
{
    QFETCH(bool, all);
    QFETCH(QString, place);
    QFETCH(int, error);
    QTemporaryDir target;
    QFile file(target.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("a file, not a folder") > 0);
    file.close();
    const QString path = target.filePath(place);
    Qv_Tarvik_SpotListDialog d(QStringLiteral("b.CIE"), {0.5});
    QString message;
    {
        std::unique_ptr<WithdrawnRights> readOnly;
        if (!place.contains(QLatin1Char('/'))) {
            readOnly = std::make_unique<WithdrawnRights>(target.path(), 0555);
            QVERIFY(readOnly->unwritable());
        }
        answerFileDialogOnce(path);
        answerMessageBox(QMessageBox::Ok, &message);
        if (all)
            d.findChild<QPushButton*>(QStringLiteral("pbnExportAll"))->click();
        else
            rowWidget<QPushButton>(d, "pbnExportSpot", 2)->click();
    }
    const QString where = QDir::toNativeSeparators(path);
    QCOMPARE(
        message,
        QStringLiteral("Cannot export to '%1': %2").arg(where, QString::fromLocal8Bit(std::strerror(error))));
    QCOMPARE(d.findChild<QLabel*>(QStringLiteral("stxExported"))->text(),
             QStringLiteral("Export failed; %1 was not written.").arg(where));
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("file")});
}

QTEST_MAIN(TestSpotListDialog)
#include "tst_spotlistdialog.moc"
