#include "app/Qv_Tarvik_OutsideLinks.h"
#include "app/core/Qv_Tarvik_RunFolder.h"
#include "tests/support/StandInProgram.h"
#include "tests/support/WorkDeadline.h"

#include <QDesktopServices>
#include <QProcess>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("left behind\n") > 0;
}

// A run's folder as the program makes it, with a file and a folder in it.
bool makeRun(const QString& path)
{
    return QDir().mkpath(path + "/sub/deeper") && writeFile(path + "/scratch.tif") &&
           writeFile(path + "/sub/deeper/alias") && QFile::setPermissions(path, QFileDevice::ReadOwner |
                                                                                     QFileDevice::WriteOwner |
                                                                                     QFileDevice::ExeOwner);
}

} // namespace

class TestRunFolder : public QObject
{
    Q_OBJECT

private slots:
    void staleRunsRemoved_data();
    void staleRunsRemoved();
    void ownRunLivesAndGoes();
    void temporaryFolderOfTheRunAndItsHelpers();
};

void TestRunFolder::staleRunsRemoved_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("removed");
    QTest::newRow("a run no longer alive") << "stale" << true;
    QTest::newRow("a run no longer alive, with a link out of it") << "stale with link" << true;
    QTest::newRow("a live run") << "locked" << false;
    QTest::newRow("another user's run") << "other user" << false;
    QTest::newRow("a link named like a run") << "link" << false;
    QTest::newRow("a file named like a run") << "file" << false;
    QTest::newRow("a temporary folder of another naming") << "other naming" << false;
}

// As the program starts it removes the folders its runs that are no longer alive left behind
// (a run killed with kill -9 holds its lock no longer), with everything in them, and nothing
// else: not a live run's, not another user's, not what a link named like one points to.
void TestRunFolder::staleRunsRemoved()
{
    QFETCH(QString, entry);
    QFETCH(bool, removed);
    if (entry == "other user" && ::geteuid() != 0)
        QSKIP("Another user's folder is made with chown, which takes root");
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString name = entry == "other naming" ? "Tarvik-x3Fq9Z" : "Tarvik-run-x3Fq9Z";
    const QString run = parent.filePath(name);
    // What a link points to, and a file the user keeps there.
    const QString elsewhere = parent.filePath("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere) && writeFile(elsewhere + "/kept"));
    int lock = -1;
    const auto unlock = qScopeGuard([&] {
        if (lock >= 0)
            ::close(lock);
    });
    if (entry == "link") {
        QVERIFY(QFile::link(elsewhere, run));
    } else if (entry == "file") {
        QVERIFY(writeFile(run));
    } else {
        QVERIFY(makeRun(run));
        if (entry == "stale with link")
            QVERIFY(QFile::link(elsewhere, run + "/sub/out"));
        if (entry == "locked") {
            lock = ::open(QFile::encodeName(run).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            QVERIFY(lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0);
        }
        if (entry == "other user")
            QVERIFY(::chown(QFile::encodeName(run).constData(), 65534, 65534) == 0);
    }
    QCOMPARE(Qv_Tarvik_RunFolder::removeStale(parent.path()), removed ? 1 : 0);
    QFileInfo after(run);
    QCOMPARE(after.exists() || after.isSymLink(), !removed);
    if (!removed && entry != "link" && entry != "file")
        QVERIFY2(QFile::exists(run + "/sub/deeper/alias"), "What a run kept is gone");
    QVERIFY2(QFile::exists(elsewhere + "/kept"), "What a link pointed to is gone");
}

// A run's own folder is private, is not taken for a stale one while it lives, and goes with
// everything in it when the run ends.
void TestRunFolder::ownRunLivesAndGoes()
{
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    QString path;
    {
        const Qv_Tarvik_RunFolder run(parent.path());
        path = run.path();
        QVERIFY(!path.isEmpty());
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(parent.path()).absoluteFilePath());
        QVERIFY2(QFileInfo(path).fileName().startsWith("Tarvik-run-"), qPrintable(path));
        struct stat st;
        QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        QVERIFY(makeRun(path));
        QCOMPARE(Qv_Tarvik_RunFolder::removeStale(parent.path()), 0);
        QVERIFY(QFile::exists(path + "/sub/deeper/alias"));
    }
    QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    QCOMPARE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// The run's folder is the temporary folder of the program and of the helpers it starts; a
// program that may outlive the run (a browser a link starts, the companion program) is given the
// temporary folder the run was given.
void TestRunFolder::temporaryFolderOfTheRunAndItsHelpers()
{
    QTemporaryDir parent, bin;
    QVERIFY(parent.isValid() && bin.isValid());
    const QByteArray given = qgetenv("TMPDIR");
    const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(parent.path()));
    const Qv_Tarvik_RunFolder run(parent.path());
    QVERIFY(!run.path().isEmpty());
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("TMPDIR", given);
        else
            qunsetenv("TMPDIR");
    });
    run.becomeTemporaryFolder();
    QCOMPARE(QDir::tempPath(), run.path());
    QTemporaryDir own;
    QVERIFY2(own.path().startsWith(run.path() + '/'), qPrintable(own.path()));
    QProcess helper;
    helper.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf %s \"$TMPDIR\"")});
    QVERIFY(helper.waitForFinished(workdeadline::ms(30000)));
    QCOMPARE(QFile::decodeName(helper.readAllStandardOutput()), run.path());
    QCOMPARE(Qv_Tarvik_RunFolder::outsideEnvironment().value(QStringLiteral("TMPDIR")), parent.path());
    // A link goes to the desktop's opener with the temporary folder the run was given.
    const QString said = bin.filePath("said");
    const StandInProgram opener(bin.path(), QStringLiteral("xdg-open"),
                                "printf '%s %s' \"$TMPDIR\" \"$1\" > '" + QFile::encodeName(said) + "'\n");
    QVERIFY(opener.ok());
    const Qv_Tarvik_OutsideLinks links;
    QVERIFY(QDesktopServices::openUrl(QUrl(QStringLiteral("https://example.invalid/page"))));
    TARVIK_TRY_VERIFY(QFileInfo(said).size() > 0, "the file is empty or missing: " + said);
    QFile answer(said);
    QVERIFY(answer.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(answer.readAll()), parent.path() + " https://example.invalid/page");
}

QTEST_MAIN(TestRunFolder)
#include "tst_runfolder.moc"
