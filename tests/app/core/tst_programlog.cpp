// The program's log: each start begins a new one and keeps the run before's beside it, once,
// without following or writing through a link under either name. It writes only into a file of
// the user's own; where it can keep none, it says so once.
#include "app/core/Qv_Tarvik_ProgramLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

const QByteArray cWelcome = "Welcome to Quorvel Tarvik!\n\n";

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// "" leaves the name free, "->x" puts a link to x there, anything else is what the file holds.
bool put(const QString& path, const QString& what)
{
    if (what.isEmpty())
        return true;
    if (what.startsWith("->"))
        return QFile::link(what.mid(2), path);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(what.toUtf8()) == what.toUtf8().size();
}

// What stands under the name, as put() writes it: "" for nothing, "->x" for a link to x.
QString found(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return "->" + info.symLinkTarget();
    return info.exists() ? QString::fromUtf8(bytesOf(path)) : QString();
}

// The warnings said while a test runs.
QStringList warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        warnings << message;
}

} // namespace

class TestProgramLog : public QObject
{
    Q_OBJECT

private slots:
    void previousRunKept_data();
    void previousRunKept();
    void onlyAFileOfTheUsersOwn_data();
    void onlyAFileOfTheUsersOwn();
};

void TestProgramLog::previousRunKept_data()
{
    // What the log's name and "<log>.1" hold before the start; what "<log>.1" holds after.
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("kept");
    QTest::newRow("first start") << "" << "" << "";
    QTest::newRow("the run before") << "run before\n" << "" << "run before\n";
    QTest::newRow("two runs before") << "run before\n" << "two runs before\n" << "run before\n";
    // A link is moved as the link it is: nothing is written to what it points to.
    QTest::newRow("the log's name a link") << "->VICTIM" << "" << "->VICTIM";
    QTest::newRow("the kept log's name a link") << "run before\n" << "->VICTIM" << "run before\n";
}

void TestProgramLog::previousRunKept()
{
    QFETCH(QString, log);
    QFETCH(QString, previous);
    QFETCH(QString, kept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString victim = dir.filePath("victim");
    QVERIFY(put(victim, "someone's file\n"));
    const QString path = dir.filePath("data/Quorvel_Tarvik.log");
    QVERIFY(QDir().mkpath(dir.filePath("data")));
    QVERIFY(put(path, log.replace("VICTIM", victim)));
    QVERIFY(put(path + ".1", previous.replace("VICTIM", victim)));
    kept.replace("VICTIM", victim);

    QVERIFY(Qv_Tarvik_ProgramLog::start(path));
    const auto stopped = qScopeGuard([] { Qv_Tarvik_ProgramLog::stop(); });
    Qv_Tarvik_ProgramLog::write("a failure of this run");
    Qv_Tarvik_ProgramLog::stop();

    QCOMPARE(found(path + ".1"), kept);
    QVERIFY2(!QFileInfo(path).isSymLink(), "the new log is a link");
    const QByteArray now = bytesOf(path);
    QVERIFY2(now.startsWith(cWelcome) && now.endsWith(" a failure of this run\n") && now.count('\n') == 3,
             now.constData());
    QCOMPARE(bytesOf(victim), QByteArray("someone's file\n"));
    QCOMPARE(QDir(dir.filePath("data")).entryList(QDir::Files | QDir::System | QDir::Hidden).size(),
             kept.isEmpty() ? 1 : 2);
}

void TestProgramLog::onlyAFileOfTheUsersOwn_data()
{
    // What stands under the log's name (as put() writes it; "=>x" a second name of the file x),
    // its owner where another user's (-1: this user's), and whether the run keeps a log. The
    // name of the kept log is a folder: nothing can be moved there, so the name stays as it is.
    QTest::addColumn<QString>("log");
    QTest::addColumn<int>("owner");
    QTest::addColumn<bool>("kept");
    // The run before's log, not to be lost: the new lines follow it.
    QTest::newRow("this user's log of the run before") << "run before\n" << -1 << true;
    QTest::newRow("a link that cannot be moved aside") << "->VICTIM" << -1 << false;
    // A data folder shared by mistake.
    QTest::newRow("another user's file") << "someone else's lines\n" << 4242 << false;
    QTest::newRow("a second name of another file of this user's") << "=>VICTIM" << -1 << false;
}

void TestProgramLog::onlyAFileOfTheUsersOwn()
{
    QFETCH(QString, log);
    QFETCH(int, owner);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString victim = dir.filePath("victim");
    QVERIFY(put(victim, "someone's file\n"));
    const QString path = dir.filePath("data/Quorvel_Tarvik.log");
    QVERIFY(QDir().mkpath(path + ".1/full"));
    log.replace("VICTIM", victim);
    if (log.startsWith("=>"))
        QVERIFY(::link(QFile::encodeName(log.mid(2)).constData(), QFile::encodeName(path).constData()) == 0);
    else
        QVERIFY(put(path, log));
    if (owner >= 0 && ::lchown(QFile::encodeName(path).constData(), uid_t(owner), gid_t(owner)) != 0)
        QSKIP("only root may give a file to another user");
    const QString before = found(path);

    warnings.clear();
    const QtMessageHandler testsOwn = qInstallMessageHandler(keepWarnings);
    const bool started = Qv_Tarvik_ProgramLog::start(path);
    qInstallMessageHandler(testsOwn);
    const auto stopped = qScopeGuard([] { Qv_Tarvik_ProgramLog::stop(); });
    Qv_Tarvik_ProgramLog::write("a failure of this run");
    Qv_Tarvik_ProgramLog::stop();

    QCOMPARE(started, kept);
    const QString why = Qv_Tarvik_ProgramLog::failure();
    QCOMPARE(bytesOf(victim), QByteArray("someone's file\n"));
    if (kept) {
        QVERIFY2(why.isEmpty() && warnings.isEmpty(), qPrintable(warnings.join('\n')));
        const QByteArray now = bytesOf(path);
        QVERIFY2(now.startsWith("run before\n" + cWelcome) && now.endsWith(" a failure of this run\n"), now.constData());
        return;
    }
    // Said once, naming the file; what stood there is as it was.
    QVERIFY2(warnings.size() == 1 && warnings.first() == why, qPrintable(warnings.join('\n')));
    QVERIFY2(why.contains("keeps no log") && why.contains(path), qPrintable(why));
    QCOMPARE(found(path), before);
    // The next start that can keep one says nothing of it.
    QVERIFY(QDir(path + ".1").removeRecursively());
    QVERIFY(QFile::remove(path));
    QVERIFY(Qv_Tarvik_ProgramLog::start(path));
    Qv_Tarvik_ProgramLog::stop();
    QCOMPARE(Qv_Tarvik_ProgramLog::failure(), QString());
}

QTEST_GUILESS_MAIN(TestProgramLog)

#include "tst_programlog.moc"
