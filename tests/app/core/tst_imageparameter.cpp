/*
 * Checks the image-parameter record: its defaults, which follow user profile paths in the settings
 * singleton or else fall back to resource files; setters that refuse values out of range;
 * profile-path setters that need an existing file; filling the channel flags; equality, copying
 * and swapping; opening the image profile; and reading and writing the record through an XML
 * group. The tests share the temporary directory `files` and the settings singleton.
 * defaultsFollowTheUserProfiles changes that singleton and clears it again, and cleanupTestCase
 * destroys it. Data-driven rows pair a Setter or Getter function object with an expected double,
 * so int, double and bool fields all share one column.
 */
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/core/Qv_Tarvik_Xml.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "tests/support/LcmsProfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

#include "../FreshHome.h"

// Being static, this object is constructed before main creates the application and runs any test.
static FreshHome freshHome;

using P = Qv_Tarvik_ImageParameter;
using Setter = std::function<void(P&)>;
using Getter = std::function<double(const P&)>;
// These declarations are needed before QTest::addColumn and QFETCH can carry the two function
// types.
Q_DECLARE_METATYPE(Setter)
Q_DECLARE_METATYPE(Getter)

class TestImageParameter : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs private slots in the order they are declared here. defaults runs before
    // defaultsFollowTheUserProfiles, so it sees no user profile paths in the settings.
    void initTestCase();
    void defaults();
    void defaultsFollowTheUserProfiles();
    void guardedSetters_data();
    void guardedSetters();
    void profilePathsNeedAnExistingFile();
    void channelFlags_data();
    void channelFlags();
    void equality();
    void copyAssignAndSwap();
    void imageProfileFromBytesElseFile_data();
    void imageProfileFromBytesElseFile();
    void readingTheKeyGroup_data();
    void readingTheKeyGroup();
    void readingKeepsWhatTheFileSays();
    void writeThenReadGivesTheSameRecord();
    void cleanupTestCase();

private:
    // Returns a path inside `files`, creating a small placeholder file first if none exists. It is
    // enough where only existence is checked, but it is no real ICC profile.
    QString existing(const QString& name);
    // Lives as long as the test object, so files made by one test stay visible to later tests.
    QTemporaryDir files;
};

QString TestImageParameter::existing(const QString& name)
{
    const QString path = files.filePath(name);
    QFile f(path);
    // An existing file is never rewritten, so calling this twice with one name gives the same
    // file.
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write("icc");
    return path;
}

void TestImageParameter::initTestCase()
{
    // These are set first, in initTestCase, so every later test runs under the same application
    // identity.
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvik"));
    // If initTestCase fails, Qt runs none of the test functions, so no test works with an unusable
    // directory.
    QVERIFY(files.isValid());
}

void TestImageParameter::defaults()
{
    const P p;
    QCOMPARE(p.imageType(), 0);
    QCOMPARE(p.imageColorTemp(), 5000.0);
    QCOMPARE(p.imageObserver(), 0);
    QCOMPARE(p.imageIlluminant(), 1);
    QCOMPARE(p.imageIlluRenderIntent(), 3);
    QVERIFY(p.imageProfilePath().isEmpty());
    QVERIFY(p.imageProfileData().isEmpty());
    QCOMPARE(p.wantBitDepth(), 0);
    QVERIFY(!p.useWorkProfile());
    // With no user RGB path in the settings, the work profile falls back to a file under the
    // resources directory.
    QCOMPARE(p.workProfilePath(), Qv_Tarvik_ApplicationPaths::resourcesDirPath() + "/profiles/AdobeRGB1998.icc");
    QCOMPARE(p.workRenderIntent(), 1);
    QVERIFY(!p.useOutputProfile());
    QCOMPARE(p.outputType(), int(P::outputTypeCMYKPrinter));
    QCOMPARE(p.outputProfilePath(), Qv_Tarvik_ApplicationPaths::resourcesDirPath() + "/profiles/ISOcoated_v2_qvr.ICC");
    QCOMPARE(p.outputRenderIntent(), 3);
    QCOMPARE(p.monitorRenderIntent(), 1);
    QVERIFY(p.spotListName().isEmpty());
    QVERIFY(p.spotOpacityList().empty());
    QVERIFY(p.spotNameList().isEmpty());
    // A new record has sixteen channel flags, all cleared.
    QCOMPARE(p.channelActiveList(), std::vector<bool>(16, false));
}

void TestImageParameter::defaultsFollowTheUserProfiles()
{
    // This changes the process-wide settings singleton. The reset at the end of the test keeps
    // later records on the resource defaults.
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    s->setDefaultRGBProfilePath(QStringLiteral("/profiles/mine RGB.icc"));
    s->setDefaultCMYKProfilePath(QStringLiteral("/profiles/press.icc"));
    const P p;
    QCOMPARE(p.workProfilePath(), QStringLiteral("/profiles/mine RGB.icc"));
    QCOMPARE(p.outputProfilePath(), QStringLiteral("/profiles/press.icc"));
    // Even while a user RGB path is set, this call with true still returns the resource file. Lab
    // maps to a resource profile, and GRAY maps to no path at all.
    QCOMPARE(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csRGB, true),
             Qv_Tarvik_ApplicationPaths::resourcesDirPath() + "/profiles/AdobeRGB1998.icc");
    QCOMPARE(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csLab, false),
             Qv_Tarvik_ApplicationPaths::resourcesDirPath() + "/profiles/Generic Lab Profile.icc");
    QVERIFY(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csGRAY, false).isEmpty());
    QCOMPARE(Qv_Tarvik_ApplicationPaths::defaultSpectralProfilePath(),
             Qv_Tarvik_ApplicationPaths::resourcesDirPath() + "/Vrx.icc");
    s->setSpectralProfilePath(QStringLiteral("/profiles/spectral.icc"));
    // Once a user spectral path is set, it replaces the resource file returned just above.
    QCOMPARE(Qv_Tarvik_ApplicationPaths::defaultSpectralProfilePath(), QStringLiteral("/profiles/spectral.icc"));
    s->setSpectralProfilePath(QString());
    s->setDefaultRGBProfilePath(QString());
    s->setDefaultCMYKProfilePath(QString());
}

void TestImageParameter::guardedSetters_data()
{
    QTest::addColumn<Setter>("set");
    QTest::addColumn<Getter>("get");
    QTest::addColumn<double>("expected");
    // Each row names a setter, a getter to read the field back, and the value expected afterwards.
    auto row = [](const char* name, Setter s, Getter g, double e) { QTest::newRow(name) << s << g << e; };
    Getter type = [](const P& p) { return p.imageType(); };
    Getter temp = [](const P& p) { return p.imageColorTemp(); };
    Getter observer = [](const P& p) { return p.imageObserver(); };
    Getter illuminant = [](const P& p) { return p.imageIlluminant(); };
    Getter illuIntent = [](const P& p) { return p.imageIlluRenderIntent(); };
    Getter workIntent = [](const P& p) { return p.workRenderIntent(); };
    Getter outType = [](const P& p) { return p.outputType(); };
    Getter outIntent = [](const P& p) { return p.outputRenderIntent(); };
    Getter monIntent = [](const P& p) { return p.monitorRenderIntent(); };
    Getter depth = [](const P& p) { return p.wantBitDepth(); };
    row("type 8 taken", [](P& p) { p.setImageType(8); }, type, 8);
    // A refused row expects the field's default (type 0, temperature 5000, observer 0, illuminant
    // 1 and so on). A refused value is dropped, not clamped to the nearest bound.
    row("type 9 refused", [](P& p) { p.setImageType(9); }, type, 0);
    row("type -1 refused", [](P& p) { p.setImageType(-1); }, type, 0);
    row("temperature 6504 taken", [](P& p) { p.setImageColorTemp(6504.0); }, temp, 6504.0);
    row("temperature 0 refused", [](P& p) { p.setImageColorTemp(0.0); }, temp, 5000.0);
    row("temperature negative refused", [](P& p) { p.setImageColorTemp(-10.0); }, temp, 5000.0);
    // NaN fails every comparison, so it is refused here just as 0 and negative temperatures are.
    row("temperature NaN refused", [](P& p) { p.setImageColorTemp(std::nan("")); }, temp, 5000.0);
    row("observer 3 taken", [](P& p) { p.setImageObserver(3); }, observer, 3);
    row("observer -1 refused", [](P& p) { p.setImageObserver(-1); }, observer, 0);
    row("observer 4 refused", [](P& p) { p.setImageObserver(4); }, observer, 0);
    row("illuminant 0 taken", [](P& p) { p.setImageIlluminant(0); }, illuminant, 0);
    row("illuminant 40 taken", [](P& p) { p.setImageIlluminant(40); }, illuminant, 40);
    row("illuminant 41 refused", [](P& p) { p.setImageIlluminant(41); }, illuminant, 1);
    row("illuminant intent 0 taken", [](P& p) { p.setImageIlluRenderIntent(0); }, illuIntent, 0);
    // The illuminant intent accepts 0 but refuses 2 and 4, so its valid values are not one simple
    // range.
    row("illuminant intent 2 refused", [](P& p) { p.setImageIlluRenderIntent(2); }, illuIntent, 3);
    row("illuminant intent 4 refused", [](P& p) { p.setImageIlluRenderIntent(4); }, illuIntent, 3);
    row("work intent 4 taken", [](P& p) { p.setWorkRenderIntent(4); }, workIntent, 4);
    row("work intent 5 refused", [](P& p) { p.setWorkRenderIntent(5); }, workIntent, 1);
    row("output type 5 taken", [](P& p) { p.setOutputType(5); }, outType, 5);
    row("output type 6 refused", [](P& p) { p.setOutputType(6); }, outType, 1);
    row("output intent -1 refused", [](P& p) { p.setOutputRenderIntent(-1); }, outIntent, 3);
    row("output intent 0 taken", [](P& p) { p.setOutputRenderIntent(0); }, outIntent, 0);
    row("monitor intent 2 taken", [](P& p) { p.setMonitorRenderIntent(2); }, monIntent, 2);
    row("monitor intent 7 refused", [](P& p) { p.setMonitorRenderIntent(7); }, monIntent, 1);
    // The bit depth has no guard: any value given is stored.
    row("bit depth unchecked", [](P& p) { p.setWantBitDepth(12); }, depth, 12);
}

void TestImageParameter::guardedSetters()
{
    QFETCH(Setter, set);
    QFETCH(Getter, get);
    QFETCH(double, expected);
    // Each row gets a fresh record, so every refused case is measured against the constructor's
    // defaults.
    P p;
    set(p);
    QCOMPARE(get(p), expected);
}

void TestImageParameter::profilePathsNeedAnExistingFile()
{
    const QString there = existing(QStringLiteral("there.icc"));
    const QString missing = files.filePath(QStringLiteral("missing.icc"));
    P p;
    p.setImageProfilePath(there);
    QCOMPARE(p.imageProfilePath(), there);
    p.setImageProfilePath(missing);
    // A path to a file that does not exist is refused, and the earlier valid path is kept.
    QCOMPARE(p.imageProfilePath(), there);
    // An empty path is accepted and clears the field, even though no file exists for it.
    p.setImageProfilePath(QString());
    QVERIFY(p.imageProfilePath().isEmpty());

    const QString work = p.workProfilePath();
    p.setWorkProfilePath(missing);
    QCOMPARE(p.workProfilePath(), work);
    p.setWorkProfilePath(there);
    QCOMPARE(p.workProfilePath(), there);
    p.setOutputProfilePath(missing);
    // The refused output path leaves the default from the settings or resources in place.
    QVERIFY(p.outputProfilePath() != missing);
    p.setOutputProfilePath(QString());
    QVERIFY(p.outputProfilePath().isEmpty());
}

void TestImageParameter::channelFlags_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("flags");
    // A row gives the list length set first, the count passed to the int overload, and the flags
    // expected, written with '1' for set.
    QTest::newRow("3 of 16") << 16 << 3 << "1110000000000000";
    QTest::newRow("16 of 16") << 16 << 16 << "1111111111111111";
    QTest::newRow("more than 16") << 16 << 40 << "1111111111111111";
    QTest::newRow("0") << 16 << 0 << "0000000000000000";
    QTest::newRow("negative") << 16 << -2 << "0000000000000000";
    QTest::newRow("short list keeps its length") << 4 << 2 << "1100";
    // With 18 entries and a count of 20, only the first 16 are set, so the count is capped at 16
    // as well as at the list length.
    QTest::newRow("long list: only the first 16 are set") << 18 << 20 << "111111111111111100";
    // An empty list gains no entries: the count never grows the list.
    QTest::newRow("empty list stays empty") << 0 << 5 << "";
}

void TestImageParameter::channelFlags()
{
    QFETCH(int, length);
    QFETCH(int, n);
    QFETCH(QString, flags);
    P p;
    // The list is reset to `length` cleared flags first, because the int overload works within the
    // existing length. For example, length 4 with n 2 gives "1100".
    p.setChannelActiveList(std::vector<bool>(static_cast<size_t>(length), false));
    p.setChannelActiveList(n);
    QString got;
    // The flags are turned into a string so that a failing row prints a readable difference.
    for (bool f : p.channelActiveList())
        got += f ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(got, flags);
}

void TestImageParameter::equality()
{
    P a;
    P b;
    QVERIFY(a == b);
    QVERIFY(!(a != b));

    // Profile bytes are never compared: such a record differs from everything, itself included.
    a.imageProfileData() = QByteArray("profile");
    const P& same = a;
    QVERIFY(a != same);
    QVERIFY(a != b);
    QVERIFY(b != a);
    a.imageProfileData().clear();
    QVERIFY(a == b);

    b.setSpotOpacityList({0.5, 1.0});
    QVERIFY(a != b);
    a.setSpotOpacityList({0.5, 1.0});
    QVERIFY(a == b);
    // NaN compares unequal to itself, so lists with the same contents that hold a NaN make the
    // records differ.
    a.setSpotOpacityList({0.5, std::nan("")});
    b.setSpotOpacityList({0.5, std::nan("")});
    QVERIFY(a != b);
    a.setSpotOpacityList({});
    b.setSpotOpacityList({});

    b.setSpotNameList({"Red"});
    QVERIFY(a != b);
    b.setSpotNameList({});
    // A list of 15 cleared flags is unequal to the default sixteen, so list length takes part in
    // the comparison.
    b.setChannelActiveList(std::vector<bool>(15, false));
    QVERIFY(a != b);
    b.setChannelActiveList(std::vector<bool>(16, false));
    b.setSpotListName(QStringLiteral("x.CIE"));
    QVERIFY(a != b);
    b.setSpotListName(QString());
    // Boolean switches take part in equality as well.
    b.setUseOutputProfile(true);
    QVERIFY(a != b);
}

void TestImageParameter::copyAssignAndSwap()
{
    P a;
    a.setImageType(7);
    a.setSpotNameList({"Red", "Blue"});
    // This sets the first two of the sixteen flags, so the copies below carry flags that differ
    // from the default.
    a.setChannelActiveList(2);
    P b;
    b = a;
    QVERIFY(a == b);
    P c(a);
    QVERIFY(c == a);
    b = b; // self-assignment keeps the record
    QVERIFY(b == a);
    P d;
    // Swapping exchanges the full contents: d takes a's copied values and c returns to the
    // defaults.
    d.swap(c);
    QCOMPARE(d.imageType(), 7);
    QCOMPARE(c.imageType(), 0);
    QCOMPARE(d.spotNameList(), QStringList({"Red", "Blue"}));
}

// Each row stores one key of the group as text, as a collection file holds it, and checks
// the field read back.
void TestImageParameter::imageProfileFromBytesElseFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("withPath");
    // The colour space of the profile opened, csNone for none.
    QTest::addColumn<int>("space");
    // The embedded bytes hold a Lab profile and the file holds sRGB, so the colour space opened
    // tells which source was used.
    const QByteArray lab = lcmsprofiles::toBytes(cmsCreateLab4Profile(nullptr));
    QTest::newRow("bytes before the file") << lab << true << int(Qv_ColorProfileIF::csLab);
    QTest::newRow("bytes alone") << lab << false << int(Qv_ColorProfileIF::csLab);
    QTest::newRow("the file without bytes") << QByteArray() << true << int(Qv_ColorProfileIF::csRGB);
    QTest::newRow("neither") << QByteArray() << false << int(Qv_ColorProfileIF::csNone);
    // Bytes that are no profile open nothing: the file does not stand in for the profile edited.
    QTest::newRow("damaged bytes") << QByteArray("no profile") << true << int(Qv_ColorProfileIF::csNone);
}

void TestImageParameter::imageProfileFromBytesElseFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, withPath);
    QFETCH(int, space);
    // Each row gets its own folder and a fresh sRGB file.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("srgb.icc"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(lcmsprofiles::toBytes(cmsCreate_sRGBProfile())) > 0);
    out.close();
    P p;
    p.setImageProfilePath(withPath ? file : QString());
    // The path is checked first, because the setter would quietly keep an old value if the file
    // were missing.
    QCOMPARE(p.imageProfilePath(), withPath ? file : QString());
    p.imageProfileData() = bytes;
    // The unique_ptr takes ownership of the profile returned and deletes it when the row ends.
    const std::unique_ptr<Qv_ColorProfileIF> profile(p.openImageProfile());
    // A null result is mapped to csNone, so "nothing opened" can be compared against the space
    // column.
    QCOMPARE(profile ? int(profile->dataColorSpace()) : int(Qv_ColorProfileIF::csNone), space);
}

void TestImageParameter::readingTheKeyGroup_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<Getter>("get");
    QTest::addColumn<double>("expected");
    Getter type = [](const P& p) { return p.imageType(); };
    // Values read from the file pass the same guards as the setters: "abc" is no number and 12 is
    // out of range, so both leave type at 0.
    QTest::newRow("type abc") << "imageType" << "abc" << type << 0.0;
    QTest::newRow("type 12") << "imageType" << "12" << type << 0.0;
    QTest::newRow("type 5") << "imageType" << "5" << type << 5.0;
    Getter temp = [](const P& p) { return p.imageColorTemp(); };
    QTest::newRow("temperature 6504.5") << "imageColorTemp" << "6504.5" << temp << 6504.5;
    QTest::newRow("temperature 0") << "imageColorTemp" << "0" << temp << 5000.0;
    // A decimal comma does not parse, so the temperature stays at 5000.
    QTest::newRow("temperature comma") << "imageColorTemp" << "6504,5" << temp << 5000.0;
    Getter outIntent = [](const P& p) { return p.outputRenderIntent(); };
    QTest::newRow("output intent 7") << "outputRenderIntent" << "7" << outIntent << 3.0;
    QTest::newRow("output intent 2") << "outputRenderIntent" << "2" << outIntent << 2.0;
    Getter illuIntent = [](const P& p) { return p.imageIlluRenderIntent(); };
    // Read from a file, 2 is refused just as it is by the setter, and the default 3 is kept.
    QTest::newRow("illuminant intent 2") << "imageIlluRenderIntent" << "2" << illuIntent << 3.0;
    Getter depth = [](const P& p) { return p.wantBitDepth(); };
    // The bit depth has no range check, but text that is not a number still reads as 0.
    QTest::newRow("bit depth abc") << "wantBitDepth" << "abc" << depth << 0.0;
    QTest::newRow("bit depth 16") << "wantBitDepth" << "16" << depth << 16.0;
    Getter illuminant = [](const P& p) { return p.imageIlluminant(); };
    QTest::newRow("illuminant 41") << "imageIlluminant" << "41" << illuminant << 1.0;
    QTest::newRow("illuminant 0") << "imageIlluminant" << "0" << illuminant << 0.0;
    Getter outType = [](const P& p) { return p.outputType(); };
    QTest::newRow("output type 6") << "outputType" << "6" << outType << 1.0;
    Getter useWork = [](const P& p) { return p.useWorkProfile() ? 1.0 : 0.0; };
    // The text "true" is read as a boolean.
    QTest::newRow("use work true") << "useWorkProfile" << "true" << useWork << 1.0;
    Getter observer = [](const P& p) { return p.imageObserver(); };
    QTest::newRow("observer 3") << "imageObserver" << "3" << observer << 3.0;
}

void TestImageParameter::readingTheKeyGroup()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(Getter, get);
    QFETCH(double, expected);
    const QString path = files.filePath(QStringLiteral("group.xml"));
    // The file is deleted so that a key written by an earlier row cannot affect this row.
    QFile::remove(path);
    Qv_Tarvik_Xml xml(path);
    xml.beginGroup(QStringLiteral("collection"));
    xml.setValue(key, stored);
    // Only one key is present, so every other field is read with its default.
    QCOMPARE(get(xml.readImageParameter()), expected);
}

void TestImageParameter::readingKeepsWhatTheFileSays()
{
    const QString path = files.filePath(QStringLiteral("file.xml"));
    QFile::remove(path);
    const QString missingProfile = files.filePath(QStringLiteral("unplugged/camera.icc"));
    {
        Qv_Tarvik_Xml xml(path);
        xml.beginGroup(QStringLiteral("collection"));
        xml.setValue(QStringLiteral("imageType"), QStringLiteral("1"));
        xml.setValue(QStringLiteral("imageProfilePath"), missingProfile);
        xml.setValue(QStringLiteral("spotListName"), QStringLiteral("../../../.bashrc"));
        // The array declares three entries. Index 1 is never written and index 2 holds text that
        // is no number.
        xml.beginWriteArray(QStringLiteral("spotOpacityList"), 3);
        xml.setArrayIndex(0);
        xml.setValue(QStringLiteral("spot"), QStringLiteral("0.25"));
        xml.setArrayIndex(2);
        xml.setValue(QStringLiteral("spot"), QStringLiteral("none"));
        xml.endArray();
        // Only index 1 of the two names is written.
        xml.beginWriteArray(QStringLiteral("spotNameList"), 2);
        xml.setArrayIndex(1);
        xml.setValue(QStringLiteral("spot"), QStringLiteral("Reflex Blue"));
        xml.endArray();
        xml.endGroup();
    }
    Qv_Tarvik_Xml xml(path);
    xml.beginGroup(QStringLiteral("collection"));
    const P p = xml.readImageParameter();
    QCOMPARE(p.imageType(), 1);
    // A profile whose file is missing today keeps its path, to be reported where it is used.
    QCOMPARE(p.imageProfilePath(), missingProfile);
    // Without the keys the two other paths come back empty, not as the defaults.
    QVERIFY(p.workProfilePath().isEmpty());
    QVERIFY(p.outputProfilePath().isEmpty());
    // A spot-list name from a file is only ever a file name inside the spot-list folder.
    QCOMPARE(p.spotListName(), QStringLiteral(".bashrc"));
    // The missing entry and the unparsable entry both read as 0.5, while 0.25 is kept.
    QCOMPARE(p.spotOpacityList(), std::vector<double>({0.25, 0.5, 0.5}));
    // The unwritten name comes back as an empty string, so the list keeps its declared length of
    // two.
    QCOMPARE(p.spotNameList(), QStringList({QString(), "Reflex Blue"}));
    // No channel list stored: the record keeps its sixteen default flags.
    QCOMPARE(p.channelActiveList(), std::vector<bool>(16, false));
}

void TestImageParameter::writeThenReadGivesTheSameRecord()
{
    P p;
    // A spectral record under a light file and the 10° observer, as the set-up dialog makes one
    // (an observer it does not offer is named and replaced when read).
    p.setImageType(7);
    p.setImageColorTemp(6504.25);
    p.setImageObserver(1);
    p.setImageObserverName(QStringLiteral("CIE 2006 2°"));
    p.setImageIlluminant(0);
    p.setImageIlluminantName(QStringLiteral("Tungsten, 3 200 K"));
    p.setImageIlluRenderIntent(1);
    // These files must exist, or the path setters would refuse them and the record written would
    // differ from the one built here.
    p.setImageProfilePath(existing(QStringLiteral("image.icc")));
    p.setWantBitDepth(16);
    p.setUseWorkProfile(true);
    p.setWorkProfilePath(existing(QStringLiteral("work.icc")));
    p.setWorkRenderIntent(4);
    p.setUseOutputProfile(true);
    p.setOutputType(3);
    // An empty output path is accepted, as shown earlier, and must survive the round trip.
    p.setOutputProfilePath(QString());
    p.setOutputRenderIntent(0);
    p.setMonitorRenderIntent(2);
    p.setSpotListName(QStringLiteral("Spots.CIE"));
    p.setSpotOpacityList({0.125, 1.0, 0.0});
    p.setSpotNameList({"Warm Red", "", "Green"});
    // Five flags are stored, so the list length is not fixed at sixteen.
    p.setChannelActiveList(std::vector<bool>{true, false, true, true, false});

    const QString path = files.filePath(QStringLiteral("roundtrip.xml"));
    QFile::remove(path);
    {
        Qv_Tarvik_Xml xml(path);
        xml.beginGroup(QStringLiteral("collection"));
        xml.writeImageParameter(p);
        xml.endGroup();
    }
    Qv_Tarvik_Xml xml(path);
    xml.beginGroup(QStringLiteral("collection"));
    const P back = xml.readImageParameter();
    // This passes only while imageProfileData stays empty, since any bytes make even a record
    // unequal to itself.
    QVERIFY(back == p);

    // An empty stored channel list stays empty.
    p.setChannelActiveList(std::vector<bool>());
    // This file name is used nowhere else, and `files` starts empty, so no stale content is read.
    const QString emptyFlags = files.filePath(QStringLiteral("empty.xml"));
    {
        Qv_Tarvik_Xml out(emptyFlags);
        out.beginGroup(QStringLiteral("collection"));
        out.writeImageParameter(p);
        out.endGroup();
    }
    Qv_Tarvik_Xml in(emptyFlags);
    in.beginGroup(QStringLiteral("collection"));
    // A stored empty list reads back empty. An absent key, by contrast, leaves the sixteen default
    // flags.
    QVERIFY(in.readImageParameter().channelActiveList().empty());
}

void TestImageParameter::cleanupTestCase()
{
    // The settings singleton is destroyed once all tests have run.
    Qv_Tarvik_Settings::destroyInstance();
}

// This builds a main with a QCoreApplication and no GUI, then runs the slots in declaration order.
QTEST_GUILESS_MAIN(TestImageParameter)
#include "tst_imageparameter.moc"
