#include "TsCatalogue.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The translation catalogues the program ships: the German one translates every message the
// code asks for, completely and with the same placeholders and accelerators, and the English
// catalogues list the same messages.
class TestCatalogues : public QObject
{
    Q_OBJECT

private slots:
    void germanIsFinished_data();
    void germanIsFinished();
    void englishIsInStep_data();
    void englishIsInStep();
    void cataloguesCoverTheSources_data();
    void cataloguesCoverTheSources();
};

namespace {

QString sourcePath(const QString& relative)
{
    return QStringLiteral(TARVIK_SOURCE_DIR "/") + relative;
}

QSet<QString> keys(const QVector<TsMessage>& messages)
{
    QSet<QString> all;
    for (const TsMessage& m : messages)
        all.insert(m.key());
    return all;
}

// At most a screenful of the differences, each message in readable form.
QString listed(const QSet<QString>& keySet)
{
    QStringList shown;
    for (const QString& key : keySet)
        shown << QStringLiteral("  ") + QString(key).replace(QLatin1Char('\x1f'), QStringLiteral(" | "));
    shown.sort();
    const int total = shown.size();
    if (total > 25)
        shown = shown.mid(0, 25) << QStringLiteral("  ... %1 in all").arg(total);
    return shown.join(QLatin1Char('\n'));
}

} // namespace

void TestCatalogues::germanIsFinished_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::newRow("program") << "resources/translations/Tarvik_de.ts";
    QTest::newRow("framework") << "resources/libQvFramework/QvFramework_de.ts";
}

void TestCatalogues::germanIsFinished()
{
    QFETCH(QString, catalogue);
    QString why;
    const QVector<TsMessage> messages = readTsCatalogue(sourcePath(catalogue), &why);
    QVERIFY2(!messages.isEmpty(), qPrintable(why));

    QStringList problems;
    for (const TsMessage& m : messages) {
        const QString where = QStringLiteral("%1 \"%2\"%3")
                                  .arg(m.context, m.source,
                                       m.comment.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m.comment));
        if (!m.type.isEmpty()) {
            problems << QStringLiteral("%1: marked %2").arg(where, m.type);
            continue;
        }
        // German has a singular and a plural form.
        if (m.numerus && m.translations.size() != 2) {
            problems << QStringLiteral("%1: %2 plural forms, not 2").arg(where).arg(m.translations.size());
            continue;
        }
        for (const QString& t : m.translations) {
            if (t.trimmed().isEmpty()) {
                problems << QStringLiteral("%1: empty translation").arg(where);
                continue;
            }
            if (tsPlaceholders(t) != tsPlaceholders(m.source))
                problems << QStringLiteral("%1: placeholders of \"%2\" differ").arg(where, t);
            if (qMin(tsAccelerators(t), 1) != qMin(tsAccelerators(m.source), 1) || tsAccelerators(t) > 1)
                problems << QStringLiteral("%1: accelerator of \"%2\" differs").arg(where, t);
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestCatalogues::englishIsInStep_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");
    QTest::newRow("program") << "resources/translations/Tarvik_en.ts" << "resources/translations/Tarvik_de.ts";
    QTest::newRow("framework") << "resources/libQvFramework/QvFramework_en.ts"
                               << "resources/libQvFramework/QvFramework_de.ts";
}

void TestCatalogues::englishIsInStep()
{
    QFETCH(QString, english);
    QFETCH(QString, german);
    QString why;
    const QSet<QString> en = keys(readTsCatalogue(sourcePath(english), &why));
    QVERIFY2(!en.isEmpty(), qPrintable(why));
    const QSet<QString> de = keys(readTsCatalogue(sourcePath(german), &why));
    QVERIFY2(!de.isEmpty(), qPrintable(why));
    QVERIFY2((de - en).isEmpty(), qPrintable(QStringLiteral("only in the German catalogue:\n") + listed(de - en)));
    QVERIFY2((en - de).isEmpty(), qPrintable(QStringLiteral("only in the English catalogue:\n") + listed(en - de)));
}

// The messages the code asks for, as lupdate finds them, are the messages of the catalogue: a
// text added to the code without a translation, or a translation whose text left the code, fails.
void TestCatalogues::cataloguesCoverTheSources_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QStringList>("folders");
    QTest::newRow("program") << "resources/translations/Tarvik_de.ts" << QStringList{"app", "image", "colour"};
    QTest::newRow("framework") << "resources/libQvFramework/QvFramework_de.ts" << QStringList{"QvFramework"};
}

void TestCatalogues::cataloguesCoverTheSources()
{
    QFETCH(QString, catalogue);
    QFETCH(QStringList, folders);
    const QString lupdate = QStandardPaths::findExecutable(QStringLiteral("lupdate"));
    QVERIFY2(!lupdate.isEmpty(), "lupdate (Debian package qttools5-dev-tools) is not on the PATH");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString found = dir.filePath(QStringLiteral("found.ts"));

    QStringList arguments{QStringLiteral("-no-obsolete"), QStringLiteral("-locations"), QStringLiteral("none"),
                          QStringLiteral("-I"), QStringLiteral(TARVIK_SOURCE_DIR)};
    for (const QString& folder : folders)
        arguments << sourcePath(folder);
    arguments << QStringLiteral("-ts") << found;
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.setWorkingDirectory(QStringLiteral(TARVIK_SOURCE_DIR));
    run.start(lupdate, arguments);
    QVERIFY2(run.waitForFinished(120000), "lupdate did not finish within 120 s");
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
             qPrintable(QStringLiteral("lupdate failed: ") + QString::fromLocal8Bit(run.readAll())));

    QString why;
    const QSet<QString> asked = keys(readTsCatalogue(found, &why));
    QVERIFY2(!asked.isEmpty(), qPrintable(why));
    const QSet<QString> held = keys(readTsCatalogue(sourcePath(catalogue), &why));
    QVERIFY2(!held.isEmpty(), qPrintable(why));
    QVERIFY2((asked - held).isEmpty(),
             qPrintable(QStringLiteral("texts of the code missing from the catalogue:\n") + listed(asked - held)));
    QVERIFY2((held - asked).isEmpty(),
             qPrintable(QStringLiteral("messages no code asks for any more:\n") + listed(held - asked)));
}

QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
