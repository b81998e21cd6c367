// The save dialog completes the name typed with the file kind's suffix and asks about the file
// it gives back, whatever the folders above it are called.

#include "../FreshHome.h"
#include "tests/support/ModalAnswer.h"

#include "app/dialogs/Qv_Tarvik_SaveFileDialog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Qv_Tarvik_SaveFileDialog::SuffixCase;

// The dialog keeps its last folder in the user's settings: a home of the test's own.
static FreshHome freshHome;

class TestSaveFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { checkModalAnswers(); }
    void asksAboutTheFileItGives_data();
    void asksAboutTheFileItGives();
    void folderUnderTheCompletedName_data();
    void folderUnderTheCompletedName();
};

void TestSaveFileDialog::asksAboutTheFileItGives_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("suffixes");
    QTest::addColumn<bool>("asKind");   // a suffix in other capitals takes the kind's spelling
    QTest::addColumn<QString>("there"); // a file there before; empty: none
    QTest::addColumn<int>("answer");    // the answer about replacing it
    QTest::addColumn<QString>("given"); // the name given back; empty: none
    const QStringList tiff{"tif", "tiff"};
    const QStringList curve{"curv"};
    const int yes = int(QMessageBox::Yes);
    const int no = int(QMessageBox::No);
    const int none = 0;
    for (const char* folder : {"Plain", "2024.06 Wedding", ".local/share"}) {
        const QString f = QString::fromLatin1(folder);
        QTest::addRow("%s: no suffix, new", folder) << f << "raw_export" << tiff << false << "" << none << "raw_export.tif";
        QTest::addRow("%s: no suffix, over a file kept", folder)
            << f << "raw_export" << tiff << false << "raw_export.tif" << no << "";
        QTest::addRow("%s: no suffix, over a file replaced", folder)
            << f << "raw_export" << tiff << false << "raw_export.tif" << yes << "raw_export.tif";
        QTest::addRow("%s: trailing dot, over a file kept", folder) << f << "x." << tiff << false << "x.tif" << no << "";
        QTest::addRow("%s: suffix in capitals, over it", folder)
            << f << "Tone.CURV" << curve << false << "Tone.CURV" << yes << "Tone.CURV";
    }
    QTest::newRow("trailing dot, new") << "Plain" << "x." << tiff << false << "" << none << "x.tif";
    QTest::newRow("suffix in lower case, over it") << "Plain" << "tone.curv" << curve << false << "tone.curv" << no << "";
    QTest::newRow("suffix in mixed capitals, new") << "Plain" << "Mixed.CURV" << curve << false << "" << none
                                                   << "Mixed.CURV";
    QTest::newRow("second suffix of the kind") << "Plain" << "scan.TIFF" << tiff << false << "" << none << "scan.TIFF";
    QTest::newRow("another suffix") << "Plain" << "notes.txt" << curve << false << "" << none << "notes.txt.curv";
    QTest::newRow("another suffix, the typed name there")
        << "Plain" << "notes.txt" << curve << false << "notes.txt" << none << "notes.txt.curv";
    QTest::newRow("in the kind's spelling, over it")
        << "Plain" << "Cam.DCP" << QStringList{"dcp"} << true << "Cam.dcp" << yes << "Cam.dcp";
}

void TestSaveFileDialog::asksAboutTheFileItGives()
{
    QFETCH(QString, folder);
    QFETCH(QString, typed);
    QFETCH(QStringList, suffixes);
    QFETCH(bool, asKind);
    QFETCH(QString, there);
    QFETCH(int, answer);
    QFETCH(QString, given);
    QTemporaryDir root;
    const QString inFolder = root.filePath(folder);
    QVERIFY(QDir().mkpath(inFolder));
    if (!there.isEmpty()) {
        QFile old(inFolder + QLatin1Char('/') + there);
        QVERIFY(old.open(QIODevice::WriteOnly));
    }
    // Told no, the dialog stays open for another name: it is then cancelled.
    answerFileDialogOnce(inFolder + QLatin1Char('/') + typed);
    QString question;
    if (answer)
        answerMessageBox(QMessageBox::StandardButton(answer), &question);
    const QString path = Qv_Tarvik_SaveFileDialog::choosePath(nullptr, QStringLiteral("Save"), inFolder, QString(),
                                                              suffixes, Qv_Tarvik_SaveFileDialog::Prepare(),
                                                              asKind ? SuffixCase::AsKind : SuffixCase::AsTyped);
    if (answer)
        QCOMPARE(question, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(there));
    QCOMPARE(path, given.isEmpty() ? QString() : inFolder + QLatin1Char('/') + given);
    QCOMPARE(Qv_Tarvik_SaveFileDialog::completed(inFolder + QLatin1Char('/') + typed, suffixes,
                                                 asKind ? SuffixCase::AsKind : SuffixCase::AsTyped)
                 .section(QLatin1Char('/'), -1),
             given.isEmpty() ? there : given);
}

void TestSaveFileDialog::folderUnderTheCompletedName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("folder"); // what lies under the completed name
    QTest::addColumn<bool>("link");      // a link to a folder elsewhere, else the folder itself
    QTest::newRow("no suffix typed, a folder with the suffix") << "raw_export" << "raw_export.tif" << false;
    QTest::newRow("trailing dot, a folder with the suffix") << "Scans." << "Scans.tif" << false;
    QTest::newRow("no suffix typed, a link to a folder") << "linked" << "linked.tif" << true;
}

// A folder under the completed name is said to be a folder, with no question about replacing it;
// the dialog stays open for another name, and the folder is left as it was.
void TestSaveFileDialog::folderUnderTheCompletedName()
{
    QFETCH(QString, typed);
    QFETCH(QString, folder);
    QFETCH(bool, link);
    QTemporaryDir root;
    const QString target = root.filePath(folder);
    if (link) {
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("elsewhere/inside"))));
        QVERIFY(QFile::link(root.filePath(QStringLiteral("elsewhere")), target));
    } else {
        QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
    }
    answerFileDialogOnce(root.filePath(typed));
    QString message;
    answerMessageBox(QMessageBox::Ok, &message);
    const QString path = Qv_Tarvik_SaveFileDialog::choosePath(nullptr, QStringLiteral("Save"), root.path(), QString(),
                                                              {QStringLiteral("tif"), QStringLiteral("tiff")});
    QCOMPARE(message, QStringLiteral("%1 is a folder: a file cannot be saved in its place.\nPlease choose another name.")
                          .arg(folder));
    QVERIFY(path.isEmpty());
    QVERIFY(QFileInfo(target).isDir());
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("inside")});
}

QTEST_MAIN(TestSaveFileDialog)
#include "tst_savefiledialog.moc"
