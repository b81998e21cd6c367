/*
 * Tests the dialog that shows a profile's private data, given as NUL-separated byte strings: a
 * maker name, then tag-name and tag-text pairs. Each test builds the dialog straight from such a
 * block. It then reads the result through the dialog's children: the grid layout, the text edits,
 * the button box and the button count. Saving is driven through catchSaveBtnClicked with file
 * dialogs and message boxes answered in advance. cleanup runs checkModalAnswers after every test
 * function.
 */
#include "../FreshHome.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/WithdrawnRights.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/dialogs/Qv_Tarvik_ProfilePrivateDataDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

static FreshHome freshHome;

namespace {
// Puts a NUL before every part except the first, so empty parts still keep their place:
// block({"a", "", "b"}) gives "a\0\0b".
QByteArray block(std::initializer_list<QByteArray> parts)
{
    QByteArray out;
    for (const QByteArray& p : parts) {
        if (!out.isEmpty() || &p != parts.begin())
            out.append('\0');
        out.append(p);
    }
    return out;
}

// Looks the layout up by its object name "gridLayout", so renaming it in the dialog breaks every
// row check here.
QGridLayout* grid(QDialog& d)
{
    return d.findChild<QGridLayout*>(QStringLiteral("gridLayout"));
}

// Only the row is used; the column and both spans are read and dropped.
int rowOf(QDialog& d, QWidget* w)
{
    int row, col, rs, cs;
    QGridLayout* g = grid(d);
    g->getItemPosition(g->indexOf(w), &row, &col, &rs, &cs);
    return row;
}
} // namespace

class TestPrivateDataDialog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { checkModalAnswers(); }
    void pairsAndStretch();
    void shownTags_data();
    void shownTags();
    void proposedFiles_data();
    void proposedFiles();
    void savesBytesUnchanged();
    void cancelledSaveWritesNothing();
    void saveNamesAndFailures_data();
    void saveNamesAndFailures();
};

void TestPrivateDataDialog::pairsAndStretch()
{
    // Maker "Quorvel" followed by two pairs: Exif with "<x/>" and targ with "CGATS".
    const QByteArray data = block({"Quorvel", "Exif", "<x/>", "targ", "CGATS"});
    Qv_Tarvik_ProfilePrivateDataDialog d(QStringLiteral("MyPrinter"), data);
    QCOMPARE(d.windowTitle(), QStringLiteral("Profile Private Data"));
    // Its designed size, within the screen (the offscreen one is 800 x 600) and a window frame.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry().marginsRemoved(QMargins(4, 30, 4, 4));
    // The available area shrinks by 8 in width and 34 in height, so on an 800 x 600 screen 950 x
    // 750 is bounded to 792 x 566.
    QCOMPARE(d.size(), QSize(950, 750).boundedTo(available.size()));

    const auto texts = d.findChildren<QPlainTextEdit*>();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.at(0)->toPlainText(), QStringLiteral("<x/>"));
    QVERIFY(texts.at(0)->isReadOnly());
    // The second pair's text is in row 2, so each pair takes two rows and pair i starts at row 2i.
    QCOMPARE(rowOf(d, texts.at(1)), 2);

    QGridLayout* g = grid(d);
    // The second pair's rows stretch twice as much as the first pair's.
    QCOMPARE(g->rowStretch(0), 1);
    QCOMPARE(g->rowStretch(1), 1);
    QCOMPARE(g->rowStretch(2), 2);
    QCOMPARE(g->rowStretch(3), 2);
    // The button box sits in the row just after the last pair: 2 pairs give row 4.
    QCOMPARE(rowOf(d, d.findChild<QDialogButtonBox*>()), 4);
    // Here the count of push buttons directly under the dialog equals the count of pairs.
    QCOMPARE(d.findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
}

void TestPrivateDataDialog::shownTags_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("pairs");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("maker only") << QByteArray("Quorvel") << 0;
    // The last name "wofl" has no text after it, so it is dropped and only the Exif pair is shown.
    QTest::newRow("trailing name without text") << block({"Quorvel", "Exif", "e", "wofl"}) << 1;
    QTest::newRow("single name without text") << block({"Quorvel", "Exif"}) << 0;
    // The maker must equal "Quorvel" exactly: a longer name or other capitals show no pairs.
    QTest::newRow("other maker") << block({"Quorvelx", "Exif", "e"}) << 0;
    QTest::newRow("maker differs in case") << block({"quorvel", "Exif", "e"}) << 0;
    QTest::newRow("any tag names") << block({"Quorvel", "a", "1", "b", "2", "c", "3"}) << 3;
}

void TestPrivateDataDialog::shownTags()
{
    QFETCH(QByteArray, data);
    QFETCH(int, pairs);
    Qv_Tarvik_ProfilePrivateDataDialog d(QStringLiteral("P"), data);
    QCOMPARE(d.findChildren<QPlainTextEdit*>().size(), pairs);
    // With no pairs the button box falls to row 0.
    QCOMPARE(rowOf(d, d.findChild<QDialogButtonBox*>()), 2 * pairs);
}

void TestPrivateDataDialog::proposedFiles_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QString>("file");
    // The file name is "<profile> - <tag>" with ".xml" for wofl and Exif, matched case-sensitively
    // as the lower-case exif row shows, and ".txt" for any other tag.
    QTest::newRow("wofl") << QByteArray("wofl") << QStringLiteral("MyPrinter - wofl.xml");
    QTest::newRow("Exif") << QByteArray("Exif") << QStringLiteral("MyPrinter - Exif.xml");
    QTest::newRow("targ") << QByteArray("targ") << QStringLiteral("MyPrinter - targ.txt");
    QTest::newRow("exif lower case") << QByteArray("exif") << QStringLiteral("MyPrinter - exif.txt");
    // Both '/' and '\' in the tag become '_', so the name stays a single file on the desktop.
    QTest::newRow("separators in the name") << QByteArray("../../x\\y") << QStringLiteral("MyPrinter - .._.._x_y.txt");
}

void TestPrivateDataDialog::proposedFiles()
{
    QFETCH(QByteArray, tag);
    QFETCH(QString, file);
    Qv_Tarvik_ProfilePrivateDataDialog d(QStringLiteral("MyPrinter"), block({"Quorvel", tag, "text"}));
    QCOMPARE(d.proposedFilePath(0), Qv_Tarvik_ApplicationPaths::desktopDirPath() + QLatin1Char('/') + file);
    // Indexes outside the pairs, whether past the end or negative, give an empty path.
    QVERIFY(d.proposedFilePath(1).isEmpty());
    QVERIFY(d.proposedFilePath(-1).isEmpty());
}

void TestPrivateDataDialog::savesBytesUnchanged()
{
    // Non-ASCII UTF-8 and a newline check that the text is shown decoded as UTF-8 and saved byte
    // for byte.
    const QByteArray text = QStringLiteral("Grüße – 日本 <tag/>\n").toUtf8();
    Qv_Tarvik_ProfilePrivateDataDialog d(QStringLiteral("MyPrinter"), block({"Quorvel", "Exif", "e", "targ", text}));
    QCOMPARE(d.findChildren<QPlainTextEdit*>().at(1)->toPlainText(), QString::fromUtf8(text));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    answerFileDialog(path);
    // Index 1 is the targ pair holding the text.
    d.catchSaveBtnClicked(1);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), text);
}

void TestPrivateDataDialog::cancelledSaveWritesNothing()
{
    Qv_Tarvik_ProfilePrivateDataDialog d(QStringLiteral("P"), block({"Quorvel", "targ", "abc"}));
    // An empty answer to the file dialog stands for a cancelled save.
    answerFileDialog(QString());
    d.catchSaveBtnClicked(0);
    QVERIFY(!QFile::exists(d.proposedFilePath(0)));
    // A row without a pair asks nothing.
    d.catchSaveBtnClicked(3);
}

void TestPrivateDataDialog::saveNamesAndFailures_data()
{
    QTest::addColumn<int>("row");        // 0: the Exif tag (XML), 1: the targ tag (text)
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written"); // empty: nothing written
    QTest::addColumn<QString>("there");   // a file there before, kept unless replaced; empty: none
    QTest::addColumn<int>("answer");      // the answer about replacing it
    QTest::addColumn<int>("error");       // the system's reason said; 0: none
    const int yes = int(QMessageBox::Yes);
    const int no = int(QMessageBox::No);
    QTest::newRow("text, no suffix typed") << 1 << "notes" << "notes.txt" << "" << 0 << 0;
    QTest::newRow("XML, no suffix typed") << 0 << "exif" << "exif.xml" << "" << 0 << 0;
    QTest::newRow("text, suffix in capitals") << 1 << "NOTES.TXT" << "NOTES.TXT" << "" << 0 << 0;
    QTest::newRow("over a file under the completed name, kept") << 1 << "notes" << "" << "notes.txt" << no << 0;
    QTest::newRow("over a file under the completed name, replaced")
        << 1 << "notes" << "notes.txt" << "notes.txt" << yes << 0;
    // "file" is a plain file made by the test, so a path under it fails with ENOTDIR.
    QTest::newRow("under a file") << 1 << "file/notes.txt" << "" << "" << 0 << ENOTDIR;
    // The temporary folder's rights are withdrawn to 0555 just for this row.
    QTest::newRow("into a read-only folder") << 1 << "notes.txt" << "" << "" << 0 << EACCES;
}

// A tag is saved through the program's save dialog: the name is completed with the suffix of the
// text the tag holds, the question names the file written, and a write that fails says why.
void TestPrivateDataDialog::saveNamesAndFailures()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, there);
    QFETCH(int, answer);
    QFETCH(int, error);
    const QByteArray text = "<x>tag text</x>";
    // Both tags hold the same XML-like text, so only the tag decides the suffix: Exif gives .xml
    // and targ gives .txt.
    Qv_Tarvik_ProfilePrivateDataDialog d(QStringLiteral("P"), block({"Quorvel", "Exif", text, "targ", text}));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("file")));
    // This file exists in every row, so the listing taken in "before" always includes it.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("a file, not a folder") > 0);
    file.close();
    if (!there.isEmpty()) {
        QFile old(dir.filePath(there));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("kept") == 4);
    }
    // Taken before the save so that a failed or refused save can be checked to have added or
    // changed no entry.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QString question;
    QString message;
    {
        // The inner block ends readOnly's lifetime before the results are read and before dir is
        // removed.
        std::unique_ptr<WithdrawnRights> readOnly;
        if (error == EACCES) {
            readOnly = std::make_unique<WithdrawnRights>(dir.path(), 0555);
            QVERIFY(readOnly->unwritable());
        }
        // The dialog is answered with the typed name; the name actually written is the completed
        // one, such as notes to notes.txt.
        answerFileDialogOnce(dir.filePath(typed));
        if (answer)
            answerMessageBox(QMessageBox::StandardButton(answer), &question);
        if (error)
            answerMessageBox(QMessageBox::Ok, &message);
        // The answers for the question and for the error are set up before this call.
        d.catchSaveBtnClicked(row);
    }
    if (answer)
        QCOMPARE(question, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(there));
    if (error)
        QCOMPARE(message, QStringLiteral("Cannot save the 'targ' tag to '%1': %2")
                              .arg(QDir::toNativeSeparators(dir.filePath(typed)),
                                   QString::fromLocal8Bit(std::strerror(error))));
    if (!written.isEmpty()) {
        QFile saved(dir.filePath(written));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), text);
    } else {
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
        if (!there.isEmpty()) {
            QFile old(dir.filePath(there));
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("kept"));
        }
    }
}

QTEST_MAIN(TestPrivateDataDialog)
#include "tst_privatedatadialog.moc"
