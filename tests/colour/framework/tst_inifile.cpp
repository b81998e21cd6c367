#include "colour/framework/settings/Qv_IniFile.h"

#include "tests/support/FileSizeLimit.h"

#include <QFile>
#include <QRect>
#include <QTemporaryDir>
#include <QtTest>

class TestIniFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // 250 keys in groups and arrays, as a settings file of some use holds them.
    static void fill(QSettings& s, const QString& text)
    {
        for (int i = 0; i < 200; ++i)
            s.setValue(QStringLiteral("group%1/key%2").arg(i % 7).arg(i), QStringLiteral("%1 %2").arg(text).arg(i));
        s.beginWriteArray(QStringLiteral("list"), 49);
        for (int i = 0; i < 49; ++i) {
            s.setArrayIndex(i);
            s.setValue(QStringLiteral("path"), QStringLiteral("/%1/%2").arg(text).arg(i));
        }
        s.endArray();
    }

private slots:
    void sameTextAsTheNativeStore()
    {
        // Files written before keep reading, and a file written now reads in the native store.
        const QString own = dir.filePath(QStringLiteral("own.conf"));
        const QString native = dir.filePath(QStringLiteral("native.conf"));
        for (const QString& path : {own, native}) {
            QSettings s(path, path == own ? Qv_IniFile::iniFormat() : QSettings::IniFormat);
            s.setValue(QStringLiteral("text"), QStringLiteral("a, b = c; \"d\"\n\u00e9"));
            s.setValue(QStringLiteral("number"), 0.1);
            s.setValue(QStringLiteral("colour"), 0xFFFF0000u);
            s.setValue(QStringLiteral("geometry"), QRect(10, 20, 300, 400));
            s.setValue(QStringLiteral("bytes"), QByteArray("\0\x01\xff", 3));
            s.setValue(QStringLiteral("list"), QStringList{QStringLiteral("x"), QStringLiteral("y,z")});
            s.setValue(QStringLiteral("group/flag"), true);
            s.sync();
            QCOMPARE(s.status(), QSettings::NoError);
        }
        QCOMPARE(contents(own), contents(native));
        QSettings back(native, Qv_IniFile::iniFormat());
        QCOMPARE(back.value(QStringLiteral("geometry")).toRect(), QRect(10, 20, 300, 400));
        QCOMPARE(back.value(QStringLiteral("bytes")).toByteArray(), QByteArray("\0\x01\xff", 3));
        QCOMPARE(back.value(QStringLiteral("list")).toStringList(), (QStringList{QStringLiteral("x"), QStringLiteral("y,z")}));
        QCOMPARE(back.value(QStringLiteral("number")).toDouble(), 0.1);
        QCOMPARE(back.status(), QSettings::NoError);
    }

    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::newRow("cut at 8192 bytes") << qint64(8192);
        QTest::newRow("cut a few bytes past the old size") << qint64(-100);
        QTest::newRow("no room at all") << qint64(0);
    }

    void failedWriteKeepsTheOldFile()
    {
        QFETCH(qint64, limit);
        const QString path = dir.filePath(QStringLiteral("limited.conf"));
        QFile::remove(path);
        {
            QSettings s(path, Qv_IniFile::iniFormat());
            fill(s, QStringLiteral("old"));
            s.sync();
            QCOMPARE(s.status(), QSettings::NoError);
        }
        const QByteArray before = contents(path);
        QVERIFY2(before.size() > 3000 && before.size() < 8192, qPrintable(QString::number(before.size())));
        {
            QSettings s(path, Qv_IniFile::iniFormat());
            // About 11 KB: more than the limits, less than the file buffer, so that nothing
            // reaches the disk before the final flush, the write the store does not check.
            fill(s, QStringLiteral("a longer text in every key here"));
            FileSizeLimit space(rlim_t(limit < 0 ? before.size() - limit : limit));
            if (!space.active())
                QSKIP("the file size limit cannot be set here");
            s.sync();
            QCOMPARE(s.status(), QSettings::AccessError);
        }
        QCOMPARE(contents(path), before);
        // The store still holds the changes and tries again later; the file on disk is read
        // through a copy, which the store's cache of open files does not know.
        const QString copy = dir.filePath(QStringLiteral("copy-%1.conf").arg(QTest::currentDataTag()));
        QVERIFY(QFile::copy(path, copy));
        QSettings again(copy, QSettings::IniFormat);
        QCOMPARE(again.allKeys().size(), 250);
        QCOMPARE(again.value(QStringLiteral("list/49/path")).toString(), QStringLiteral("/old/48"));
    }

    void unreadableTextGivesNoKeys()
    {
        // What the native store makes of a file that is no settings text, nothing more.
        const QString path = dir.filePath(QStringLiteral("binary.conf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x89PNG\r\n\x1a\n\0\0[", 12));
        f.close();
        QSettings own(path, Qv_IniFile::iniFormat());
        QSettings native(path, QSettings::IniFormat);
        QCOMPARE(own.allKeys(), native.allKeys());
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
