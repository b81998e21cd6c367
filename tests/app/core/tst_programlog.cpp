// The program's log: each start begins a new one and keeps the run before's beside it, once,
// without following or writing through a link under either name.
#include "app/core/Qv_Tarvik_ProgramLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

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

} // namespace

class TestProgramLog : public QObject
{
    Q_OBJECT

private slots:
    void previousRunKept_data();
    void previousRunKept();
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

QTEST_GUILESS_MAIN(TestProgramLog)

#include "tst_programlog.moc"
