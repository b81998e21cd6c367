#include "colour/framework/io/Qv_SaveFile.h"
#include "colour/maths/files/AtomicTextFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LinkedSaveTarget.h"
#include "tests/support/SaveMoments.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <memory>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Another user, played by root: the usual id of "nobody".
constexpr uid_t kOtherUser = 65534;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Saves "new" to path by one of the three forms that replace a file (write(), a Pending written
// by name, a text file); false when the file cannot be saved, with the reason a Pending gives.
bool saveBy(const QString& form, const QString& path, QString* why = nullptr)
{
    if (form == QLatin1String("write"))
        return Qv_SaveFile::write(path, "new");
    if (form == QLatin1String("text")) {
        AtomicTextFile text(encoded(path).constData());
        return text.isOpen() && text.write("new") && text.commit();
    }
    Qv_SaveFile::Pending file(path);
    if (!file.isOpen()) {
        if (why)
            *why = file.errorString();
        return false;
    }
    QFile out(file.fileName());
    if (!out.open(QIODevice::WriteOnly) || out.write("new") != 3)
        return false;
    out.close();
    return file.commit();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSaveFile : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void replacesWholeFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("a.bin"));
        QVERIFY(Qv_SaveFile::write(path, QByteArray(10, 'a')));
        QVERIFY(Qv_SaveFile::write(path, QByteArray(5000, 'b')));
        QCOMPARE(readAll(path), QByteArray(5000, 'b'));
    }

    // Sizes below and above Qt's 16 KiB write buffer: the short write is caught by the flush
    // in one case and by the write count in the other.
    void partialWriteKeepsOldFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("buffered") << 4000;
        QTest::newRow("unbuffered") << 200000;
    }
    void partialWriteKeepsOldFile()
    {
        QFETCH(int, size);
        const QString path = m_dir.filePath(QStringLiteral("b.bin"));
        const QByteArray old(100, 'o');
        QVERIFY(Qv_SaveFile::write(path, old));
        bool written = true;
        {
            FileSizeLimit limit(1000);
            QVERIFY(limit.active());
            written = Qv_SaveFile::write(path, QByteArray(size, 'n'));
        }
        QVERIFY(!written);
        QCOMPARE(readAll(path), old);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("b.bin*")}, QDir::Files | QDir::Hidden),
                 QStringList(QStringLiteral("b.bin")));
    }

    void streamedWriteCommitsOnlyWhenFlushed()
    {
        const QString path = m_dir.filePath(QStringLiteral("c.bin"));
        QVERIFY(Qv_SaveFile::write(path, "old"));
        {
            FileSizeLimit limit(64);
            QSaveFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(500, 's')); // held in Qt's buffer: the write itself succeeds
            QVERIFY(!Qv_SaveFile::commit(file));
        }
        QCOMPARE(readAll(path), QByteArray("old"));
        QSaveFile unopened(path);
        QVERIFY(!Qv_SaveFile::commit(unopened));
    }

    void unwritableTarget()
    {
        QVERIFY(!Qv_SaveFile::write(m_dir.filePath(QStringLiteral("missing/x.bin")), "x"));
        QVERIFY(!Qv_SaveFile::write(m_dir.path(), "x")); // a folder
        QVERIFY(QFileInfo(m_dir.path()).isDir());
        // A file where a folder is named: the system's reason, no folder moved meanwhile.
        const QString plain = m_dir.filePath(QStringLiteral("plain"));
        QVERIFY(Qv_SaveFile::write(plain, "a file"));
        QString why;
        QVERIFY(!Qv_SaveFile::write(plain + QStringLiteral("/x.bin"), "x", &why));
        QCOMPARE(why, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
        QVERIFY(!Qv_SaveFile::write(plain + QStringLiteral("/sub/x.bin"), "x", &why, Qv_SaveFile::Place::NewOnly));
        QCOMPARE(why, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
        QCOMPARE(readAll(plain), QByteArray("a file"));
    }

    // Both forms replace the file a symbolic link points to, in that file's folder, and leave
    // the link a link; a replaced file keeps its permission bits, a new one gets the creation
    // mask's; nothing is left beside either file.
    void replacesThroughLinksKeepingPermissions_data()
    {
        QTest::addColumn<bool>("pending"); // Pending and a write by name, else write()
        QTest::addColumn<QString>("link"); // "", "absolute", "relative" or "linked folder"
        QTest::addColumn<int>("mode");     // of the existing file; -1 for none
        for (const bool pending : {false, true}) {
            const char* form = pending ? "pending" : "write";
            QTest::addRow("%s: replaced 0640", form) << pending << QString() << 0640;
            QTest::addRow("%s: new file", form) << pending << QString() << -1;
            QTest::addRow("%s: absolute link to 0604", form) << pending << "absolute" << 0604;
            QTest::addRow("%s: relative link to 0660", form) << pending << "relative" << 0660;
            QTest::addRow("%s: link to no file yet", form) << pending << "absolute" << -1;
            QTest::addRow("%s: relative link in a linked folder", form) << pending << "linked folder" << 0640;
        }
    }
    void replacesThroughLinksKeepingPermissions()
    {
        QFETCH(bool, pending);
        QFETCH(QString, link);
        QFETCH(int, mode);
        const bool viaFolder = link == QLatin1String("linked folder");
        const LinkedSaveTarget target(QStringLiteral("data.bin"), viaFolder ? QString() : link, mode);
        QVERIFY(target.ok());
        QString path = target.path();
        if (viaFolder) {
            // links/hop -> ../other, other/link.bin -> ../real/data.bin: the ".." leads out of
            // "other", where the kernel takes it, and not back into "links".
            QDir root(QFileInfo(target.real()).absolutePath());
            QVERIFY(root.cdUp() && root.mkpath(QStringLiteral("other")));
            QVERIFY(QFile::link(QStringLiteral("../other"), root.filePath(QStringLiteral("links/hop"))));
            QVERIFY(QFile::link(QStringLiteral("../real/data.bin"),
                                root.filePath(QStringLiteral("other/link.bin"))));
            path = root.filePath(QStringLiteral("links/hop/link.bin"));
        }
        if (pending) {
            Qv_SaveFile::Pending file(path);
            QVERIFY(file.isOpen());
            QFile out(file.fileName());
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("new");
            out.close();
            QVERIFY(file.commit());
        } else {
            QVERIFY(Qv_SaveFile::write(path, "new"));
        }
        if (!link.isEmpty())
            QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(readAll(target.real()), QByteArray("new"));
        QCOMPARE(fileMode(target.real()), mode >= 0 ? mode : newFileMode());
        QCOMPARE(target.entries(QStringLiteral("real")), 1);
        QCOMPARE(target.entries(QStringLiteral("links")), link.isEmpty() ? 0 : 1);
    }

    // Without a commit, or when the target cannot be replaced, the target stays as it was and
    // the temporary file goes.
    void pendingWithoutCommit()
    {
        const QString path = m_dir.filePath(QStringLiteral("p.bin"));
        QVERIFY(Qv_SaveFile::write(path, "old"));
        {
            Qv_SaveFile::Pending file(path);
            QVERIFY(file.isOpen());
            QVERIFY(QFile::exists(file.fileName()));
        }
        QCOMPARE(readAll(path), QByteArray("old"));
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*p.bin*")}, QDir::Files | QDir::Hidden),
                 QStringList(QStringLiteral("p.bin")));
        QVERIFY(!Qv_SaveFile::Pending(m_dir.filePath(QStringLiteral("missing/x.bin"))).isOpen());
        const QString folder = m_dir.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/inside")));
        Qv_SaveFile::Pending onFolder(folder);
        QVERIFY(onFolder.isOpen());
        QVERIFY(!onFolder.commit());
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*folder*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList(QStringLiteral("folder")));
    }

    // A temporary file of the program's own pattern that no writer holds (left by a killed
    // save) goes when the next file is written into its folder; a writer's live temporary file,
    // links, folders and the user's own files of similar names stay.
    void staleTemporariesGo_data()
    {
        QTest::addColumn<QString>("name");
        // "left": a temporary file as a killed writer leaves it; "foreign": the same, another
        // user's; "file": a file the user made.
        QTest::addColumn<QString>("kind"); // "left", "foreign", "file", "link", "folder" or "held"
        QTest::addColumn<bool>("removed");
        QTest::newRow("left by a killed export") << ".photo.tif.Ab12Cd.tarvik-tmp" << "left" << true;
        QTest::newRow("left by a killed text save") << "chart.txt.zz9ZZ9.tarvik-tmp" << "left" << true;
        QTest::newRow("held by a running writer") << "held" << "held" << false;
        QTest::newRow("a link of the pattern") << ".x.tif.Ab12Cd.tarvik-tmp" << "link" << false;
        QTest::newRow("a folder of the pattern") << ".y.tif.Ab12Cd.tarvik-tmp" << "folder" << false;
        QTest::newRow("the user's backup") << "notes.txt.backup" << "file" << false;
        QTest::newRow("the user's hidden backup") << ".bashrc.backup" << "file" << false;
        QTest::newRow("not six letters") << ".photo.tif.Ab12C.tarvik-tmp" << "file" << false;
        QTest::newRow("the user's own file of the pattern") << "mydata.backup.tarvik-tmp" << "file" << false;
        QTest::newRow("another user's left-over") << "draft.Xy12Zz.tarvik-tmp" << "foreign" << false;
    }
    void staleTemporariesGo()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = dir.filePath(name);
        std::unique_ptr<Qv_SaveFile::Pending> held;
        if (kind == QLatin1String("held")) {
            held.reset(new Qv_SaveFile::Pending(dir.filePath(QStringLiteral("live.tif"))));
            QVERIFY(held->isOpen());
            path = held->fileName();
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("target")), path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("left") || kind == QLatin1String("foreign")) {
            if (kind == QLatin1String("foreign") && ::geteuid() != 0)
                QSKIP("another user's file can be made only as root");
            // A second name for a writer's temporary file outlives the writer, as a killed one
            // leaves it: made by the program, no longer locked.
            Qv_SaveFile::Pending killed(dir.filePath(QStringLiteral("killed.tif")));
            QVERIFY(killed.isOpen());
            QCOMPARE(::linkat(AT_FDCWD, encoded(killed.fileName()).constData(), AT_FDCWD, encoded(path).constData(),
                              AT_SYMLINK_FOLLOW),
                     0);
            killed.discard();
            if (kind == QLatin1String("foreign"))
                QCOMPARE(::lchown(encoded(path).constData(), kOtherUser, kOtherUser), 0);
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("left over");
        }
        QVERIFY(Qv_SaveFile::write(dir.filePath(QStringLiteral("other.bin")), "x"));
        {
            // The writers that use the pattern clean up, whether they replace or only add.
            Qv_SaveFile::Pending next(dir.filePath(QStringLiteral("next.bin")));
            QVERIFY(next.isOpen());
            QVERIFY(next.commit());
        }
        QCOMPARE(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), !removed);
        if (held)
            QVERIFY(held->commit());
    }

    // In a sticky folder that everyone may write to, another user's link is not followed, by
    // any of the forms, whatever the system's own setting for such links; the user's own link,
    // the link of a folder owner who is the user or root, and a link where the folder is not
    // sticky are. A colleague's shared folder gives its owner no such trust.
    void linksWhereOthersWrite_data()
    {
        QTest::addColumn<QString>("form");  // "write", "pending" or "text"
        QTest::addColumn<int>("folderMode"); // of the shared folder
        // Owners of the shared folder and of the link, and the user who saves: root (0) or
        // another user.
        QTest::addColumn<uint>("folderOwner");
        QTest::addColumn<uint>("linkOwner");
        QTest::addColumn<uint>("saver");
        QTest::addColumn<bool>("linkedFolder"); // the link names a folder on the way, not the file
        QTest::addColumn<bool>("followed");
        const uint root = 0, other = kOtherUser;
        for (const char* form : {"write", "pending", "text"}) {
            QTest::addRow("%s: another user's link in a sticky shared folder", form)
                << form << 01777 << root << other << root << false << false;
            QTest::addRow("%s: another user's link to a folder on the way", form)
                << form << 01777 << root << other << root << true << false;
            QTest::addRow("%s: the user's own link there", form)
                << form << 01777 << root << root << root << false << true;
            QTest::addRow("%s: the user's own link in another user's sticky folder", form)
                << form << 01777 << other << root << root << false << true;
            QTest::addRow("%s: the link of another user who owns the sticky folder", form)
                << form << 01777 << other << other << root << false << false;
            QTest::addRow("%s: a folder owner's link to a folder on the way, another user's folder", form)
                << form << 01777 << other << other << root << true << false;
            QTest::addRow("%s: root's link in root's sticky folder, saved by another user", form)
                << form << 01777 << root << root << other << false << true;
            QTest::addRow("%s: another user's link in a folder that is not sticky", form)
                << form << 0777 << root << other << root << false << true;
        }
    }
    void linksWhereOthersWrite()
    {
        QFETCH(QString, form);
        QFETCH(int, folderMode);
        QFETCH(uint, folderOwner);
        QFETCH(uint, linkOwner);
        QFETCH(uint, saver);
        QFETCH(bool, linkedFolder);
        QFETCH(bool, followed);
        if (::geteuid() != 0)
            QSKIP("the files of root and of another user can be made only as root");
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // The other user who saves must reach the folders.
        QCOMPARE(::chmod(encoded(root.path()).constData(), 0755), 0);
        const QString home = root.filePath(QStringLiteral("home"));
        const QString shared = root.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(shared));
        const QString precious = home + QStringLiteral("/precious.txt");
        {
            QFile f(precious);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("precious") == 8);
        }
        QCOMPARE(::chown(encoded(home).constData(), saver, saver), 0);
        QCOMPARE(::chown(encoded(precious).constData(), saver, saver), 0);
        QCOMPARE(::chmod(encoded(shared).constData(), mode_t(folderMode)), 0);
        const QString link = shared + (linkedFolder ? QStringLiteral("/dir") : QStringLiteral("/report.txt"));
        QVERIFY(QFile::link(linkedFolder ? home : precious, link));
        QCOMPARE(::lchown(encoded(link).constData(), linkOwner, linkOwner), 0);
        QCOMPARE(::chown(encoded(shared).constData(), folderOwner, folderOwner), 0);
        const QString path = linkedFolder ? link + QStringLiteral("/precious.txt") : link;
        QString why;
        bool saved = false;
        {
            // The save runs with the saver's file-system ids, as that user's own program would.
            ::setfsgid(gid_t(saver));
            ::setfsuid(uid_t(saver));
            saved = saveBy(form, path, &why);
            ::setfsuid(0);
            ::setfsgid(0);
        }
        QCOMPARE(uint(::setfsuid(uid_t(-1))), 0u);
        QCOMPARE(saved, followed);
        QCOMPARE(readAll(precious), followed ? QByteArray("new") : QByteArray("precious"));
        QVERIFY(QFileInfo(link).isSymLink());
        if (!followed && form == QLatin1String("pending"))
            QVERIFY2(why.contains(link), qPrintable(why));
        // Nothing is left beside the file or the link.
        QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList(QStringLiteral("precious.txt")));
        QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList(QFileInfo(link).fileName()));
    }

    // Between the write and the commit another user who may write on the way swaps a folder of
    // the path for a link to a folder of root's where everyone may write (/tmp and its kind), and
    // puts a file of theirs under the temporary name there; or, owning the folder, puts a file
    // of theirs under the temporary name itself. The save renames only the file it wrote, in
    // the folder it checked: the commit fails and says why, and root's file of the same name,
    // the planted file and the link stay as they were. A writer by name still reaches the
    // folder that was checked, not the planted file.
    void swapBeforeCommit_data()
    {
        QTest::addColumn<QString>("form"); // "descriptor", "by name", "text" or "new only"
        QTest::addColumn<bool>("swapFolder"); // else the temporary file alone is replaced
        QTest::addColumn<QString>("told");    // what the user reads, "" where nothing is told
        const QString moved = QStringLiteral("was moved or replaced during the save; nothing was saved.");
        const QString replaced =
            QStringLiteral("was replaced by another file during the save; nothing was saved.");
        QTest::newRow("descriptor: folder swapped for a link") << "descriptor" << true << moved;
        QTest::newRow("by name: folder swapped for a link") << "by name" << true << moved;
        QTest::newRow("text: folder swapped for a link") << "text" << true << QString();
        QTest::newRow("descriptor: temporary file replaced") << "descriptor" << false << replaced;
        QTest::newRow("by name: temporary file replaced") << "by name" << false << replaced;
        QTest::newRow("text: temporary file replaced") << "text" << false << QString();
        QTest::newRow("new file only: folder swapped for a link") << "new only" << true << moved;
        QTest::newRow("new file only: temporary file replaced") << "new only" << false << replaced;
    }
    void swapBeforeCommit()
    {
        QFETCH(QString, form);
        QFETCH(bool, swapFolder);
        QFETCH(QString, told);
        if (::geteuid() != 0)
            QSKIP("another user's folders and files can be made only as root");
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QCOMPARE(::chmod(encoded(root.path()).constData(), 0755), 0);
        // "shared": the other user's sticky folder that everyone may write to, with the
        // other user's folder "sub" that root saves into; "system": root's own such folder,
        // holding root's out.tif, which the other user may not remove.
        const QString shared = root.filePath(QStringLiteral("shared"));
        const QString sub = shared + QStringLiteral("/sub");
        const QString system = root.filePath(QStringLiteral("system"));
        QVERIFY(QDir().mkpath(sub) && QDir().mkpath(system));
        const QString precious = system + QStringLiteral("/out.tif");
        {
            QFile f(precious);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("root's own result") == 17);
        }
        QCOMPARE(::chmod(encoded(system).constData(), 01777), 0);
        QCOMPARE(::chmod(encoded(shared).constData(), 01777), 0);
        QCOMPARE(::chmod(encoded(sub).constData(), 0777), 0);
        QCOMPARE(::chown(encoded(shared).constData(), kOtherUser, kOtherUser), 0);
        QCOMPARE(::chown(encoded(sub).constData(), kOtherUser, kOtherUser), 0);

        std::unique_ptr<Qv_SaveFile::Pending> pending;
        std::unique_ptr<AtomicTextFile> text;
        if (form == QLatin1String("text")) {
            text.reset(new AtomicTextFile(encoded(sub + QStringLiteral("/out.tif")).constData()));
            QVERIFY(text->isOpen() && text->write("the real result"));
        } else {
            const bool newOnly = form == QLatin1String("new only");
            pending.reset(new Qv_SaveFile::Pending(sub + QStringLiteral("/out.tif"),
                                                   newOnly ? Qv_SaveFile::Place::NewOnly : Qv_SaveFile::Place::Replace));
            QVERIFY(pending->isOpen());
            if (form == QLatin1String("descriptor") || newOnly)
                QCOMPARE(::write(pending->descriptor(), "the real result", 15), ssize_t(15));
        }
        const QStringList temps =
            QDir(sub).entryList({QStringLiteral("*.tarvik-tmp")}, QDir::Files | QDir::Hidden | QDir::System);
        QCOMPARE(temps.size(), 1);

        // The other user's moves, made by root on that user's behalf; whatever the other user
        // makes is that user's.
        QString planted;
        if (swapFolder) {
            QVERIFY(QFile::rename(sub, shared + QStringLiteral("/elsewhere")));
            QVERIFY(QFile::link(system, sub));
            QCOMPARE(::lchown(encoded(sub).constData(), kOtherUser, kOtherUser), 0);
            planted = system + QLatin1Char('/') + temps.first();
        } else {
            planted = sub + QLatin1Char('/') + temps.first();
            QVERIFY(QFile::remove(planted)); // the folder's owner may
        }
        {
            QFile f(planted);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("planted!!") == 9);
        }
        QCOMPARE(::chown(encoded(planted).constData(), kOtherUser, kOtherUser), 0);

        bool saved = true;
        QString why;
        if (text) {
            saved = text->commit();
        } else {
            if (form == QLatin1String("by name")) {
                // Opened by name after the swap, as libtiff opens a file.
                QFile out(pending->fileName());
                QVERIFY2(out.open(QIODevice::ReadWrite), qPrintable(pending->fileName()));
                QVERIFY(out.write("the real result") == 15);
                out.close();
            }
            saved = pending->commit();
            why = pending->errorString();
        }
        QVERIFY(!saved);
        if (!told.isEmpty())
            QVERIFY2(why.endsWith(told), qPrintable(why));
        if (swapFolder)
            QVERIFY2(why.isEmpty() || why.contains(sub), qPrintable(why));
        else if (!told.isEmpty())
            QVERIFY2(why.contains(temps.first()), qPrintable(why));
        QCOMPARE(readAll(precious), QByteArray("root's own result"));
        QCOMPARE(readAll(planted), QByteArray("planted!!"));
        QCOMPARE(QFileInfo(planted).ownerId(), uint(kOtherUser));
        QCOMPARE(QFileInfo(sub).isSymLink(), swapFolder);
        if (swapFolder) {
            QCOMPARE(QFileInfo(sub).symLinkTarget(), system);
            QStringList left = QDir(system).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            left.sort();
            QStringList wanted({temps.first(), QStringLiteral("out.tif")});
            wanted.sort();
            QCOMPARE(left, wanted);
        }
        // The file root wrote is gone with the failed save, and nothing took the target's name.
        const QString checked = swapFolder ? shared + QStringLiteral("/elsewhere") : sub;
        QCOMPARE(QDir(checked).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 swapFolder ? QStringList() : QStringList(temps.first()));
    }

    // Holding the folder asks for no more than a save by name did: passing through a folder
    // the user may not list, into a drop folder the user may write but not read.
    void foldersThatCannotBeListed_data()
    {
        QTest::addColumn<QString>("form");
        for (const char* form : {"write", "pending", "text"})
            QTest::newRow(form) << form;
    }
    void foldersThatCannotBeListed()
    {
        QFETCH(QString, form);
        if (::geteuid() != 0)
            QSKIP("folders another user may not list can be made only as root");
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QCOMPARE(::chmod(encoded(root.path()).constData(), 0711), 0);
        const QString drop = root.filePath(QStringLiteral("drop"));
        QVERIFY(QDir().mkpath(drop));
        QCOMPARE(::chmod(encoded(drop).constData(), 0733), 0);
        const QString path = drop + QStringLiteral("/report.txt");
        ::setfsgid(gid_t(kOtherUser));
        ::setfsuid(kOtherUser);
        const bool saved = saveBy(form, path);
        ::setfsuid(0);
        ::setfsgid(0);
        QCOMPARE(uint(::setfsuid(uid_t(-1))), 0u);
        QVERIFY(saved);
        QCOMPARE(readAll(path), QByteArray("new"));
        QCOMPARE(QFileInfo(path).ownerId(), uint(kOtherUser));
    }

    // The result never takes set-uid, set-gid or sticky bits, and another user's file lends it
    // no bits at all: root saving over another user's mode-6777 file in a sticky folder that
    // everyone may write to would otherwise make a set-uid file of root's that user may write.
    // The user's own file keeps its permission bits.
    void modeOfTheResult_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("own");
        QTest::addColumn<int>("mode");     // of the replaced file
        QTest::addColumn<int>("expected"); // -1: what the creation mask gives a new file
        for (const char* form : {"write", "pending", "text"}) {
            QTest::addRow("%s: own 0644", form) << form << true << 0644 << 0644;
            QTest::addRow("%s: own 0600", form) << form << true << 0600 << 0600;
            QTest::addRow("%s: own 06777", form) << form << true << 06777 << 0777;
            QTest::addRow("%s: another user's 0644", form) << form << false << 0644 << -1;
            QTest::addRow("%s: another user's 0600", form) << form << false << 0600 << -1;
            QTest::addRow("%s: another user's 06777", form) << form << false << 06777 << -1;
        }
    }
    void modeOfTheResult()
    {
        QFETCH(QString, form);
        QFETCH(bool, own);
        QFETCH(int, mode);
        QFETCH(int, expected);
        if (!own && ::geteuid() != 0)
            QSKIP("another user's file can be made only as root");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(::chmod(encoded(dir.path()).constData(), 01777), 0);
        const QString path = dir.filePath(QStringLiteral("result.tif"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("old") == 3);
        }
        if (!own)
            QCOMPARE(::chown(encoded(path).constData(), kOtherUser, kOtherUser), 0);
        // After the owner: chown takes set-uid and set-gid off.
        QCOMPARE(::chmod(encoded(path).constData(), mode_t(mode)), 0);
        QCOMPARE(fileMode(path), mode);
        QVERIFY(saveBy(form, path));
        QCOMPARE(readAll(path), QByteArray("new"));
        QCOMPARE(fileMode(path), expected >= 0 ? expected : newFileMode());
        QCOMPARE(QFileInfo(path).ownerId(), uint(::geteuid()));
    }

    // The temporary file is made with no wider bits than the result will have: another user
    // who opens it in the moment after it is made keeps that descriptor, and with it everything
    // written into the file, whatever its bits become afterwards. The user's own file lends its
    // bits from the start; where the creation mask takes some of them, they are given back only
    // after (widening never lets anyone in whom the replaced file did not already let in).
    void temporaryNeverWiderThanResult_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("mode"); // of the user's own file replaced; -1: a new file
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("expected"); // the result's mode
        for (const char* form : {"write", "pending", "text"}) {
            QTest::addRow("%s: own 0600, mask 022", form) << form << 0600 << 022 << 0600;
            QTest::addRow("%s: own 0640, mask 022", form) << form << 0640 << 022 << 0640;
            QTest::addRow("%s: own 0644, mask 077", form) << form << 0644 << 077 << 0644;
            QTest::addRow("%s: new file, mask 027", form) << form << -1 << 027 << 0640;
        }
    }
    void temporaryNeverWiderThanResult()
    {
        QFETCH(QString, form);
        QFETCH(int, mode);
        QFETCH(int, mask);
        QFETCH(int, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("private.txt"));
        if (mode >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("old") == 3);
            f.close();
            QCOMPARE(::chmod(encoded(path).constData(), mode_t(mode)), 0);
        }
        QStringList made;
        int madeMode = -1;
        SaveMoments::created = [&](int fd, const char* name) {
            struct stat st;
            if (QByteArray(name).endsWith(".tarvik-tmp") && ::fstat(fd, &st) == 0) {
                made << QString::fromLocal8Bit(name);
                madeMode = int(st.st_mode & 07777);
            }
        };
        const mode_t before = ::umask(mode_t(mask));
        const bool saved = saveBy(form, path);
        ::umask(before);
        SaveMoments::created = nullptr;
        QVERIFY(saved);
        QCOMPARE(readAll(path), QByteArray("new"));
        QCOMPARE(fileMode(path), expected);
        QCOMPARE(made.size(), 1);
        QVERIFY2((madeMode & 0777 & ~expected) == 0,
                 qPrintable(QStringLiteral("the temporary file was made with mode %1 for a result of mode %2")
                                .arg(madeMode, 4, 8, QLatin1Char('0'))
                                .arg(expected, 4, 8, QLatin1Char('0'))));
    }

    // While the written file is synced, after the checks and before the rename, someone who may
    // rename entries in the folder moves it away and puts a file of theirs under its temporary
    // name: the rename then puts that file under the result's name. The save fails and says
    // what stands there now; the other file is left as it is (it is not the program's to remove).
    void swapAtCommit_data()
    {
        QTest::addColumn<QString>("form"); // "pending", "write", "text" or "new only"
        for (const char* form : {"pending", "write", "text", "new only"})
            QTest::newRow(form) << form;
    }
    void swapAtCommit()
    {
        QFETCH(QString, form);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("out.tif"));
        const bool newOnly = form == QLatin1String("new only");
        if (!newOnly) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("old") == 3);
        }
        const QString movedAway = dir.filePath(QStringLiteral("moved away"));
        QString temporary;
        SaveMoments::syncing = [&](int) {
            const QStringList temps =
                QDir(dir.path()).entryList({QStringLiteral("*.tarvik-tmp")}, QDir::Files | QDir::Hidden | QDir::System);
            if (temps.size() != 1)
                return;
            temporary = dir.filePath(temps.first());
            if (!QFile::rename(temporary, movedAway))
                return;
            QFile planted(temporary);
            if (planted.open(QIODevice::WriteOnly) && planted.write("planted!!") == 9 && ::geteuid() == 0)
                ::fchown(planted.handle(), kOtherUser, kOtherUser);
        };
        bool saved = true;
        QString why;
        if (form == QLatin1String("write")) {
            saved = Qv_SaveFile::write(path, "new");
        } else if (form == QLatin1String("text")) {
            AtomicTextFile text(encoded(path).constData());
            saved = text.isOpen() && text.write("new") && text.commit();
        } else {
            Qv_SaveFile::Pending file(path, newOnly ? Qv_SaveFile::Place::NewOnly : Qv_SaveFile::Place::Replace);
            QVERIFY(file.isOpen());
            QCOMPARE(::write(file.descriptor(), "new", 3), ssize_t(3));
            saved = file.commit();
            why = file.errorString();
        }
        SaveMoments::syncing = nullptr;
        QVERIFY2(!temporary.isEmpty(), "the swap was made while the file was synced");
        QVERIFY2(!saved, "a save whose result name holds another file reports success");
        if (form == QLatin1String("pending") || newOnly) {
            QVERIFY2(why.contains(QFileInfo(temporary).fileName()) && why.contains(path) &&
                         why.endsWith(QStringLiteral("now holds that other file, which was left as it is. "
                                                     "Nothing was saved.")),
                     qPrintable(why));
        }
        // The other file stands where the rename put it, untouched; what was written is where
        // the other user moved it.
        QCOMPARE(readAll(path), QByteArray("planted!!"));
        if (::geteuid() == 0)
            QCOMPARE(QFileInfo(path).ownerId(), uint(kOtherUser));
        QCOMPARE(readAll(movedAway), QByteArray("new"));
        QVERIFY(!QFile::exists(temporary));
    }

    // The commit's last check is asked once the file is synced, right before the rename: where it
    // answers no, nothing is put in place (the old file stays, no new one appears), the temporary
    // file goes and the commit fails; where it answers yes, the file is put in place as ever.
    void lastCheckBeforeTheRename_data()
    {
        QTest::addColumn<bool>("newOnly");
        QTest::addColumn<bool>("answer");
        QTest::newRow("replacing, refused") << false << false;
        QTest::newRow("replacing, agreed") << false << true;
        QTest::newRow("a new file, refused") << true << false;
        QTest::newRow("a new file, agreed") << true << true;
    }
    void lastCheckBeforeTheRename()
    {
        QFETCH(bool, newOnly);
        QFETCH(bool, answer);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("out.tif"));
        if (!newOnly) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("old") == 3);
        }
        Qv_SaveFile::Pending file(path, newOnly ? Qv_SaveFile::Place::NewOnly : Qv_SaveFile::Place::Replace);
        QVERIFY(file.isOpen());
        QCOMPARE(::write(file.descriptor(), "new", 3), ssize_t(3));
        bool synced = false;
        SaveMoments::syncing = [&](int) { synced = true; };
        int asked = 0;
        bool syncedWhenAsked = false;
        const bool placed = file.commit([&] {
            ++asked;
            syncedWhenAsked = synced;
            // Not yet renamed.
            return QFile::exists(path) == !newOnly && answer;
        });
        SaveMoments::syncing = nullptr;
        QCOMPARE(asked, 1);
        QVERIFY2(syncedWhenAsked, "the last check came before the sync");
        QCOMPARE(placed, answer);
        if (!answer)
            QCOMPARE(file.error(), ECANCELED);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 answer || !newOnly ? QStringList{QStringLiteral("out.tif")} : QStringList());
        if (answer || !newOnly)
            QCOMPARE(readAll(path), answer ? QByteArray("new") : QByteArray("old"));
    }

    // Any name a file may have (up to 255 bytes) can be saved and replaced by every form: the
    // temporary name beside it is cut short to fit, at a whole character, so that the name the
    // caller gets back names it.
    void longNames_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("name");
        const QString twoByte = QString(QChar(0xE4));
        for (const char* form : {"write", "pending", "text"}) {
            QTest::addRow("%s: 236 bytes", form) << form << QString(236, QLatin1Char('a'));
            QTest::addRow("%s: 237 bytes", form) << form << QString(237, QLatin1Char('a'));
            QTest::addRow("%s: 255 bytes", form) << form << QString(251, QLatin1Char('a')) + QStringLiteral(".tif");
            QTest::addRow("%s: 255 bytes, letters of two bytes", form)
                << form << QStringLiteral("x") + twoByte.repeated(127);
        }
    }
    void longNames()
    {
        QFETCH(QString, form);
        QFETCH(QString, name);
        QVERIFY(encoded(name).size() <= 255);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(name);
        QVERIFY2(saveBy(form, path), "a new file");
        QCOMPARE(readAll(path), QByteArray("new"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("old") == 3);
        }
        QVERIFY2(saveBy(form, path), "a replaced file");
        QCOMPARE(readAll(path), QByteArray("new"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList(name));
    }

    // A folder held open is reached through its descriptor's name (/proc/self/fd/N), as a hot
    // folder writes into its folders: the file is saved there whatever the length of the
    // folder's own path, which that link does not tell.
    void savedThroughAFolderDescriptor_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("depth"); // folders of 40 letters each below the temporary folder
        for (const char* form : {"write", "pending", "text"}) {
            QTest::addRow("%s: a short path", form) << form << 0;
            QTest::addRow("%s: a path of over 64 characters", form) << form << 2;
            QTest::addRow("%s: a path of over 255 characters", form) << form << 7;
        }
    }
    void savedThroughAFolderDescriptor()
    {
        QFETCH(QString, form);
        QFETCH(int, depth);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString folder = dir.path();
        for (int i = 0; i < depth; ++i)
            folder += QLatin1Char('/') + QString(40, QLatin1Char('a' + i));
        QVERIFY(QDir().mkpath(folder));
        const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const auto closing = qScopeGuard([fd] { ::close(fd); });
        const QString held = QStringLiteral("/proc/self/fd/%1").arg(fd);
        QString why;
        QVERIFY2(saveBy(form, held + QStringLiteral("/result.txt"), &why),
                 qPrintable(QStringLiteral("%1 (the folder's path has %2 characters)").arg(why).arg(folder.size())));
        QCOMPARE(readAll(folder + QStringLiteral("/result.txt")), QByteArray("new"));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList(QStringLiteral("result.txt")));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
