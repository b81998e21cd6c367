// What the user sets up reaches the settings file on disk when it changes, not only at Quit: a
// program that is killed, or a machine that goes off, keeps it. The file is read from the disk as
// another program would read it; the store this process holds could answer from its own memory.
#include "app/Qv_Tarvik_Application.h"
#include "app/batch/Qv_Tarvik_HotfolderList.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/dialogs/Qv_Tarvik_PreferencesDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

#include <functional>

#include "FreshHome.h"
#include "SettingsOnDisk.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/WorkDeadline.h"

static FreshHome freshHome;

using Change = std::function<void(Qv_Tarvik_Application*)>;
Q_DECLARE_METATYPE(Change)

namespace {

QString hotFolder(const QString& name)
{
    return freshHome.path() + QLatin1Char('/') + name;
}

Qv_Tarvik_CollectionWindow* firstCollection(Qv_Tarvik_Application* app)
{
    return app->collections().isEmpty() ? nullptr : app->collections().first();
}

} // namespace

class TestSetupWritten : public QObject
{
    Q_OBJECT

public:
    explicit TestSetupWritten(Qv_Tarvik_Application* app) : app(app) {}

private slots:
    void cleanup() { checkModalAnswers(); }
    void writtenWhenChanged_data();
    void writtenWhenChanged();
    void aWriteThatFailsIsShownOnce();

private:
    Qv_Tarvik_Application* app;
};

void TestSetupWritten::writtenWhenChanged_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // Written as the change is made, with no event handled after it; else once the events of the
    // moment are handled.
    QTest::addColumn<bool>("atOnce");

    QTest::newRow("hot folder added")
        << Change([](Qv_Tarvik_Application* a) { a->catchAddHotfolder(hotFolder("Added"), {}); })
        << "hotfolderList/1/inputFolderPath" << hotFolder("Added") << false;
    QTest::newRow("hot folders removed") << Change([](Qv_Tarvik_Application* a) {
        Qv_Tarvik_HotfolderList* list = a->hotFolderList();
        a->catchAddHotfolder(hotFolder("Kept"), {});
        a->catchAddHotfolder(hotFolder("Removed"), {});
        for (int id : list->const_map().keys())
            if (list->itemInputFolderPath(id) != hotFolder("Kept"))
                list->removeItem(id);
    }) << "hotfolderList/size" << "1" << false;
    QTest::newRow("preferences left with OK") << Change([](Qv_Tarvik_Application* a) {
        answerModal<Qv_Tarvik_PreferencesDialog>([](Qv_Tarvik_PreferencesDialog* d) {
            auto* combo = d->findChild<QComboBox*>(QStringLiteral("cbbPickerRadius"));
            QVERIFY(combo);
            const int four = combo->findData(4);
            QVERIFY(four >= 0);
            combo->setCurrentIndex(four);
            emit combo->activated(four);
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        a->catchActionPreferences();
    }) << "pickerRadius" << "4" << true;
    QTest::newRow("collection's rendering intent") << Change([](Qv_Tarvik_Application* a) {
        Qv_Tarvik_CollectionWindow* win = firstCollection(a);
        QVERIFY(win);
        // The first entry of the output intents whose intent differs from the one in use.
        const int before = win->imageParameter().outputRenderIntent();
        for (int i = 0; i < 4 && win->imageParameter().outputRenderIntent() == before; ++i)
            win->catchChangedOutputRendering(i);
        QVERIFY(win->imageParameter().outputRenderIntent() != before);
    }) << "collectionList/1/outputRenderIntent" << "" << false;
    QTest::newRow("collection's synchronisation") << Change([](Qv_Tarvik_Application* a) {
        Qv_Tarvik_CollectionWindow* win = firstCollection(a);
        QVERIFY(win);
        QVERIFY(win->wantSyncParameter());
        win->catchClickedAllImages(false);
    }) << "collectionList/1/wantSyncParameter" << "false" << false;
}

void TestSetupWritten::writtenWhenChanged()
{
    QFETCH(Change, change);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(bool, atOnce);
    change(app);
    if (QTest::currentTestFailed())
        return;
    if (expected.isEmpty()) // what the program now holds
        expected = QString::number(firstCollection(app)->imageParameter().outputRenderIntent());
    if (atOnce)
        QCOMPARE(settings_on_disk::value(key), expected);
    else
        TARVIK_TRY_COMPARE_WITHIN(settings_on_disk::value(key), expected, 5000);
}

void TestSetupWritten::aWriteThatFailsIsShownOnce()
{
    QVERIFY(QFileInfo::exists(settings_on_disk::path()));
    QString shown;
    {
        // No file may grow past a few bytes: the settings cannot be written.
        FileSizeLimit limit(64);
        QVERIFY(limit.active());
        answerMessageBox(QMessageBox::Ok, &shown);
        app->catchAddHotfolder(hotFolder("Unwritten"), {});
        TARVIK_TRY_VERIFY_WITHIN(!shown.isEmpty(), "no message", 5000);
        QVERIFY2(shown.contains(QDir::toNativeSeparators(settings_on_disk::path())), qPrintable(shown));
        // Once until a write succeeds: the next change fails alike, without a word more.
        app->catchAddHotfolder(hotFolder("Unwritten too"), {});
        TARVIK_TRY_COMPARE_WITHIN(Qv_Tarvik_Settings::instance()->hotfolderCount(),
                                  app->hotFolderList()->const_map().size(), 5000);
    }
    // Writable again: the next change writes all that was kept meanwhile.
    app->catchAddHotfolder(hotFolder("Written"), {});
    const int size = app->hotFolderList()->const_map().size();
    TARVIK_TRY_COMPARE_WITHIN(settings_on_disk::value(QStringLiteral("hotfolderList/size")), QString::number(size), 5000);
}

int main(int argc, char** argv)
{
    Qv_Tarvik_Application app(argc, argv);
    TestSetupWritten test(&app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_setupwritten.moc"
