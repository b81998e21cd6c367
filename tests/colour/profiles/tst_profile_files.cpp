#include "colour/framework/spectra/Qv_CIEStandardIF.h"
#include "colour/framework/spectra/Qv_ColorSpectrumIF.h"
#include "colour/maths/FourCC.h"
#include "colour/maths/files/ProfileLimit.h"
#include "colour/profiles/core/IccTagEditor.h"
#include "colour/profiles/core/ProfileFile.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/spectral/Qv_SpectralCMM_LCMS.h"
#include "colour/profiles/spectral/SpectralProfileBytes.h"
#include "tests/colour/profiles/ProfileFixtures.h"
#include "tests/colour/profiles/dcp/DcpTestFile.h"
#include "tests/support/WorkDeadline.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What may be taken while a refusal is worked out: a little, never the file.
constexpr long cMostGrowthKb = 32 * 1024;

long peakKb()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A small camera profile: its camera, one colour matrix under one illuminant, and its name.
QByteArray cameraProfile()
{
    DcpTestFile f;
    f.text(50708, "Quorvel Q7");
    const double matrix[3][3] = {{0.8498, -0.2633, -0.0295}, {-0.5423, 1.2869, 0.2860}, {-0.0777, 0.1077, 0.8124}};
    f.matrix(50721, matrix);
    f.shortValue(50778, 21);
    f.text(50936, "Q7 Fixture");
    return f.bytes();
}

// How an entry point answered a file: whether it took it, and the reason it gave where it gives one.
struct Answer
{
    bool taken = false;
    QString why;
};

// Every way the program reads a profile file by its name.
Answer ask(const QString& entry, const QString& path)
{
    Answer a;
    if (entry == "factory" || entry == "dcp") {
        std::unique_ptr<Qv_ColorProfileIF> p(Qv_ColorProfileIF::createProfile(path));
        a.taken = p != nullptr;
    } else if (entry == "openFailure") {
        a.why = Qv_ColorProfileIF::openFailure(path);
        a.taken = a.why.isEmpty();
    } else if (entry == "tag editor") {
        std::uint32_t size = 0;
        int err = 0;
        a.taken = ICC_PB_getProfileTag(QFile::encodeName(path).constData(), fourcc("desc"), &size, nullptr, &err);
        if (!a.taken)
            a.why = QString::number(err);
    } else if (entry == "spectral profile") {
        a.taken = !SpectralProfileBytes::readFile(path).isEmpty();
    } else if (entry == "observer") {
        QVector<Qv_ColorSpectrumIF*> v = Qv_SpectralCMM_LCMS::createSpectralObserver(path);
        a.taken = v.size() == 3 && v[0];
        Qv_CIEStandardIF::deleteVector(v);
    } else if (entry == "reader") {
        QByteArray bytes;
        a.taken = ProfileFile::read(path, &bytes, &a.why);
    }
    return a;
}

} // namespace

// A profile is read only from a regular file within the profile limit, whoever asks for it: a
// FIFO, a device behind a link, a folder or a file over the limit is refused at once, with its
// reason, and without memory taken for what it would have given.
class TestProfileFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void refusedAtOnceWithItsReason_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("why");

        const QString notRegular = "the profile file cannot be read: it is not a regular file";
        const QString tooLarge = "the profile file is larger than the program reads (64 MB)";
        // The tag editor speaks in status codes.
        const QString failed = "-1";
        struct Entry
        {
            const char* name;
            bool givesReason;
            QString refused;
        };
        const Entry entries[] = {
            {"factory", false, {}},          {"openFailure", true, {}}, {"dcp", false, {}},
            {"tag editor", true, failed},    {"spectral profile", false, {}},
            {"observer", false, {}},         {"reader", true, {}},
        };
        for (const Entry& e : entries) {
            const bool words = e.givesReason && e.refused.isEmpty();
            for (const char* kind : {"fifo", "link to /dev/zero", "folder", "over the limit"}) {
                const QString kindName = QString::fromLatin1(kind);
                const QString why = !e.givesReason ? QString()
                                    : !words       ? e.refused
                                    : kindName == "over the limit" ? tooLarge
                                                                   : notRegular;
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(e.name, kindName)))
                    << QString::fromLatin1(e.name) << kindName << false << why;
            }
            // The same entry takes a real file, so a refusal above is the kind's, not the entry's.
            QTest::newRow(qPrintable(QStringLiteral("%1: regular").arg(e.name)))
                << QString::fromLatin1(e.name) << "regular" << true << QString();
        }
    }

    void refusedAtOnceWithItsReason()
    {
        QFETCH(QString, entry);
        QFETCH(QString, kind);
        QFETCH(bool, taken);
        QFETCH(QString, why);

        const QString suffix = entry == "dcp" ? ".dcp" : entry == "observer" ? ".cmf" : ".icc";
        const QString name = path(QString(QTest::currentDataTag()).replace(QRegularExpression("[^a-z]"), "_") + suffix);
        const QByteArray file = QFile::encodeName(name);
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(file.constData(), 0600), 0);
        } else if (kind == "link to /dev/zero") {
            QCOMPARE(::symlink("/dev/zero", file.constData()), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(name));
        } else if (kind == "over the limit") {
            // Sparse: no disk and no time taken to make it.
            QVERIFY(fixtures::writeFile(name, QByteArray()));
            QCOMPARE(::truncate(file.constData(), off_t(cMaxProfileBytes + 1)), 0);
        } else if (entry == "observer") {
            QVERIFY(fixtures::writeFile(name, "400 0.1 0.2 0.3\n410 0.4 0.5 0.6\n"));
        } else if (entry == "dcp") {
            QVERIFY(fixtures::writeFile(name, cameraProfile()));
        } else {
            QVERIFY(fixtures::writeFile(name, fixtures::rgb(4.3, "Regular")));
        }

        // Asked on a thread of its own, so that an entry that waits for a FIFO's writer fails
        // here by the deadline instead of holding the test.
        struct Shared
        {
            std::atomic<bool> done{false};
            Answer answer;
        };
        auto shared = std::make_shared<Shared>();
        const long before = peakKb();
        QElapsedTimer clock;
        clock.start();
        std::thread asking([shared, entry, name] {
            shared->answer = ask(entry, name);
            shared->done = true;
        });
        const int deadline = workdeadline::ms(5000);
        const bool answered = QTest::qWaitFor([&] { return shared->done.load(); }, deadline);
        if (!answered && kind == "fifo") {
            // A writer that comes and goes gives the waiting reader its end of file.
            const int writer = ::open(file.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
        asking.join();
        const qint64 tookMs = clock.elapsed();
        const long grewKb = peakKb() - before;
        if (!answered)
            QFAIL(qPrintable(QStringLiteral("%1 was not answered within %2 s (it took %3 s)")
                                 .arg(entry)
                                 .arg(deadline / 1000.0)
                                 .arg(tookMs / 1000.0)));
        QVERIFY2(grewKb < cMostGrowthKb,
                 qPrintable(QStringLiteral("%1 took %2 MB for a file it refused").arg(entry).arg(grewKb / 1024)));
        QCOMPARE(shared->answer.taken, taken);
        QCOMPARE(shared->answer.why, why);
    }

    // A file cut short after it was opened is refused, not taken in part.
    void shortenedWhileReadIsRefused()
    {
        const QString name = path("cut.icc");
        const QByteArray bytes = fixtures::rgb(4.3, "Cut");
        QVERIFY(fixtures::writeFile(name, bytes));
        OpenedFile opened;
        QString why;
        QVERIFY(ProfileFile::open(name, &opened, &why));
        QCOMPARE(::truncate(QFile::encodeName(name).constData(), off_t(bytes.size() / 2)), 0);
        QByteArray read;
        QVERIFY(!ProfileFile::readAll(opened, &read, &why));
        QVERIFY(read.isEmpty());
        QCOMPARE(why, QStringLiteral("the profile file gave fewer bytes than its size: it was cut short while it "
                                     "was read, or cannot be read"));
    }

    // The limit is the largest file read, not one below it: a file of exactly the limit is read
    // and judged as a profile.
    void aFileAtTheLimitIsRead()
    {
        const QString name = path("limit.icc");
        QVERIFY(fixtures::writeFile(name, QByteArray()));
        QCOMPARE(::truncate(QFile::encodeName(name).constData(), off_t(cMaxProfileBytes)), 0);
        QByteArray bytes;
        QString why;
        QVERIFY2(ProfileFile::read(name, &bytes, &why), qPrintable(why));
        QCOMPARE(quint64(bytes.size()), quint64(cMaxProfileBytes));
        QCOMPARE(Qv_ColorProfileIF::openFailure(name),
                 QStringLiteral("the profile is damaged: its header or tag table does not fit its size"));
    }
};

QTEST_GUILESS_MAIN(TestProfileFiles)
#include "tst_profile_files.moc"
