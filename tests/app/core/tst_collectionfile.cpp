/*
 * Qt Test cases for the collection file. Each case writes a collection through
 * Qv_Tarvik_CollectionXml::write, or writes a file by hand, then opens it with a fresh
 * Qv_Tarvik_CollectionXml and checks what comes back: the lists, the index, the sync flag,
 * failure() and the messages unreadFields() names. Hand-edited cases start from a saved file and
 * flatten it with elements() into a map from element path to text. They change entries in that
 * map, rebuild the file with xmlOf() and put it back with writeText(). All files live in the one
 * temporary folder the test object owns; initTestCase runs before every case and cleanupTestCase
 * after the last.
 */
#include "app/core/Qv_Tarvik_CollectionXml.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "colour/framework/settings/Qv_XmlFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LinkedSaveTarget.h"
#include "tests/support/SwapAfterOpen.h"
#include "tests/support/WorkDeadline.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileDevice>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <QtTest>

#include <atomic>
#include <iterator>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../FreshHome.h"

// A file-scope object, so it is constructed before the main that QTEST_GUILESS_MAIN defines
// starts, and destroyed after it returns.
static FreshHome freshHome;

using P = Qv_Tarvik_ImageParameter;

// One QObject whose private slots QtTest runs in declaration order. Each slot named with _data
// fills rows, and its partner slot then runs once per row, reading the columns with QFETCH.
class TestCollectionFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void savedFileLayout();
    void saveAndOpenGiveTheSameCollection();
    void readersOfHandMadeFiles_data();
    void readersOfHandMadeFiles();
    void fieldsNotTakenAsWrittenAreNamed_data();
    void fieldsNotTakenAsWrittenAreNamed();
    void fieldsBeyondTheNamedAreCounted();
    void lightsTheSetUpDoesNotOfferAreNamed_data();
    void lightsTheSetUpDoesNotOfferAreNamed();
    void claimedSizesAreBoundByTheFile_data();
    void claimedSizesAreBoundByTheFile();
    void heldArraysWithOneHugeIndex_data();
    void heldArraysWithOneHugeIndex();
    void unreadableFilesGiveAnEmptyCollection_data();
    void unreadableFilesGiveAnEmptyCollection();
    void failureSaysWhyAFileIsNoCollection_data();
    void failureSaysWhyAFileIsNoCollection();
    void savingOverALongerCollectionLeavesNoStaleKeys();
    void failedSaveIsReportedAndKeepsTheOldFile();
    void savingKeepsPermissionsAndLinks();
    void manyFilesInOneRun();
    void collectionsOfTheMostImages_data();
    void collectionsOfTheMostImages();
    void filesBeyondAnyCollection_data();
    void filesBeyondAnyCollection();
    void noRegularFileIsRefusedAtOnce_data();
    void noRegularFileIsRefusedAtOnce();
    void collectionRenamedOverAfterTheOpenIsNotRead();
    void cleanupTestCase();

private:
    // Every element path of a file ("collection/imageList/size") with its text.
    static QMap<QString, QString> elements(const QString& path, QString* root = nullptr);
    // Replaces the whole file with text; true only when the open and the full write both succeed.
    static bool writeText(const QString& path, const QByteArray& text);
    // The file those element paths and texts make (as elements() gives them).
    static QByteArray xmlOf(const QMap<QString, QString>& elements);

    // Shared by every case, so cases that reuse a file name remove or overwrite it first;
    // QTemporaryDir deletes the folder and its contents when the test object goes.
    QTemporaryDir dir;
};

// Walks the file with a stack of open element names, joined with '/' to make each key. A file that
// cannot be opened gives an empty map. A parse error ends the loop, because atEnd() turns true, so
// a broken file gives the keys read up to the error.
QMap<QString, QString> TestCollectionFile::elements(const QString& path, QString* root)
{
    QMap<QString, QString> found;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return found;
    QXmlStreamReader xml(&f);
    QStringList stack;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // Only the first start element, met while the stack is still empty, is the root.
            if (stack.isEmpty() && root)
                *root = xml.name().toString();
            stack << xml.name().toString();
            // Inserting an empty text makes elements that hold no text, such as parents, appear as
            // keys too. A second element with the same path resets the text to empty, because
            // insert replaces the value.
            found.insert(stack.join('/'), QString());
        } else if (xml.isCharacters() && !xml.isWhitespace() && !stack.isEmpty()) {
            // Appending joins text that the reader hands over in several tokens, for example text
            // split by a comment.
            found[stack.join('/')] += xml.text().toString();
        } else if (xml.isEndElement()) {
            // Closing an element pops its name, so the next sibling gets its parent's path plus
            // its own name.
            stack.removeLast();
        }
    }
    return found;
}

// Rebuilds a document from a path-to-text map in the map's key order. Siblings therefore come out
// alphabetically (arrayElement_10 before arrayElement_2), and reopened hand-edited files can order
// their elements unlike a saved one.
QByteArray TestCollectionFile::xmlOf(const QMap<QString, QString>& elements)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    QStringList open;
    // In the map's order a path follows its parent and precedes the parent's next sibling.
    for (auto it = elements.cbegin(); it != elements.cend(); ++it) {
        // Example: with "collection/imageList/size" open, the next key
        // "collection/imageParameterList" shares one part. The loops close size and imageList,
        // then open imageParameterList.
        const QStringList parts = it.key().split('/');
        int common = 0;
        while (common < open.size() && common < parts.size() && open.at(common) == parts.at(common))
            ++common;
        while (open.size() > common) {
            xml.writeEndElement();
            open.removeLast();
        }
        for (int i = common; i < parts.size(); ++i) {
            xml.writeStartElement(parts.at(i));
            open << parts.at(i);
        }
        const auto next = std::next(it);
        // Text is written only for leaves. A key whose next key lies beneath it is a parent, and
        // any text it had is dropped.
        if (next == elements.cend() || !next.key().startsWith(it.key() + '/'))
            xml.writeCharacters(it.value());
    }
    // writeEndDocument closes every element still open, so the last path needs no explicit
    // closing.
    xml.writeEndDocument();
    return out;
}

bool TestCollectionFile::writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    // Truncate removes the old contents; the && skips the write when the open fails.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

void TestCollectionFile::initTestCase()
{
    // Set once, before the first case; these names are process-wide and hold for every later case.
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvik"));
    // The temporary folder is made when the test object is built; this check stops the run if that
    // failed.
    QVERIFY(dir.isValid());
}

// Checks the saved layout: the root name, a size element per list, 1-based arrayElement_N
// numbering, the index written as given, and no name element.
void TestCollectionFile::savedFileLayout()
{
    const QString path = dir.filePath(QStringLiteral("Three.xml"));
    P shared;
    shared.setImageType(3);
    // Arguments as the cases use them: current index, image paths, one record per image, the
    // collection's shared record, one point list per image, and the sync flag. Only the first
    // image gets a point.
    QVERIFY(Qv_Tarvik_CollectionXml(path).write(1, {"/a/one.tif", "/a/two.tif", "/a/three.nef"}, {P(), P(), P()},
                                                shared, {{QPointF(1.5, 2.25)}, {}, {}}, true));
    QString root;
    const QMap<QString, QString> e = elements(path, &root);
    QCOMPARE(root, QStringLiteral("collection"));
    QCOMPARE(e.value("collection/imageList/size"), QStringLiteral("3"));
    QCOMPARE(e.value("collection/imageParameterList/size"), QStringLiteral("3"));
    QCOMPARE(e.value("collection/fixedDensiPtsList/size"), QStringLiteral("3"));
    QCOMPARE(e.value("collection/imageList/arrayElement_1/path"), QStringLiteral("/a/one.tif"));
    QCOMPARE(e.value("collection/imageType"), QStringLiteral("3"));
    QCOMPARE(e.value("collection/currentImageIndex"), QStringLiteral("1"));
    // Numbers are written in the C locale whatever the user's locale.
    QCOMPARE(e.value("collection/fixedDensiPtsList/arrayElement_1/fixedDensiPts/arrayElement_1/pt_y"),
             QStringLiteral("2.25"));
    QVERIFY(!e.contains("collection/name"));
}

// A full round trip. Every field written, including non-ASCII and comma-bearing paths, a point at
// the origin and an empty point list, must read back equal and leave no messages.
void TestCollectionFile::saveAndOpenGiveTheSameCollection()
{
    const QString path = dir.filePath(QStringLiteral("Shoot.xml"));
    P first;
    first.setImageType(2);
    first.setImageColorTemp(3200.5);
    // Both profile paths are cleared in every record, as the other round-trip cases do, so the
    // records compared name no profile files.
    first.setWorkProfilePath(QString());
    first.setOutputProfilePath(QString());
    P second;
    second.setOutputType(4);
    second.setSpotOpacityList({0.5, 0.75});
    second.setWorkProfilePath(QString());
    second.setOutputProfilePath(QString());
    P shared;
    shared.setImageIlluminant(7);
    shared.setWorkProfilePath(QString());
    shared.setOutputProfilePath(QString());
    const QStringList paths{"/pictures/ä b.nef", "/pictures/c,d.tif"};
    const QList<QList<QPointF> > points{{QPointF(10.5, 20.25), QPointF(0, 0)}, {}};
    QVERIFY(Qv_Tarvik_CollectionXml(path).write(1, paths, {first, second}, shared, points, true));

    Qv_Tarvik_CollectionXml xml(path);
    QCOMPARE(xml.wantSyncParameter(), true);
    // Compares whole records through P's operator==, not field by field.
    QVERIFY(xml.imageParameter() == shared);
    QCOMPARE(xml.imageList(), paths);
    const QList<P> list = xml.imageParameterList();
    QCOMPARE(list.size(), 2);
    QVERIFY(list.at(0) == first);
    QVERIFY(list.at(1) == second);
    QCOMPARE(xml.fixedDensiPtsList(), points);
    QCOMPARE(xml.imageIndex(), 1);
    // What the program writes it reads as written.
    const QStringList unread = xml.unreadFields();
    // Any messages are joined with newlines so each appears on its own line in the failure output.
    QVERIFY2(unread.isEmpty(), qPrintable(unread.join(QLatin1Char(0x0a))));
}

// Small files written by hand, checking what the reader does with values it cannot use and with
// elements past a list's stated size.
void TestCollectionFile::readersOfHandMadeFiles_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("sync");
    QTest::addColumn<QString>("points");
    QTest::newRow("index x reads 0, no sync key reads false")
        << QByteArray("<currentImageIndex>x</currentImageIndex>") << 0 << false << "";
    QTest::newRow("a point without pt_y is dropped, the others stay in order")
        << QByteArray("<wantSyncParameter>true</wantSyncParameter><fixedDensiPtsList><arrayElement_1><fixedDensiPts>"
                      "<arrayElement_1><pt_x>1</pt_x><pt_y>2</pt_y></arrayElement_1>"
                      "<arrayElement_2><pt_x>3</pt_x></arrayElement_2>"
                      "<arrayElement_3><pt_x>5.5</pt_x><pt_y>6</pt_y></arrayElement_3>"
                      "<size>3</size></fixedDensiPts></arrayElement_1><size>1</size></fixedDensiPtsList>")
        << 0 << true << "1,2;5.5,6";
    // Both the point list and the outer list say size 1, so the second point, though complete, is
    // not read and the index 2 is kept.
    QTest::newRow("elements beyond the stored size are not read")
        << QByteArray("<currentImageIndex>2</currentImageIndex><fixedDensiPtsList><arrayElement_1><fixedDensiPts>"
                      "<arrayElement_1><pt_x>1</pt_x><pt_y>2</pt_y></arrayElement_1>"
                      "<arrayElement_2><pt_x>3</pt_x><pt_y>4</pt_y></arrayElement_2>"
                      "<size>1</size></fixedDensiPts></arrayElement_1><size>1</size></fixedDensiPtsList>")
        << 2 << false << "1,2";
}

void TestCollectionFile::readersOfHandMadeFiles()
{
    QFETCH(QByteArray, body);
    QFETCH(int, index);
    QFETCH(bool, sync);
    QFETCH(QString, points);
    const QString path = dir.filePath(QStringLiteral("hand.xml"));
    // Each body is wrapped in an XML declaration and a collection root, so rows list only the
    // children.
    QVERIFY(writeText(path, "<?xml version=\"1.0\"?>\n<collection>" + body + "</collection>\n"));
    Qv_Tarvik_CollectionXml xml(path);
    QCOMPARE(xml.imageIndex(), index);
    QCOMPARE(xml.wantSyncParameter(), sync);
    QStringList got;
    const QList<QList<QPointF> > all = xml.fixedDensiPtsList();
    // value(0) gives an empty list when no point list was read, so that row compares against "".
    for (const QPointF& p : all.value(0))
        got << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    QCOMPARE(got.join(';'), points);
}

void TestCollectionFile::fieldsNotTakenAsWrittenAreNamed_data()
{
    QTest::addColumn<QStringList>("edits"); // element=text, or an element to leave out
    QTest::addColumn<QStringList>("named");
    // The 1-based prefix of the second image's record.
    const QString image2 = QStringLiteral("collection/imageParameterList/arrayElement_2/");
    QTest::newRow("as written") << QStringList() << QStringList();
    QTest::newRow("intent that is no number")
        << QStringList{"collection/outputRenderIntent=banana"}
        << QStringList{"the collection: the rendering intent of the output reads 'banana'"};
    QTest::newRow("intent out of range") << QStringList{image2 + "outputRenderIntent=99"}
                                         << QStringList{"image 2: the rendering intent of the output reads '99'"};
    QTest::newRow("output profile missing")
        << QStringList{"collection/imageParameterList/arrayElement_1/outputProfilePath=/nowhere/gone.icc",
                       "collection/imageParameterList/arrayElement_1/useOutputProfile=true"}
        << QStringList{"image 1: the output profile names /nowhere/gone.icc, which does not exist"};
    QTest::newRow("image count larger than the list")
        << QStringList{"collection/imageList/size=5"}
        << QStringList{"the collection: the image count reads 5, but the list holds 2"};
    // A yes or no that is neither reads as no, as a collection without it does.
    QTest::newRow("one set-up for all images, maybe")
        << QStringList{"collection/wantSyncParameter=maybe"}
        << QStringList{"the collection: the use of one set-up for all images reads 'maybe'"};
    // The expected messages follow reading order: the collection's own fields, then image 1, then
    // image 2. They do not follow the order of the edits.
    QTest::newRow("all at once, each named")
        << QStringList{"collection/outputRenderIntent=banana", image2 + "outputRenderIntent=99",
                       "collection/imageParameterList/arrayElement_1/outputProfilePath=/nowhere/gone.icc",
                       "collection/imageParameterList/arrayElement_1/useOutputProfile=true",
                       "collection/imageList/size=5",
                       image2 + "useWorkProfile=maybe", "collection/wantSyncParameter=maybe"}
        << QStringList{"the collection: the use of one set-up for all images reads 'maybe'",
                       "the collection: the rendering intent of the output reads 'banana'",
                       "the collection: the image count reads 5, but the list holds 2",
                       "image 1: the output profile names /nowhere/gone.icc, which does not exist",
                       "image 2: the rendering intent of the output reads '99'",
                       "image 2: the use of the working space reads 'maybe'"};
}

// A hand-edited collection opens with what can be taken, and every field that was not taken as
// written is named once, by its image or the collection; the others read as written.
void TestCollectionFile::fieldsNotTakenAsWrittenAreNamed()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, named);
    const QString path = dir.filePath(QStringLiteral("edited.xml"));
    // Without profiles: a profile in use that is not there is named.
    const auto record = [] {
        P p;
        p.setWorkProfilePath(QString());
        p.setOutputProfilePath(QString());
        return p;
    };
    P first = record();
    first.setOutputRenderIntent(1);
    first.setUseWorkProfile(true);
    P second = record();
    second.setOutputRenderIntent(2);
    second.setUseWorkProfile(true);
    second.setImageType(4);
    P shared = record();
    shared.setOutputRenderIntent(0);
    shared.setImageIlluminant(7);
    // Saved with index 1 and sync on; the checks below expect both back unless an edit spoils
    // them.
    QVERIFY(Qv_Tarvik_CollectionXml(path).write(1, {"/p/a.tif", "/p/b.tif"}, {first, second}, shared, {{}, {}},
                                                true));
    QMap<QString, QString> e = elements(path);
    for (const QString& edit : edits) {
        const QString key = edit.section('=', 0, 0);
        // An edit must name an element the saved file has, so a mistyped key fails the row instead
        // of adding a new element.
        QVERIFY2(e.contains(key), qPrintable(key));
        if (edit.contains('='))
            e[key] = edit.section('=', 1);
        else
            e.remove(key);
    }
    // The map is rebuilt into a file that replaces the saved one before it is opened.
    QVERIFY(writeText(path, xmlOf(e)));

    // In the order the collection window reads them.
    Qv_Tarvik_CollectionXml xml(path);
    // Field problems leave the file a collection; failure() stays empty.
    QVERIFY(xml.failure().isEmpty());
    // Only the 'maybe' edit turns the sync flag off.
    QCOMPARE(xml.wantSyncParameter(), !edits.contains("collection/wantSyncParameter=maybe"));
    const P collection = xml.imageParameter();
    const QStringList paths = xml.imageList();
    const QList<P> records = xml.imageParameterList();
    QCOMPARE(xml.imageIndex(), 1);
    const QStringList unread = xml.unreadFields();
    QVERIFY2(unread == named, qPrintable(unread.join(QLatin1Char(0x0a))));
    // Each message is given once: a second call returns nothing.
    QVERIFY(xml.unreadFields().isEmpty());

    // The rest as written; a field not taken keeps the default of a fresh record.
    QCOMPARE(paths, QStringList({"/p/a.tif", "/p/b.tif"}));
    QCOMPARE(records.size(), 2);
    QCOMPARE(collection.imageIlluminant(), 7);
    QCOMPARE(records.at(1).imageType(), 4);
    // An intent that is no number falls back to the default of a fresh record; otherwise the
    // written 0 stands.
    QCOMPARE(collection.outputRenderIntent(), edits.contains("collection/outputRenderIntent=banana") ? P().outputRenderIntent() : 0);
    // The expected value depends on whether the row names the '99' message, not on the edits
    // directly.
    QCOMPARE(records.at(1).outputRenderIntent(), named.join('|').contains("'99'") ? P().outputRenderIntent() : 2);
    QCOMPARE(records.at(1).useWorkProfile(), !named.join('|').contains("working space reads 'maybe'"));
    QCOMPARE(records.at(0).useWorkProfile(), true);
    // A profile that is not there today is kept: the next save keeps it.
    if (named.join('|').contains("gone.icc"))
        QCOMPARE(records.at(0).outputProfilePath(), QStringLiteral("/nowhere/gone.icc"));
}

// A file edited wholesale names the first fields not taken as written and counts the rest, so
// that the message's count of further fields is the file's.
void TestCollectionFile::fieldsBeyondTheNamedAreCounted()
{
    const QString path = dir.filePath(QStringLiteral("edited-wholesale.xml"));
    // Thirty more images than the number of messages named, each with an intent of 99 that is not
    // taken.
    const int images = Qv_Tarvik_Xml::kMaxFieldProblems + 30;
    P record;
    record.setWorkProfilePath(QString());
    record.setOutputProfilePath(QString());
    QStringList paths;
    QList<P> records;
    QList<QList<QPointF> > points;
    for (int i = 0; i < images; ++i) {
        paths << QStringLiteral("/p/%1.tif").arg(i);
        records << record;
        points << QList<QPointF>();
    }
    // Index 0 and sync on; every image shares the same record.
    QVERIFY(Qv_Tarvik_CollectionXml(path).write(0, paths, records, record, points, true));
    QMap<QString, QString> e = elements(path);
    for (int i = 1; i <= images; ++i) {
        const QString key = QStringLiteral("collection/imageParameterList/arrayElement_%1/outputRenderIntent").arg(i);
        QVERIFY2(e.contains(key), qPrintable(key));
        e[key] = QStringLiteral("99");
    }
    QVERIFY(writeText(path, xmlOf(e)));
    Qv_Tarvik_CollectionXml xml(path);
    QVERIFY(xml.failure().isEmpty());
    QCOMPARE(xml.imageParameterList().size(), images);
    int more = -1;
    const QStringList unread = xml.unreadFields(&more);
    QCOMPARE(unread.size(), Qv_Tarvik_Xml::kMaxFieldProblems);
    // Example: if kMaxFieldProblems were 20, 50 images would give 20 names and more = 30.
    QCOMPARE(unread.size() + more, images);
    xml.unreadFields(&more);
    // The count of further fields is also consumed by the first call.
    QCOMPARE(more, 0);
}

void TestCollectionFile::lightsTheSetUpDoesNotOfferAreNamed_data()
{
    // Edits of the first image's record (spectral, written under D65 and 10°, as the set-up
    // dialog writes it), what the open names, and the observer, illuminant and light file the
    // record then holds: what the weighting uses in place of what it does not offer.
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<int>("observer");
    QTest::addColumn<int>("illuminant");
    QTest::addColumn<QString>("lightFile");
    const QString image1 = QStringLiteral("collection/imageParameterList/arrayElement_1/");
    // Message parts shared by the rows that fall back to the D50 table light.
    const QString d50 = QStringLiteral("CIE D50 is used");
    // Where only the light is replaced, the observer written stays and is named.
    const QString tenKept = QString::fromUtf8(", under the observer kept, CIE 10\u00B0 (1964)");
    // The unedited record reads back with observer 1, illuminant 3 and no light file.
    QTest::newRow("as the dialog writes it") << QStringList() << QStringList() << 1 << 3 << "";
    QTest::newRow("a light file by its name")
        << QStringList{image1 + "imageIlluminant=0", image1 + "imageIlluminantName=Lamp"} << QStringList() << 1 << 0
        << "Lamp";
    // Illuminant 0 with no light name falls back to illuminant 1 and keeps observer 1.
    QTest::newRow("illuminant 0 without a light file")
        << QStringList{image1 + "imageIlluminant=0"}
        << QStringList{"image 1: the illuminant reads '0', which the set-up does not offer: " + d50 + tenKept}
        << 1 << 1 << "";
    QTest::newRow("CIE F1, which has no table")
        << QStringList{image1 + "imageIlluminant=4"}
        << QStringList{"image 1: the illuminant reads '4' (CIE F1), which the set-up does not offer: " + d50 + tenKept}
        << 1 << 1 << "";
    QTest::newRow("CIE F12") << QStringList{image1 + "imageIlluminant=15"}
                             << QStringList{"image 1: the illuminant reads '15' (CIE F12), which the set-up does not "
                                            "offer: " + d50 + tenKept}
                             << 1 << 1 << "";
    QTest::newRow("a number no light has")
        << QStringList{image1 + "imageIlluminant=33"}
        << QStringList{"image 1: the illuminant reads '33', which the set-up does not offer: " + d50 + tenKept}
        << 1 << 1 << "";
    // A light file is present, so the record takes the light file, shown as illuminant 0, not the
    // table fallback.
    QTest::newRow("an F light beside a light file")
        << QStringList{image1 + "imageIlluminant=5", image1 + "imageIlluminantName=Lamp"}
        << QStringList{"image 1: the illuminant reads '5' (CIE F2), which the set-up does not offer: Lamp is used" +
                       tenKept}
        << 1 << 0 << "Lamp";
    // Only the light name is added; illuminant 3 stays, the light name is dropped, and the message
    // names the light file.
    QTest::newRow("a light file beside a table light")
        << QStringList{image1 + "imageIlluminantName=Lamp"}
        << QStringList{"image 1: the light file reads 'Lamp' beside the table light CIE D65, which the set-up does "
                       "not offer: CIE D65 is used"}
        << 1 << 3 << "";
    QTest::newRow("observer 2") << QStringList{image1 + "imageObserver=2"}
                                << QStringList{QString::fromUtf8("image 1: the observer reads '2', which the set-up "
                                                                 "does not offer: CIE 2\u00B0 (1931) is used")}
                                << 0 << 3 << "";
    // Two messages, observer first. With the observer also replaced, the light message omits the
    // kept-observer tail.
    QTest::newRow("observer 3 and CIE F1")
        << QStringList{image1 + "imageObserver=3", image1 + "imageIlluminant=4"}
        << QStringList{QString::fromUtf8("image 1: the observer reads '3', which the set-up does not offer: "
                                         "CIE 2\u00B0 (1931) is used"),
                       "image 1: the illuminant reads '4' (CIE F1), which the set-up does not offer: " + d50}
        << 0 << 1 << "";
    QTest::newRow("CIE F1 under the 2 degree observer")
        << QStringList{image1 + "imageObserver=0", image1 + "imageIlluminant=4"}
        << QStringList{QString::fromUtf8("image 1: the illuminant reads '4' (CIE F1), which the set-up does not "
                                         "offer: CIE D50 is used, under the observer kept, CIE 2\u00B0 (1931)")}
        << 0 << 1 << "";
    // This message is shorter: it ends after the value read, with no replacement named.
    QTest::newRow("observer 4, which no record takes")
        << QStringList{image1 + "imageObserver=4"} << QStringList{"image 1: the observer reads '4'"} << 0 << 3 << "";
    // An image that is not spectral is weighed under no light: its light is kept as written.
    QTest::newRow("CIE F1 of an image that is not spectral")
        << QStringList{image1 + "imageType=1", image1 + "imageIlluminant=4"} << QStringList() << 1 << 4 << "";
}

// A hand-edited spectral record whose light or observer the set-up does not offer opens with
// what the weighting uses in its place, and the open names both.
void TestCollectionFile::lightsTheSetUpDoesNotOfferAreNamed()
{
    // Writes a one-image spectral collection with observer 1 and illuminant 3, applies the row's
    // edits to image 1 only, reopens it, then saves and reopens again.
    QFETCH(QStringList, edits);
    QFETCH(QStringList, named);
    QFETCH(int, observer);
    QFETCH(int, illuminant);
    QFETCH(QString, lightFile);
    const QString path = dir.filePath(QStringLiteral("lights.xml"));
    P spectral;
    spectral.setWorkProfilePath(QString());
    spectral.setOutputProfilePath(QString());
    spectral.setImageType(P::imageTypeSpectral);
    spectral.setImageObserver(1);
    spectral.setImageIlluminant(3);
    QVERIFY(Qv_Tarvik_CollectionXml(path).write(0, {"/p/chart.txt"}, {spectral}, spectral, {{}}, false));
    QMap<QString, QString> e = elements(path);
    for (const QString& edit : edits) {
        const QString key = edit.section('=', 0, 0);
        QVERIFY2(e.contains(key), qPrintable(key));
        // Every edit here has an '=', so entries are only replaced, never removed.
        e[key] = edit.section('=', 1);
    }
    QVERIFY(writeText(path, xmlOf(e)));

    Qv_Tarvik_CollectionXml xml(path);
    QVERIFY(xml.failure().isEmpty());
    // The edits touch only image 1's record, so the shared record reads back unchanged.
    QVERIFY(xml.imageParameter() == spectral);
    const QList<P> records = xml.imageParameterList();
    const QStringList unread = xml.unreadFields();
    QVERIFY2(unread == named, qPrintable(unread.join(QLatin1Char(0x0a))));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).imageObserver(), observer);
    QCOMPARE(records.at(0).imageIlluminant(), illuminant);
    QCOMPARE(records.at(0).imageIlluminantName(), lightFile);

    // Saved, it reads back as it opened, without a word.
    QVERIFY(Qv_Tarvik_CollectionXml(path).write(0, {"/p/chart.txt"}, records, spectral, {{}}, false));
    Qv_Tarvik_CollectionXml again(path);
    QVERIFY(again.imageParameterList() == records);
    const QStringList unreadAgain = again.unreadFields();
    QVERIFY2(unreadAgain.isEmpty(), qPrintable(unreadAgain.join(QLatin1Char(0x0a))));
}

// Stated sizes far larger, or smaller, than the elements present. The counts read back show what
// the reader keeps.
void TestCollectionFile::claimedSizesAreBoundByTheFile_data()
{
    // Counts read back: image paths, image records, point lists, points of the first list,
    // spot opacities of the collection's own record.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("counts");
    // Size 2000000000 with one element present gives one path, not two thousand million.
    QTest::newRow("image list of two thousand million")
        << QByteArray("<imageList><arrayElement_1><path>/a.tif</path></arrayElement_1><size>2000000000</size>"
                      "</imageList>")
        << "1 0 0 0 0";
    QTest::newRow("image records and opacities of two thousand million")
        << QByteArray("<imageParameterList><arrayElement_1><imageType>1</imageType></arrayElement_1>"
                      "<size>2000000000</size></imageParameterList><spotOpacityList><arrayElement_1><spot>0.5</spot>"
                      "</arrayElement_1><size>2000000000</size></spotOpacityList>")
        << "0 1 0 0 1";
    // Only arrayElement_2 is present, so two point lists come back; the first list, element 1,
    // holds no points.
    QTest::newRow("nested point lists, the first element missing")
        << QByteArray("<fixedDensiPtsList><arrayElement_2><fixedDensiPts><arrayElement_1><pt_x>1</pt_x><pt_y>2</pt_y>"
                      "</arrayElement_1><size>2147483647</size></fixedDensiPts></arrayElement_2>"
                      "<size>2000000000</size></fixedDensiPtsList>")
        << "0 0 2 0 0";
    // A stated size of 1 cuts the second path. A size of -7 gives no opacities, though one is
    // present.
    QTest::newRow("sizes below the elements held still limit them")
        << QByteArray("<imageList><arrayElement_1><path>/a.tif</path></arrayElement_1><arrayElement_2><path>/b.tif"
                      "</path></arrayElement_2><size>1</size></imageList><spotOpacityList><arrayElement_1><spot>0.5"
                      "</spot></arrayElement_1><size>-7</size></spotOpacityList>")
        << "1 0 0 0 0";
}

void TestCollectionFile::claimedSizesAreBoundByTheFile()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, counts);
    const QString path = dir.filePath(QStringLiteral("claims.xml"));
    QVERIFY(writeText(path, "<?xml version=\"1.0\"?>\n<collection>" + body + "</collection>\n"));
    Qv_Tarvik_CollectionXml xml(path);
    // Read once so that both the list count and the first list's count come from the same call.
    const QList<QList<QPointF> > points = xml.fixedDensiPtsList();
    // Five space-separated counts, in the order the _data comment lists them.
    const QString got = QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(xml.imageList().size())
                            .arg(xml.imageParameterList().size())
                            .arg(points.size())
                            .arg(points.value(0).size())
                            .arg(xml.imageParameter().spotOpacityList().size());
    QCOMPARE(got, counts);
}

void TestCollectionFile::heldArraysWithOneHugeIndex_data()
{
    // Counts read back: image paths, image records, point lists, spot names of the
    // collection's own record; then the last image path.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("counts");
    // Builds a list holding one element at the given index. For example, ("imageList", 3,
    // "<path>/x</path>", 3) gives
    // <imageList><arrayElement_3><path>/x</path></arrayElement_3><size>3</size></imageList>.
    auto element = [](const char* list, int index, const QByteArray& content, int size) {
        const QByteArray tag = "arrayElement_" + QByteArray::number(index);
        return "<" + QByteArray(list) + "><" + tag + ">" + content + "</" + tag + "><size>" +
               QByteArray::number(size) + "</size></" + list + ">";
    };
    // The highest element index the reader keeps, per the rows below.
    const int cap = Qv_Tarvik_Xml::kMaxHeldElements;
    QTest::newRow("a million image records, one held")
        << element("imageParameterList", 1000000, "<imageType>1</imageType>", 1000000) << "0 0 0 0 -";
    QTest::newRow("spot name 100000000")
        << element("spotNameList", 100000000, "<spot>Gold</spot>", 100000000) << "0 0 0 0 -";
    QTest::newRow("point list 100000000")
        << element("fixedDensiPtsList", 100000000,
                   "<fixedDensiPts><arrayElement_1><pt_x>1</pt_x><pt_y>2</pt_y></arrayElement_1><size>1</size>"
                   "</fixedDensiPts>",
                   100000000)
        << "0 0 0 0 -";
    // An element at exactly the cap is kept. The paths before it count, though missing, so the
    // list has cap entries and the last is /last.tif.
    QTest::newRow("image path at the cap, the ones before it missing")
        << element("imageList", cap, "<path>/last.tif</path>", cap) << QStringLiteral("%1 0 0 0 /last.tif").arg(cap);
    // One past the cap, the only element is dropped and the list is empty.
    QTest::newRow("image path one beyond the cap")
        << element("imageList", cap + 1, "<path>/last.tif</path>", cap + 1) << "0 0 0 0 -";
    // The element at 2 is kept, making a list of 2 with element 1 missing; the one at 100000000 is
    // dropped.
    QTest::newRow("spot names at 2 and 100000000")
        << QByteArray("<spotNameList><arrayElement_2><spot>Cyan</spot></arrayElement_2><arrayElement_100000000>"
                      "<spot>Gold</spot></arrayElement_100000000><size>100000000</size></spotNameList>")
        << "0 0 0 2 -";
}

void TestCollectionFile::heldArraysWithOneHugeIndex()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, counts);
    const QString path = dir.filePath(QStringLiteral("huge-index.xml"));
    QVERIFY(writeText(path, "<?xml version=\"1.0\"?>\n<collection>" + body + "</collection>\n"));
    Qv_Tarvik_CollectionXml xml(path);
    const QStringList images = xml.imageList();
    const QString got = QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(images.size())
                            .arg(xml.imageParameterList().size())
                            .arg(xml.fixedDensiPtsList().size())
                            .arg(xml.imageParameter().spotNameList().size())
                            .arg(images.isEmpty() ? QStringLiteral("-") : images.last());
    QCOMPARE(got, counts);
}

void TestCollectionFile::unreadableFilesGiveAnEmptyCollection_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    // With create false the file is removed and not remade.
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("not XML") << QByteArray("\x89PNG\r\n\x1a\n binary") << true;
    QTest::newRow("broken XML")
        << QByteArray("<collection><imageList><arrayElement_1><path>/a.tif</path></arrayElement_1><size>1</size>")
        << true;
}

void TestCollectionFile::unreadableFilesGiveAnEmptyCollection()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    const QString path = dir.filePath(QStringLiteral("unreadable.xml"));
    // Clears the previous row's file so each row starts from its own state.
    QFile::remove(path);
    if (create)
        QVERIFY(writeText(path, content));
    {
        Qv_Tarvik_CollectionXml xml(path);
        QCOMPARE(xml.imageIndex(), 0);
        QVERIFY(xml.imageList().isEmpty());
        QVERIFY(xml.imageParameterList().isEmpty());
        QVERIFY(xml.fixedDensiPtsList().isEmpty());
        QCOMPARE(xml.wantSyncParameter(), false);
        const P shared = xml.imageParameter();
        // The shared record of an unreadable file has image type 0 and no profile paths.
        QCOMPARE(shared.imageType(), 0);
        QVERIFY(shared.workProfilePath().isEmpty());
        QVERIFY(shared.outputProfilePath().isEmpty());
    }
    // Opening never changes or creates the file.
    QCOMPARE(QFile::exists(path), create);
    if (create) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The bytes must be the ones written, so the open left the file untouched.
        QCOMPARE(f.readAll(), content);
    }
}

void TestCollectionFile::failureSaysWhyAFileIsNoCollection_data()
{
    // "<missing>" means no file at all.
    QTest::addColumn<QString>("content"); // "<saved>": a saved collection; "<cut>": the same cut in half
    QTest::addColumn<QString>("failure");
    const QString notOne = QStringLiteral("not a readable collection file");
    QTest::newRow("saved collection") << "<saved>"
                                      << "";
    QTest::newRow("saved collection cut in half") << "<cut>" << notOne;
    QTest::newRow("missing file") << "<missing>"
                                  << "the file does not exist";
    QTest::newRow("empty file") << "" << notOne;
    QTest::newRow("not XML") << "\x89PNG\r\n\x1a\n binary" << notOne;
    QTest::newRow("XML of something else") << "<?xml version=\"1.0\"?>\n<settings><size>3</size></settings>\n"
                                           << notOne;
}

void TestCollectionFile::failureSaysWhyAFileIsNoCollection()
{
    QFETCH(QString, content);
    QFETCH(QString, failure);
    const QString path = dir.filePath(QStringLiteral("failure.xml"));
    QFile::remove(path);
    // Sentinel rows make a real saved collection; other rows write the content as given.
    if (content == QLatin1String("<saved>") || content == QLatin1String("<cut>")) {
        QVERIFY(Qv_Tarvik_CollectionXml(path).write(0, {"/a/one.tif", "/a/two.tif"}, {P(), P()}, P(),
                                                    {{}, {}}, false));
        if (content == QLatin1String("<cut>")) {
            QFile f(path);
            // Cuts the saved file to half its size, so its XML ends part-way.
            QVERIFY(f.resize(f.size() / 2));
        }
    } else if (content != QLatin1String("<missing>")) {
        QVERIFY(writeText(path, content.toLatin1()));
    }
    // The reason text is compared exactly; a saved collection gives an empty string.
    QCOMPARE(Qv_Tarvik_CollectionXml(path).failure(), failure);
}

// Saves five images, then two over the same name, and checks that nothing of the longer save
// survives.
void TestCollectionFile::savingOverALongerCollectionLeavesNoStaleKeys()
{
    const QString path = dir.filePath(QStringLiteral("Over.xml"));
    const QStringList five{"/1.tif", "/2.tif", "/3.tif", "/4.tif", "/5.tif"};
    QList<P> fiveRecords;
    QList<QList<QPointF> > fivePoints;
    for (int i = 0; i < 5; ++i) {
        fiveRecords << P();
        fivePoints << QList<QPointF>{QPointF(i, i)};
    }
    // Index 4 and a point per image, so every list of the first save has five elements.
    QVERIFY(Qv_Tarvik_CollectionXml(path).write(4, five, fiveRecords, P(), fivePoints, false));
    QVERIFY(Qv_Tarvik_CollectionXml(path).write(0, {"/a.tif", "/b.tif"}, {P(), P()}, P(), {{}, {}}, false));

    Qv_Tarvik_CollectionXml xml(path);
    QCOMPARE(xml.imageList(), QStringList({"/a.tif", "/b.tif"}));
    QCOMPARE(xml.imageParameterList().size(), 2);
    // The second save gave two empty point lists, so none of the first save's points may return.
    QCOMPARE(xml.fixedDensiPtsList(), QList<QList<QPointF> >({{}, {}}));
    const QMap<QString, QString> e = elements(path);
    for (auto it = e.cbegin(); it != e.cend(); ++it) {
        for (const char* list : {"imageList", "imageParameterList", "fixedDensiPtsList"})
            QVERIFY2(!it.key().startsWith(QStringLiteral("collection/%1/arrayElement_3").arg(QLatin1String(list))),
                     qPrintable(it.key()));
        // The last path of the first save must appear in no text anywhere.
        QVERIFY2(!it.value().contains("/5.tif"), qPrintable(it.key()));
    }
    // The index is the second save's 0, not the first save's 4.
    QCOMPARE(e.value("collection/currentImageIndex"), QStringLiteral("0"));
}

void TestCollectionFile::failedSaveIsReportedAndKeepsTheOldFile()
{
    // A folder that does not exist.
    QVERIFY(!Qv_Tarvik_CollectionXml(dir.filePath("no such folder/x.xml")).write(0, {"/a.tif"}, {P()}, P(), {{}}, false));
    QVERIFY(!QFile::exists(dir.filePath("no such folder/x.xml")));

    // A path that is a folder.
    const QString folder = dir.filePath(QStringLiteral("folder.xml"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!Qv_Tarvik_CollectionXml(folder).write(0, {"/a.tif"}, {P()}, P(), {{}}, false));
    QVERIFY(QFileInfo(folder).isDir());
    // No hidden file whose name starts with .folder.xml is left beside the folder.
    QCOMPARE(QDir(dir.path()).entryList(QStringList(QStringLiteral(".folder.xml*")), QDir::Files | QDir::Hidden).size(), 0);

    // A write that fails part-way (the disk fills up): the old file stays as it was.
    const QString path = dir.filePath(QStringLiteral("Old.xml"));
    // An old file to protect; its size sets the limit below.
    QVERIFY(Qv_Tarvik_CollectionXml(path).write(0, {"/old.tif"}, {P()}, P(), {{}}, false));
    const qint64 oldSize = QFileInfo(path).size();
    bool written = true;
    {
        // A limit of half the old file's size, active only inside this block, so later saves in
        // the run are not bound by it.
        FileSizeLimit limit(rlim_t(oldSize / 2));
        QVERIFY(limit.active());
        written = Qv_Tarvik_CollectionXml(path).write(0, {"/new.tif"}, {P()}, P(), {{}}, false);
    }
    QVERIFY(!written);
    // The failed save returned false, and the old path still reads back.
    QCOMPARE(Qv_Tarvik_CollectionXml(path).imageList(), QStringList({"/old.tif"}));
}

// A collection shared through a group folder stays readable to the group after a save, and one
// opened through a symbolic link is saved into the file the link points to.
void TestCollectionFile::savingKeepsPermissionsAndLinks()
{
    // Two folders: shared holds the real file, and mine holds only a link to it.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("shared")) && QDir(dir.path()).mkpath(QStringLiteral("mine")));
    const QString real = dir.filePath(QStringLiteral("shared/group.xml"));
    QVERIFY(Qv_Tarvik_CollectionXml(real).write(0, {"/old.tif"}, {P()}, P(), {{}}, false));
    // Group-writable, so the check below shows that a save through the link keeps this mode.
    QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0664), 0);
    const QString link = dir.filePath(QStringLiteral("mine/group.xml"));
    QVERIFY(QFile::link(real, link));
    QVERIFY(Qv_Tarvik_CollectionXml(link).write(0, {"/new.tif"}, {P()}, P(), {{}}, false));
    // The save went through the link and left it a link.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(Qv_Tarvik_CollectionXml(real).imageList(), QStringList({"/new.tif"}));
    QCOMPARE(fileMode(real), 0664);
    // The only entry in mine, hidden ones included, is the link itself.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("mine"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList(QStringLiteral("group.xml")));

    // A new collection gets the mode the creation mask gives any new file, not a private one.
    const QString fresh = dir.filePath(QStringLiteral("shared/new.xml"));
    QVERIFY(Qv_Tarvik_CollectionXml(fresh).write(0, {"/a.tif"}, {P()}, P(), {{}}, false));
    // The fresh file's mode must equal newFileMode(), which the case compares it against.
    QCOMPARE(fileMode(fresh), newFileMode());
}

void TestCollectionFile::manyFilesInOneRun()
{
    for (int i = 0; i < 5; ++i) {
        const QString path = dir.filePath(QStringLiteral("run%1.xml").arg(i));
        // i % 2 alternates sync off and on: rows 1 and 3 are on.
        QVERIFY(Qv_Tarvik_CollectionXml(path).write(0, {QStringLiteral("/img%1.tif").arg(i)}, {P()}, P(), {{}}, i % 2));
    }
    for (int i = 0; i < 5; ++i) {
        Qv_Tarvik_CollectionXml xml(dir.filePath(QStringLiteral("run%1.xml").arg(i)));
        QCOMPARE(xml.imageList(), QStringList(QStringLiteral("/img%1.tif").arg(i)));
        // bool() turns the int 0 or 1 into the flag the reader gives.
        QCOMPARE(xml.wantSyncParameter(), bool(i % 2));
    }
}

void TestCollectionFile::collectionsOfTheMostImages_data()
{
    QTest::addColumn<int>("images");
    QTest::addColumn<int>("pathLength");
    QTest::addColumn<bool>("written");
    // The limit write() is tested against; one more than it must not be written.
    const int most = Qv_Tarvik_CollectionXml::kMaxImages;
    QTest::newRow("one image") << 1 << 40 << true;
    QTest::newRow("the most images") << most << 200 << true;
    QTest::newRow("one image more") << most + 1 << 40 << false;
    QTest::newRow("a hundred thousand images") << 100000 << 40 << false;
    // Within the count, but a file larger than any collection read back.
    QTest::newRow("the most images with paths of 17000 characters") << most << 17000 << false;
}

// A collection of more images than one holds is not written (the window never holds more);
// the file it would replace stays as it was.
void TestCollectionFile::collectionsOfTheMostImages()
{
    QFETCH(int, images);
    QFETCH(int, pathLength);
    QFETCH(bool, written);
    const QString path = dir.filePath(QStringLiteral("most.xml"));
    QFile::remove(path);
    // A one-image file that an unwritten save must leave in place.
    QVERIFY(Qv_Tarvik_CollectionXml(path).write(0, {"/a/before.tif"}, {P()}, P(), {{}}, false));
    QStringList paths;
    for (int i = 0; i < images; ++i) {
        const QString name = QStringLiteral("/%1.tif").arg(i);
        // Builds a path of pathLength + 1 characters: '/', then 'p's, then "/i.tif". For example,
        // 40 and i = 0 give '/', 34 'p's and "/0.tif", 41 in all.
        paths << QString(pathLength - name.size(), QLatin1Char('p')).prepend(QLatin1Char('/')) + name;
    }
    // Only paths are given, with no records or point lists; the return must match the row.
    QCOMPARE(Qv_Tarvik_CollectionXml(path).write(0, paths, QList<P>(), P(), {}, false), written);
    Qv_Tarvik_CollectionXml xml(path);
    // Whether written or not, the file at the name opens as a collection.
    QCOMPARE(xml.failure(), QString());
    QCOMPARE(xml.imageList(), written ? paths : QStringList{"/a/before.tif"});
    // A refused save never leaves a file over the size limit.
    QVERIFY(QFileInfo(path).size() <= Qv_XmlFile::kMaxFileBytes);
}

void TestCollectionFile::filesBeyondAnyCollection_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure");
    const int most = Qv_Tarvik_CollectionXml::kMaxImages;
    // Builds elements from..to, each holding the path "/i.tif", with the stated size set to to.
    const auto images = [](int from, int to) {
        QByteArray list = "<imageList>";
        for (int i = from; i <= to; ++i)
            list += "<arrayElement_" + QByteArray::number(i) + "><path>/" + QByteArray::number(i) +
                    ".tif</path></arrayElement_" + QByteArray::number(i) + ">";
        return list + "<size>" + QByteArray::number(to) + "</size></imageList>";
    };
    const QString tooMany = QStringLiteral("it holds %1 images, and a collection holds at most %2");
    QTest::newRow("the most images") << images(1, most) << QString();
    // One element over the limit makes the file no collection, with both counts in the reason.
    QTest::newRow("one image more") << images(1, most + 1) << tooMany.arg(most + 1).arg(most);
    // The missing elements before the one held would each open as a tab.
    QTest::newRow("one image, at 5000") << images(5000, 5000) << tooMany.arg(5000).arg(most);
    // An element past the held cap is not read, so nothing counts against the image limit.
    QTest::newRow("one image, beyond what is read")
        << images(Qv_Tarvik_Xml::kMaxHeldElements + 1, Qv_Tarvik_Xml::kMaxHeldElements + 1) << QString();
    // Refused before a byte of it is parsed.
    QTest::newRow("a file over 16 MB")
        << images(1, 2) + "<!--" + QByteArray(int(Qv_XmlFile::kMaxFileBytes), ' ') + "-->"
        << QStringLiteral("the file is larger than any collection (more than 16 MB)");
}

void TestCollectionFile::filesBeyondAnyCollection()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    const QString path = dir.filePath(QStringLiteral("beyond.xml"));
    QVERIFY(writeText(path, "<?xml version=\"1.0\"?>\n<collection>" + body + "</collection>\n"));
    Qv_Tarvik_CollectionXml xml(path);
    QCOMPARE(xml.failure(), failure);
    // A file refused for its size yields no paths.
    if (failure.startsWith(QLatin1String("the file is larger")))
        QCOMPARE(xml.imageList(), QStringList());
}

void TestCollectionFile::noRegularFileIsRefusedAtOnce_data()
{
    QTest::addColumn<QString>("kind");   // what the name leads to
    QTest::addColumn<bool>("save");      // a save over it, else an open
    QTest::addColumn<QString>("failure"); // of the open
    // One reason for every row that is opened.
    const QString notRegular = QStringLiteral("the file is not a regular file (a pipe, a device or a folder)");
    QTest::newRow("FIFO, opened") << "fifo" << false << notRegular;
    QTest::newRow("link to a FIFO, opened") << "link to a fifo" << false << notRegular;
    QTest::newRow("link to /dev/zero, opened") << "link to /dev/zero" << false << notRegular;
    QTest::newRow("folder, opened") << "folder" << false << notRegular;
    // The save dialog asked before: the collection takes the FIFO's name.
    QTest::newRow("FIFO, saved over") << "fifo" << true << QString();
}

// A name that leads to no regular file is refused at once with the reason, on an open and on a
// save over it: the window never waits for a FIFO's writer, nor reads a device without end.
void TestCollectionFile::noRegularFileIsRefusedAtOnce()
{
    QFETCH(QString, kind);
    QFETCH(bool, save);
    QFETCH(QString, failure);
    // A folder of its own per row, so FIFOs and links do not outlive the row or meet another
    // row's.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("collection.xml"));
    const QByteArray name = QFile::encodeName(path);
    const QByteArray fifo = kind.contains(QLatin1String("fifo")) ? QFile::encodeName(folder.filePath("fifo"))
                                                                  : QByteArray();
    if (!fifo.isEmpty())
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::rename(fifo.constData(), name.constData()), 0);
    else if (kind == QLatin1String("link to a fifo"))
        QCOMPARE(::symlink(fifo.constData(), name.constData()), 0);
    else if (kind == QLatin1String("link to /dev/zero"))
        QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
    else
        QVERIFY(QDir().mkpath(path));

    // On a thread of its own, so that a call that waits for a writer fails here by the deadline.
    struct Shared
    {
        // Atomic because the waiting thread polls it while the worker sets it.
        std::atomic<bool> done{false};
        QString failure;
        bool written = false;
    };
    // Owned jointly with the thread, so a detached worker can still write here after the case
    // returns.
    auto shared = std::make_shared<Shared>();
    std::thread asking([shared, path, save] {
        Qv_Tarvik_CollectionXml xml(path);
        if (save)
            shared->written = xml.write(0, {"/a/one.tif"}, {P()}, P(), {{}}, false);
        else
            shared->failure = xml.failure();
        // Set last, so failure and written are filled in before done reads true.
        shared->done = true;
    });
    const int deadline = workdeadline::ms(5000);
    // qWaitFor polls the flag, handling events, until it is true or the deadline passes.
    const bool answered = QTest::qWaitFor([&] { return shared->done.load(); }, deadline);
    if (!answered && !fifo.isEmpty()) {
        // A writer that comes and goes gives the waiting reader its end of file.
        const QByteArray opened = QFileInfo(path).isSymLink() ? fifo : name;
        // O_NONBLOCK makes this open fail at once when no reader holds the FIFO, so it never
        // blocks the test.
        const int writer = ::open(opened.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    // A device read without end is not waited for: the run ends with the thread.
    if (answered || !fifo.isEmpty())
        asking.join();
    else
        asking.detach();
    // Checked only after join or detach: returning with a still-joinable std::thread would call
    // std::terminate.
    QVERIFY2(answered, qPrintable(QStringLiteral("not answered within %1 s").arg(deadline / 1000.0)));
    if (save) {
        QVERIFY(shared->written);
        // After the save the name is a regular file holding the new collection.
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(Qv_Tarvik_CollectionXml(path).imageList(), QStringList{"/a/one.tif"});
    } else {
        QCOMPARE(shared->failure, failure);
    }
}

// A stranger renames another collection over the name right after the open: the collection read
// is the one that was opened.
void TestCollectionFile::collectionRenamedOverAfterTheOpenIsNotRead()
{
    const QString path = dir.filePath(QStringLiteral("Opened.xml")), other = dir.filePath(QStringLiteral("Other.xml"));
    QVERIFY(Qv_Tarvik_CollectionXml(path).write(0, {"/opened.tif"}, {P()}, P(), {{}}, false));
    QVERIFY(Qv_Tarvik_CollectionXml(other).write(0, {"/other.tif", "/more.tif"}, {P(), P()}, P(), {{}, {}}, false));
    // Arms the test hook with the name to open and the file to rename over it.
    SwapAfterOpen::arm(path, other);
    Qv_Tarvik_CollectionXml xml(path);
    // Disarmed right after the one open, so no later open in the run triggers the swap.
    SwapAfterOpen::armed = false;
    // Other.xml is gone only if it was renamed over the name, which proves the open happened and
    // was followed by the swap.
    QVERIFY2(!QFile::exists(other), "the name was not renamed over: the collection was never opened");
    QCOMPARE(xml.failure(), QString());
    // The paths are those of the file present when it was opened, not of the one renamed over it.
    QCOMPARE(xml.imageList(), QStringList{"/opened.tif"});
}

void TestCollectionFile::cleanupTestCase()
{
    // Runs once, after the last case.
    Qv_Tarvik_Settings::destroyInstance();
}

// Builds main on QCoreApplication, with no GUI, and runs every slot of TestCollectionFile.
QTEST_GUILESS_MAIN(TestCollectionFile)
#include "tst_collectionfile.moc"
