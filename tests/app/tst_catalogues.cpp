#include "TsCatalogue.h"
#include "tests/support/WorkDeadline.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// The translation catalogues the program ships: the German one translates every message the
// code asks for, completely and with the same placeholders and accelerators, the English
// catalogues list the same messages, and every catalogue gives each counted message its forms.
class TestCatalogues : public QObject
{
    Q_OBJECT

private slots:
    void germanIsFinished_data();
    void germanIsFinished();
    void englishIsInStep_data();
    void englishIsInStep();
    void pluralsAreFinished_data();
    void pluralsAreFinished();
    void pluralsRead_data();
    void pluralsRead();
    void cataloguesCoverTheSources_data();
    void cataloguesCoverTheSources();
    void nothingUntranslatedAfterLupdate_data();
    void nothingUntranslatedAfterLupdate();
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

// Runs lupdate over the folders of the tree into the catalogue ts, with the tree as include path
// or without one; says why it did not finish, or nothing when it did.
QString lupdateInto(const QStringList& folders, const QString& ts, bool includePath)
{
    const QString lupdate = QStandardPaths::findExecutable(QStringLiteral("lupdate"));
    if (lupdate.isEmpty())
        return QStringLiteral("lupdate (Debian package qttools5-dev-tools) is not on the PATH");
    QStringList arguments{QStringLiteral("-no-obsolete"), QStringLiteral("-locations"), QStringLiteral("none")};
    if (includePath)
        arguments << QStringLiteral("-I") << QStringLiteral(TARVIK_SOURCE_DIR);
    for (const QString& folder : folders)
        arguments << sourcePath(folder);
    arguments << QStringLiteral("-ts") << ts;
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.setWorkingDirectory(QStringLiteral(TARVIK_SOURCE_DIR));
    run.start(lupdate, arguments);
    const int lupdateMs = workdeadline::ms(120000);
    if (!run.waitForFinished(lupdateMs))
        return QStringLiteral("lupdate did not finish within %1 s").arg(lupdateMs / 1000);
    if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return QStringLiteral("lupdate failed: ") + QString::fromLocal8Bit(run.readAll());
    return QString();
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

// A counted message ("%n file(s)") whose forms are left empty shows its source text, "(s)" and
// all: every catalogue, English too, fills in each of its forms.
void TestCatalogues::pluralsAreFinished_data()
{
    QTest::addColumn<QString>("catalogue");
    for (const char* path : {"resources/translations/Tarvik_de.ts", "resources/translations/Tarvik_en.ts",
                             "resources/libQvFramework/QvFramework_de.ts",
                             "resources/libQvFramework/QvFramework_en.ts"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestCatalogues::pluralsAreFinished()
{
    QFETCH(QString, catalogue);
    QString why;
    const QVector<TsMessage> messages = readTsCatalogue(sourcePath(catalogue), &why);
    QVERIFY2(!messages.isEmpty(), qPrintable(why));
    QStringList problems;
    for (const TsMessage& m : messages) {
        if (!m.numerus)
            continue;
        const QString where = QStringLiteral("%1 \"%2\"").arg(m.context, m.source);
        bool empty = m.translations.size() != 2;
        for (const QString& t : m.translations) {
            empty = empty || t.trimmed().isEmpty();
            if (tsPlaceholders(t) != tsPlaceholders(m.source))
                problems << QStringLiteral("%1: placeholders of \"%2\" differ").arg(where, t);
        }
        if (!m.type.isEmpty())
            problems << QStringLiteral("%1: marked %2").arg(where, m.type);
        else if (empty)
            problems << QStringLiteral("%1: %2 forms given, not two filled ones").arg(where).arg(m.translations.size());
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// The compiled catalogues as the program loads them: one of a thing is said in the singular.
void TestCatalogues::pluralsRead_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("shown");
    const QString waiting = QStringLiteral("Not active: %n file(s) wait in its folder.");
    const QString status = QStringLiteral("HotFolder status message");
    const QString item = QStringLiteral("Qv_Tarvik_HotfolderItem");
    const QString panel = QStringLiteral("Qv_Tarvik_HotfolderItemWidget");
    const QString failed = QStringLiteral("%n file(s) failed; last: %1");
    QTest::newRow("en, 1 waiting") << "en" << item << waiting << status << 1
                                   << "Not active: 1 file waits in its folder.";
    QTest::newRow("en, 4 waiting") << "en" << item << waiting << status << 4
                                   << "Not active: 4 files wait in its folder.";
    QTest::newRow("en, 1 failed") << "en" << panel << failed << QString() << 1 << "1 file failed; last: %1";
    QTest::newRow("en, 3 failed") << "en" << panel << failed << QString() << 3 << "3 files failed; last: %1";
    QTest::newRow("en, 1 in the error folder") << "en" << panel << "%n file(s) in the error folder."
                                               << "HotFolder panel" << 1 << "1 file in the error folder.";
    QTest::newRow("en, 2 images") << "en" << "Qv_Tarvik_ImageMatcher" << "Cannot open %n image files:"
                                  << "Error message dialog text" << 2 << "Cannot open 2 image files:";
    QTest::newRow("de, 1 waiting") << "de" << item << waiting << status << 1
                                   << "Nicht aktiv: 1 Datei wartet in seinem Ordner.";
    QTest::newRow("de, 4 failed") << "de" << panel << failed << QString() << 4 << "4 Dateien fehlgeschlagen; zuletzt: %1";
    // What a refused image is, and what its collection holds, counted.
    const QString kinds = QStringLiteral("Qv_Tarvik_ImageKindNames");
    const QString is = QStringLiteral("What a refused file is"), holds = QStringLiteral("What a collection holds");
    QTest::newRow("en, 1 colour channel") << "en" << kinds << "an image of %n colour channels" << is << 1
                                          << "an image of 1 colour channel";
    QTest::newRow("en, 1 band") << "en" << kinds << "spectral images of %n bands" << holds << 1
                                << "spectral images of 1 band";
    QTest::newRow("de, 1 colour channel") << "de" << kinds << "an image of %n colour channels" << is << 1
                                          << "ein Bild mit 1 Farbkanal";
    QTest::newRow("de, 6 colour channels") << "de" << kinds << "images of %n colour channels" << holds << 6
                                           << "Bilder mit 6 Farbkanälen";
    QTest::newRow("de, 36 bands") << "de" << kinds << "a spectral image of %n bands" << is << 36
                                  << "ein Spektralbild mit 36 Bändern";
    QTest::newRow("de, 2 channels shown nowhere")
        << "de" << kinds << "it holds %n channels in no colour space that a collection can show"
        << "Reason a file could not be opened" << 2 << "sie hat 2 Kanäle in keinem Farbraum, den eine Sammlung zeigen kann";
}

void TestCatalogues::pluralsRead()
{
    QFETCH(QString, language);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, comment);
    QFETCH(int, n);
    QFETCH(QString, shown);
    QTranslator translator;
    const QString file = QStringLiteral(TARVIK_BUILD_RESOURCES "/Tarvik_%1.qm").arg(language);
    QVERIFY2(translator.load(file), qPrintable(file));
    // Installed, as the program installs it: the application puts the number in.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    const QByteArray c = context.toUtf8(), s = source.toUtf8(), d = comment.toUtf8();
    const QString said =
        QCoreApplication::translate(c.constData(), s.constData(), comment.isEmpty() ? nullptr : d.constData(), n);
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(said, shown);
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
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString found = dir.filePath(QStringLiteral("found.ts"));
    const QString failed = lupdateInto(folders, found, true);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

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

// lupdate run over the tree into the German catalogue, as a translator brings it up to date (with
// the tree as its include path, as the README says, and without, as a tool that knows nothing of
// it runs it), leaves no message unfinished or empty: every text the code marks is German. A text
// whose context lupdate takes from a header it must find (a class that speaks in another class's
// name) lands in a context of its own where lupdate does not find it, its German dropped.
void TestCatalogues::nothingUntranslatedAfterLupdate_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("includePath");
    for (const bool includePath : {true, false}) {
        const char* how = includePath ? "with the tree's include path" : "without an include path";
        QTest::addRow("program, %s", how)
            << "resources/translations/Tarvik_de.ts" << QStringList{"app", "image", "colour"} << includePath;
        QTest::addRow("framework, %s", how)
            << "resources/libQvFramework/QvFramework_de.ts" << QStringList{"QvFramework"} << includePath;
    }
}

void TestCatalogues::nothingUntranslatedAfterLupdate()
{
    QFETCH(QString, catalogue);
    QFETCH(QStringList, folders);
    QFETCH(bool, includePath);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString updated = dir.filePath(QStringLiteral("updated.ts"));
    QVERIFY(QFile::copy(sourcePath(catalogue), updated));
    QFile::setPermissions(updated, QFile::ReadOwner | QFile::WriteOwner);
    const QString failed = lupdateInto(folders, updated, includePath);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    QString why;
    const QVector<TsMessage> messages = readTsCatalogue(updated, &why);
    QVERIFY2(!messages.isEmpty(), qPrintable(why));
    QSet<QString> untranslated;
    for (const TsMessage& m : messages) {
        bool empty = m.translations.isEmpty() || (m.numerus && m.translations.size() != 2);
        for (const QString& t : m.translations)
            empty = empty || t.trimmed().isEmpty();
        if (!m.type.isEmpty() || empty)
            untranslated.insert(m.key());
    }
    QVERIFY2(untranslated.isEmpty(),
             qPrintable(QStringLiteral("texts of the code without a German translation after lupdate:\n") +
                        listed(untranslated)));
}

QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
