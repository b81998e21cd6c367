// The way to a hot folder's folders, as another user on the machine may lay it: a link in a
// sticky folder that everyone may write to is followed only where the saves follow one.
#include "HotfolderFolders.h"
#include "HotfolderRun.h"
#include "../../image/TestTiff.h"
#include "../FreshHome.h"
#include "../densitometer/DensiFixtures.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "tests/support/WorkDeadline.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

static FreshHome freshHome;

namespace {

constexpr uid_t kNobody = 65534;
// A user that owns a shared folder and is neither the one running the hot folder nor nobody.
constexpr uid_t kColleague = 65533;

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestHotfolderLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void linksOnTheWay_data();
    void linksOnTheWay();

private:
    QTemporaryDir m_dir;
    QString m_srgb;
};

void TestHotfolderLinks::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_srgb = densifixture::srgb(m_dir.path());
    QVERIFY(!m_srgb.isEmpty());
    QVERIFY(withoutOutsidePrograms(m_dir));
}

void TestHotfolderLinks::linksOnTheWay_data()
{
    QTest::addColumn<int>("folder"); // 0 input, 1 processed, 2 done, 3 error
    QTest::addColumn<uint>("sharedOwner");
    QTest::addColumn<uint>("linkOwner");
    QTest::addColumn<bool>("followed");
    QTest::addColumn<bool>("linkIsFolder"); // the link is the folder's own name, not one on its way
    const char* names[] = {"input", "processed", "done", "error"};
    for (int folder = 0; folder < 4; ++folder) {
        QTest::addRow("%s: another user's link in a third user's sticky folder", names[folder])
            << folder << uint(kColleague) << uint(kNobody) << false << false;
        QTest::addRow("%s: the user's own link in another user's sticky folder", names[folder])
            << folder << uint(kColleague) << uint(::geteuid()) << true << false;
        QTest::addRow("%s: root's link in root's sticky folder", names[folder])
            << folder << 0u << 0u << true << false;
    }
    // The input folder, which the user chose, may itself be a link, under the same rule.
    QTest::newRow("input is another user's link in a third user's sticky folder")
        << 0 << uint(kColleague) << uint(kNobody) << false << true;
    QTest::newRow("input is the user's own link in another user's sticky folder")
        << 0 << uint(kColleague) << uint(::geteuid()) << true << true;
}

// One of the four folders is reached through a link in a shared sticky folder, as in
// "/shared/link/processed" with the link pointing into a private folder. Another user's link
// there could lead the results and the dropped files into any folder of the user's: the hot
// folder does not start, says which link it did not follow, and moves nothing. A link of the
// user's own, or root's in root's folder, is followed: the hot folder converts as usual.
void TestHotfolderLinks::linksOnTheWay()
{
    QFETCH(int, folder);
    QFETCH(uint, sharedOwner);
    QFETCH(uint, linkOwner);
    QFETCH(bool, followed);
    QFETCH(bool, linkIsFolder);
    if (::geteuid() != 0)
        QSKIP("Links and folders of other users are made with chown, which takes root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The user's private folder that the link leads into, and the shared folder that holds it.
    const QString privateFolder = dir.filePath("private");
    const QString shared = dir.filePath("shared");
    QVERIFY(QDir().mkpath(privateFolder) && QDir().mkpath(shared));
    QVERIFY(::chmod(QFile::encodeName(privateFolder).constData(), 0700) == 0);
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    QVERIFY(::chown(QFile::encodeName(shared).constData(), sharedOwner, sharedOwner) == 0);
    const QString link = shared + "/link";
    const QStringList names = {"in", "processed", "done", "error"};
    QStringList real, used;
    for (int i = 0; i < 4; ++i) {
        real << (i == folder ? privateFolder : dir.filePath("own")) + '/' + names[i];
        used << (i != folder ? real[i] : linkIsFolder ? link : link + '/' + names[i]);
        QVERIFY(QDir().mkpath(real[i]));
    }
    QVERIFY(QFile::link(linkIsFolder ? real[folder] : privateFolder, link));
    QVERIFY(::lchown(QFile::encodeName(link).constData(), linkOwner, linkOwner) == 0);
    // A good file for the done folder and a bad one for the error folder.
    TestTiff good;
    good.width = 8;
    good.height = 4;
    good.pixels = QByteArray(8 * 4 * 3, 'x');
    QFile profile(m_srgb);
    QVERIFY(profile.open(QIODevice::ReadOnly));
    good.icc = profile.readAll();
    QVERIFY(good.write(dir.filePath("good.tif")));
    QFile bad(dir.filePath("authorized_keys"));
    QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("ssh-ed25519 AAAA nobody@elsewhere\n") > 0);
    bad.close();
    Qv_Tarvik_ImageParameter p;
    p.setUseWorkProfile(true);
    p.setWorkProfilePath(m_srgb);
    HotfolderRun run(p, used[0], used[1], used[2], used[3]);
    QVERIFY(QFile::rename(dir.filePath("good.tif"), real[0] + "/good.tif"));
    QVERIFY(QFile::rename(dir.filePath("authorized_keys"), real[0] + "/authorized_keys"));
    if (!followed) {
        TARVIK_TRY_VERIFY(!run.finished->isEmpty(), "The hot folder did not stop");
        QCOMPARE(run.halted->size(), 1);
        const QString reason = run.halted->first().at(0).toString();
        QVERIFY2(reason.contains(link) && reason.contains("not followed"), qPrintable(reason));
        QCOMPARE(filesIn(real[0]), QStringList({"authorized_keys", "good.tif"}));
        for (int i = 1; i < 4; ++i)
            QVERIFY2(filesIn(real[i]).isEmpty(), qPrintable(real[i]));
        QVERIFY(run.succeeded->isEmpty() && run.failed->isEmpty());
        return;
    }
    TARVIK_TRY_COMPARE(filesIn(real[2]), QStringList{"good.tif"});
    TARVIK_TRY_COMPARE(filesIn(real[3]), QStringList{"authorized_keys"});
    QCOMPARE(filesIn(real[1]), QStringList{"good.tif"});
    QVERIFY(filesIn(real[0]).isEmpty());
    QVERIFY2(run.halted->isEmpty(), qPrintable(run.halted->isEmpty() ? QString() : run.halted->first().at(0).toString()));
}

QTEST_MAIN(TestHotfolderLinks)
#include "tst_hotfolderlinks.moc"
