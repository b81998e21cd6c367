// What a hot folder says of a source that does not leave its input folder reaches a German user in
// German: the words of its move (a folder that refuses it, a version written as its name is taken),
// whichever class of the program says them.
#include "HotfolderRefusals.h"

#include <QTranslator>

#include <linux/magic.h>
#include <sys/vfs.h>

namespace {
// Every file system says it is NFS while set: a share whose other machines no local watch hears.
std::atomic<bool> onAShare{false};
} // namespace

extern "C" int fstatfs(int fd, struct statfs* fs) noexcept
{
    using Stat = int (*)(int, struct statfs*);
    static const Stat real = reinterpret_cast<Stat>(::dlsym(RTLD_NEXT, "fstatfs"));
    const int result = real(fd, fs);
    if (result == 0 && onAShare.load())
        fs->f_type = NFS_SUPER_MAGIC;
    return result;
}

class TestHotfolderGerman : public HotfolderRefusalTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void moveSaysItInGerman_data();
    void moveSaysItInGerman();
    void shareSaidInGerman();

private:
    QTranslator m_german;
};

void TestHotfolderGerman::initTestCase()
{
    setUpFixtures();
    const QString file = QStringLiteral(TARVIK_BUILD_RESOURCES "/Tarvik_de.qm");
    QVERIFY2(m_german.load(file), qPrintable(file));
    QVERIFY(QCoreApplication::installTranslator(&m_german));
}

void TestHotfolderGerman::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_german);
}

void TestHotfolderGerman::moveSaysItInGerman_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("said"); // parts of the one report, in German
    QTest::newRow("done folder the user may not write to")
        << "refused"
        << QStringList{"Die Datei konnte nicht nach „", "sie bleibt im Eingangsordner und wird verschoben, sobald „",
                       "ihr Ergebnis ist „"};
    QTest::newRow("rewritten as its name is taken")
        << "rewritten" << QStringList{"sie wurde geändert, während sie umgewandelt wurde"};
    QTest::newRow("a new version renamed over it as its name is taken")
        << "resent" << QStringList{"eine neue Version nahm ihren Namen im Eingangsordner ein"};
}

void TestHotfolderGerman::moveSaysItInGerman()
{
    QFETCH(QString, how);
    QFETCH(QStringList, said);
    Folders f;
    std::unique_ptr<RefusedRenames> refused;
    if (how == "refused")
        refused.reset(new RefusedRenames(f.done, EACCES, QString(), true));
    const QString input = f.input;
    auto once = std::make_shared<std::atomic<bool>>(false);
    const QString resent = f.dir.filePath("resent.tif");
    QVERIFY(writeFile(resent, m_small + "another version"));
    HotfolderRun run(m_parameter, f.input, f.processed, f.done, f.error, [&](Qv_Tarvik_HotfolderWorker& w) {
        // Written beside it and renamed over it just before its move takes its name.
        if (how == "resent")
            w.setBeforeMove([input, resent, once](const QString& name) {
                if (!once->exchange(true))
                    ::rename(QFile::encodeName(resent).constData(),
                             QFile::encodeName(input + "/" + name).constData());
            });
        if (how != "rewritten")
            return;
        // A client sends it again just as its move takes its name into its private folder.
        w.setAfterTaking([input, once](const QString& name) {
            if (once->exchange(true))
                return;
            for (const QString& own : QDir(input).entryList({"*.tarvik-take"}, QDir::Dirs | QDir::Hidden))
                rewriteInPlace(input + "/" + own + "/" + name);
        });
    });
    QVERIFY(writeFile(f.dir.filePath("x.tif"), m_small));
    QVERIFY(QFile::rename(f.dir.filePath("x.tif"), f.input + "/x.tif"));
    const SignalRelay& spy = how == "refused" ? *run.failed : *run.held;
    TARVIK_TRY_VERIFY(!spy.isEmpty(), f.seen() + "; " + reports(run));
    const QString reason = spy.first().at(1).toString();
    for (const QString& part : said)
        QVERIFY2(reason.contains(part), qPrintable(reason));
}

// Where no watch answers, the status says in German that each file is judged by what it holds.
void TestHotfolderGerman::shareSaidInGerman()
{
    Folders f;
    onAShare = true;
    const auto local = qScopeGuard([] { onAShare = false; });
    HotfolderItemRun run(m_parameter, f.input, f.processed, f.done, f.error);
    TARVIK_TRY_COMPARE(run.item.status(), QStringLiteral("Aktiv: sieht in seinem Ordner nach Dateien; dort antwortet "
                                                         "keine Überwachung, daher wird jede Datei nach ihrem Inhalt "
                                                         "beurteilt."));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestHotfolderGerman test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotfoldergerman.moc"
