/*
 * Exercises the Little CMS backed colour profile class, both through the Qv_ColorProfileIF factory
 * and directly. It covers header fields, descriptions in several tag types, the XYZ, matrix, text
 * and curve getters, copies and swaps, and the refusal of damaged input with a reason.
 * ProfileFixtures helpers build profile bytes or Little CMS handles, and most tests open the same
 * bytes from memory and from a file in a QTemporaryDir, expecting the same answers either way.
 * Several tests spoil the caller's array or the file after opening, then check that the object,
 * its copies, digest, black point estimate and engine handle still reflect the bytes read at
 * opening.
 */
#include "ProfileFixtures.h"

#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/lcms/IccTagParse.h"
#include "colour/profiles/lcms/Qv_ColorProfile_LCMS.h"
#include "colour/profiles/match/Qv_ColorMatch.h"
#include "colour/profiles/match/Qv_ColorWorldIF.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using IF = Qv_ColorProfileIF;
using Profile = std::unique_ptr<IF>;

// Registers the enum types with Qt's meta-type system so QTest::addColumn and QFETCH can carry
// them as row values.
Q_DECLARE_METATYPE(IF::eColorSpace)
Q_DECLARE_METATYPE(IF::eProfileClass)

class TestProfileLcms : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs these private slots in declaration order, and runs each slot that has a _data
    // companion once for every row that companion adds.
    void headerAndDescription_data();
    void headerAndDescription();
    void descriptionOfOtherTypeIsEmpty();
    void xyzTagsChangeOnlyTheObject();
    void matrixAndTextTags();
    void colorants();
    void copiesParseAgain();
    void aProfileIsTheFileAsItWasRead_data();
    void aProfileIsTheFileAsItWasRead();
    void engineProfileIsHandedOut();
    void tagsAreReadFromTheBytesParsed_data();
    void tagsAreReadFromTheBytesParsed();
    void brokenProfilesAreRefused_data();
    void brokenProfilesAreRefused();
    void textTagsClaimingMoreThanTheyHold_data();
    void textTagsClaimingMoreThanTheyHold();
    void descriptionClaimingEndlessRecords();
    void systemProfilesOpenOrAreRefused();
    void engineErrorsGoToDebugOutput();
    void refusedProfilesSayWhy_data();
    void refusedProfilesSayWhy();
    void tagEditingNeedsAFile();
};

// Each row gives profile bytes and the data colour space, connection space, class and description
// they must read back as. The two zero-ended rows expect the text without its trailing zero units.
void TestProfileLcms::headerAndDescription_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<IF::eColorSpace>("space");
    QTest::addColumn<IF::eColorSpace>("pcs");
    QTest::addColumn<IF::eProfileClass>("cls");
    QTest::addColumn<QString>("description");
    QTest::newRow("v2 RGB, desc") << fixtures::rgb(2.1, "Two RGB") << IF::csRGB << IF::csXYZ << IF::pcDisplay
                                  << "Two RGB";
    // The expected text shows that the en-US record is the one description() returns, accented
    // letter included.
    QTest::newRow("v4 RGB, mluc en-US chosen")
        << fixtures::rgbWithLocalizedDescription() << IF::csRGB << IF::csXYZ << IF::pcDisplay
        << QStringLiteral("American description \u00e9");
    QTest::newRow("v4 RGB, mluc record ending in a zero")
        << fixtures::rgbWithZeroEndedDescription("Zero ended", 1) << IF::csRGB << IF::csXYZ << IF::pcDisplay
        << "Zero ended";
    QTest::newRow("v4 RGB, mluc record ending in two zeros")
        << fixtures::rgbWithZeroEndedDescription("Two zeros", 2) << IF::csRGB << IF::csXYZ << IF::pcDisplay
        << "Two zeros";
    QTest::newRow("v2 grey") << fixtures::gray(2.1, "Grey 2") << IF::csGRAY << IF::csXYZ << IF::pcDisplay << "Grey 2";
    QTest::newRow("v4 grey") << fixtures::gray(4.3, "Grey 4") << IF::csGRAY << IF::csXYZ << IF::pcDisplay << "Grey 4";
    QTest::newRow("v2 Lab") << fixtures::lab(2.1, "Lab 2") << IF::csLab << IF::csLab << IF::pcAbstract << "Lab 2";
    QTest::newRow("v4 Lab") << fixtures::lab(4.3, "Lab 4") << IF::csLab << IF::csLab << IF::pcAbstract << "Lab 4";
    QTest::newRow("v2 CMYK") << fixtures::cmyk(2.1, "Print 2", 3) << IF::csCMYK << IF::csLab << IF::pcOutput
                             << "Print 2";
    QTest::newRow("v4 CMYK") << fixtures::cmyk(4.3, "Print 4", 3) << IF::csCMYK << IF::csLab << IF::pcOutput
                             << "Print 4";
}

void TestProfileLcms::headerAndDescription()
{
    QFETCH(QByteArray, bytes);
    QFETCH(IF::eColorSpace, space);
    QFETCH(IF::eColorSpace, pcs);
    QFETCH(IF::eProfileClass, cls);
    QFETCH(QString, description);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.icc"));
    QVERIFY(fixtures::writeFile(path, bytes));
    // Both factory paths must agree: the bytes as given, and the same bytes read back from p.icc.
    // In either case buffer() returns exactly the bytes that were parsed.
    Profile made[2] = {Profile(IF::createProfile(bytes)), Profile(IF::createProfile(path))};
    for (const Profile& p : made) {
        QVERIFY(p);
        QCOMPARE(p->dataColorSpace(), space);
        QCOMPARE(p->profileConnectionSpace(), pcs);
        QCOMPARE(p->profileClass(), cls);
        QCOMPARE(p->description(), description);
        QCOMPARE(p->buffer(), bytes);
        QVERIFY(!p->isDCP());
        QCOMPARE(p->temperature(), 0.0);
    }
    // A default-constructed object holds no profile: it reports invalid, csNone and an empty
    // description rather than failing.
    Qv_ColorProfile_LCMS empty;
    QVERIFY(!empty.isValid());
    QCOMPARE(empty.dataColorSpace(), IF::csNone);
    QVERIFY(empty.description().isEmpty());
}

void TestProfileLcms::descriptionOfOtherTypeIsEmpty()
{
    cmsHPROFILE h = fixtures::rgbHandle(4.3, nullptr);
    // The description tag is replaced by a 20-byte body of type 'XYZ ', which is neither text
    // type, so description() must come back empty while the profile still opens.
    fixtures::writeRaw(h, cmsSigProfileDescriptionTag, QByteArray("XYZ \0\0\0\0\0\0\0\1\0\0\0\1\0\0\0\1", 20));
    Profile odd(IF::createProfile(fixtures::save(h)));
    QVERIFY(odd);
    QVERIFY(odd->description().isEmpty());

    cmsHPROFILE t = fixtures::rgbHandle(2.1, nullptr);
    // A version 2 profile whose description is a plain 'text' type tag, which description() must
    // read as well.
    fixtures::writeRawText(t, "desc", "Plain text name");
    Profile text(IF::createProfile(fixtures::save(t)));
    QCOMPARE(text->description(), QStringLiteral("Plain text name"));
}

void TestProfileLcms::xyzTagsChangeOnlyTheObject()
{
    const QByteArray bytes = fixtures::rgb(2.1, "white");
    Profile p(IF::createProfile(bytes));
    // A copy made before any edit shows that setXYZTag changes only the object it is called on.
    Profile before(IF::createProfile(*p));
    Qv_ColorimetryIF::xyzColor w{};
    QVERIFY(p->getXYZTag(IF::tagMediaWhitePoint, w, nullptr));
    QVERIFY(std::fabs(w.x - 0.9642) < 2e-3); // Little CMS stores D50 and a 'chad' 

    const Qv_ColorimetryIF::xyzColor wanted{0.5, 0.25, -0.125};
    // The new value is held by the object and by its engine handle, but buffer() keeps the
    // original bytes, as checked further down.
    QVERIFY(p->setXYZTag(IF::tagMediaWhitePoint, wanted, nullptr));
    Qv_ColorimetryIF::xyzColor now{};
    QVERIFY(p->getXYZTag(IF::tagMediaWhitePoint, now, nullptr));
    QCOMPARE(now.x, 0.5);
    QCOMPARE(now.y, 0.25);
    QCOMPARE(now.z, -0.125);
    // Little CMS sees the new value too, so transforms built afterwards use it.
    auto* engine = static_cast<cmsCIEXYZ*>(
        cmsReadTag(static_cast<Qv_ColorProfile_LCMS*>(p.get())->lcmsProfile(), cmsSigMediaWhitePointTag));
    QVERIFY(engine);
    QCOMPARE(engine->X, 0.5);

    Qv_ColorimetryIF::xyzColor old{};
    QVERIFY(before->getXYZTag(IF::tagMediaWhitePoint, old, nullptr));
    QCOMPARE(old.x, w.x);
    QCOMPARE(p->buffer(), bytes);

    // Rounded to the nearest 1/65536, halves away from zero.
    const Qv_ColorimetryIF::xyzColor half{1.5 / 65536.0, -1.5 / 65536.0, 0.0};
    // At 1.5/65536 the value sits exactly halfway on the fixed-point grid, so the x and y results,
    // 2/65536 and -2/65536, pin down the rounding direction for each sign.
    QVERIFY(p->setXYZTag(IF::tagRedColorant, half, nullptr));
    Qv_ColorimetryIF::xyzColor r{};
    QVERIFY(p->getXYZTag(IF::tagRedColorant, r, nullptr));
    QCOMPARE(r.x, 2.0 / 65536.0);
    QCOMPARE(r.y, -2.0 / 65536.0);

    // A tag of another type or no tag at all: false, value untouched.
    Qv_ColorimetryIF::xyzColor untouched{7, 8, 9};
    QVERIFY(!p->getXYZTag(IF::tagRedTRC, untouched, nullptr));
    QVERIFY(!p->getXYZTag(IF::tagLuminance, untouched, nullptr));
    QVERIFY(!p->setXYZTag(IF::tagLuminance, wanted, nullptr));
    QCOMPARE(untouched.x, 7.0);
}

void TestProfileLcms::matrixAndTextTags()
{
    // The handle gets a 'chad' tag and a 'targ' text tag before saving, so this version 4 profile
    // has both a matrix tag and a plain text tag to read.
    cmsHPROFILE h = fixtures::rgbHandle(4.3, "chad");
    fixtures::writeRawText(h, "targ", "IT8.7/2");
    Profile v4(IF::createProfile(fixtures::save(h)));
    double m[3][3] = {};
    QVERIFY(v4->getMatrixTag(IF::tagChromaticAdaptation, m)); // Little CMS writes a D65-to-D50 'chad'
    QVERIFY(std::fabs(m[0][0] - 1.0479) < 1e-3);
    QVERIFY(std::fabs(m[0][1] - 0.0229) < 1e-3);
    // The element must equal itself after a round trip through float, so getMatrixTag returns
    // nothing finer than single precision holds.
    QCOMPARE(m[2][2], double(float(m[2][2])));
    QString text;
    QVERIFY(v4->getTextTag(IF::tagCharTarget, text));
    QCOMPARE(text, QStringLiteral("IT8.7/2"));
    // getTextTag reads only 'text' type tags, and when it fails it leaves its output holding the
    // previous value.
    QVERIFY(!v4->getTextTag(IF::tagDescription, text)); // an 'mluc', not a 'text'
    QCOMPARE(text, QStringLiteral("IT8.7/2"));

    Profile v2(IF::createAdobeRGBProfile());
    double untouched[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // The Adobe RGB profile built here has no 'chad', so the matrix getter fails and keeps the
    // seeded array. The media white point, an XYZ tag, is refused as a matrix too.
    QVERIFY(!v2->getMatrixTag(IF::tagChromaticAdaptation, untouched));
    QCOMPARE(untouched[1][1], 5.0);
    QVERIFY(!v2->getMatrixTag(IF::tagMediaWhitePoint, untouched));

    QVector<int> curves[3];
    curves[0] << 1;
    double gammas[3] = {1, 1, 1};
    bool isGamma[3] = {true, true, true};
    // Unlike the other getters, a failing getTRCs resets its outputs: the seeded curve entry is
    // cleared, the gammas become 0 and the gamma flags false.
    QVERIFY(!v2->getTRCs(curves, gammas, isGamma, nullptr));
    QVERIFY(curves[0].isEmpty());
    QCOMPARE(gammas[0], 0.0);
    QVERIFY(!isGamma[2]);
}

void TestProfileLcms::colorants()
{
    Profile adobe(IF::createAdobeRGBProfile());
    Qv_ColorimetryIF::xyzColor rgb[3] = {};
    // Colorants are read three ways: an array of three, three separate pointers any of which may
    // be null, and a 3x3 matrix.
    QVERIFY(adobe->getColorants(rgb));
    // Rounding to five decimals keeps the comparison independent of the last bits of the stored
    // fixed-point values.
    QCOMPARE(std::round(rgb[1].x * 1e5) / 1e5, 0.20528);
    QCOMPARE(std::round(rgb[2].z * 1e5) / 1e5, 0.74457);
    Qv_ColorimetryIF::xyzColor green{};
    QVERIFY(adobe->getColorants(nullptr, &green, nullptr));
    QCOMPARE(green.y, rgb[1].y);
    // Passing all three pointers null asks for nothing and counts as success, while a null array
    // or null matrix is refused. The casts choose between those two overloads.
    QVERIFY(adobe->getColorants(nullptr, nullptr, nullptr));
    QVERIFY(!adobe->getColorants(static_cast<Qv_ColorimetryIF::xyzColor*>(nullptr)));
    QVERIFY(!adobe->getColorants(static_cast<double(*)[3]>(nullptr)));

    // A grey profile has no colorants: false, outputs untouched.
    Profile grey(IF::createProfile(fixtures::gray(2.1, "grey")));
    double m[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // For the grey profile the matrix form fails, yet the pointer form with every pointer null
    // still returns true, since nothing is asked of it.
    QVERIFY(!grey->getColorants(m));
    QCOMPARE(m[0][0], 1.0);
    QVERIFY(grey->getColorants(nullptr, nullptr, nullptr));
}

void TestProfileLcms::copiesParseAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.icc"));
    QVERIFY(fixtures::writeFile(path, fixtures::rgb(2.1, "first")));
    Qv_ColorProfile_LCMS fromFile(path);
    // The copy carries the path of the file its source came from, along with the parsed bytes.
    Qv_ColorProfile_LCMS copy(fromFile);
    QCOMPARE(copy.path(), path);
    // A profile from a file keeps the bytes it parsed: a replaced file shows through neither
    // its buffer() nor a copy's.
    QVERIFY(fixtures::writeFile(path, fixtures::rgb(2.1, "second")));
    QCOMPARE(copy.buffer(), fixtures::rgb(2.1, "first"));
    QCOMPARE(copy.description(), QStringLiteral("first"));

    Qv_ColorProfile_LCMS a(fixtures::gray(2.1, "a"));
    Qv_ColorProfile_LCMS b(fixtures::lab(2.1, "b"));
    // The unqualified call needs a swap that lookup finds for this class. Afterwards each object
    // answers with the other's description.
    swap(a, b);
    QCOMPARE(a.description(), QStringLiteral("b"));
    QCOMPARE(b.description(), QStringLiteral("a"));

    // The system profile object is invalid here, and copying an invalid profile through the
    // factory gives a null pointer instead of a copy.
    std::unique_ptr<Qv_ColorProfile_LCMS> sys(Qv_ColorProfile_LCMS::createSysProfile());
    QVERIFY(!sys->isValid());
    QVERIFY(!Profile(IF::createProfile(*sys)));
}

namespace {

// A version 2 RGB profile whose curves lift black to `blackY` (a fraction of white): its black
// point is that, whichever way it is estimated.
QByteArray liftedBlack(double blackY, const char* description)
{
    // Little CMS parametric type 5 gives Y = (a·X + b)^g + e for X ≥ d, and c·X + f below d. With
    // d = 0 every input takes the first branch, so for blackY = 0.05, X = 0 gives 0.05 and X = 1
    // gives about 0.95^2.2 + 0.05 ≈ 0.943.
    const double params[7] = {2.2, 1.0 - blackY, 0.0, 0.0, 0.0, blackY, blackY};
    // The one curve serves all three channels. cmsCreateRGBProfile writes the curves into the
    // profile's tags, so the shared curve is freed right after.
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 5, params);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsHPROFILE h = cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsSetProfileVersion(h, 2.1);
    fixtures::writeAscii(h, cmsSigProfileDescriptionTag, description);
    return fixtures::save(h);
}

// The black point a colour match estimates (XYZ black to the device at the perceptual intent,
// and back at the relative one), worked out by Little CMS itself on the bytes given, in percent.
double blackYByLittleCms(const QByteArray& bytes)
{
    cmsHPROFILE device = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    // Black XYZ goes to 16-bit device RGB at the perceptual intent, then that RGB goes back to XYZ
    // at relative colorimetric. The Y that returns is taken as the black point.
    cmsHTRANSFORM in = cmsCreateTransform(xyz, TYPE_XYZ_DBL, device, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
    cmsHTRANSFORM out = cmsCreateTransform(device, TYPE_RGB_16, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    const cmsCIEXYZ black{0.0, 0.0, 0.0};
    cmsUInt16Number rgb[3] = {};
    // Starting at -1 means a transform that could not be built yields -100 percent, which fails
    // the caller's check that the value is above 4.
    cmsCIEXYZ back{-1.0, -1.0, -1.0};
    if (in && out) {
        cmsDoTransform(in, &black, rgb, 1);
        cmsDoTransform(out, rgb, &back, 1);
    }
    // Each transform is deleted only if it was created, while both profiles are closed either way.
    for (cmsHTRANSFORM t : {in, out})
        if (t)
            cmsDeleteTransform(t);
    cmsCloseProfile(xyz);
    cmsCloseProfile(device);
    return back.Y * 100.0;
}

} // namespace

void TestProfileLcms::aProfileIsTheFileAsItWasRead_data()
{
    // Four questions times two ways of replacing the file gives eight rows, each named by joining
    // the question with the way.
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("renamedOver"); // else rewritten in place
    for (const char* asked : {"a copy", "the bytes to embed", "the digest", "the black point"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, rewritten in place").arg(QLatin1String(asked))))
            << QString::fromLatin1(asked) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, another renamed over it").arg(QLatin1String(asked))))
            << QString::fromLatin1(asked) << true;
    }
}

// A profile opened by its path is the file as it was read then: whatever is asked of it after the
// file was replaced (a copy, the bytes embedded in a result, its digest, the black point a
// compensation estimates on a copy of it) comes from that one reading, as its pixels do.
void TestProfileLcms::aProfileIsTheFileAsItWasRead()
{
    QFETCH(QString, asked);
    QFETCH(bool, renamedOver);
    // The two profiles lift black to 5 and 12 percent of white, far enough apart that a value
    // computed from the second file would show.
    const QByteArray first = liftedBlack(0.05, "first");
    const QByteArray second = liftedBlack(0.12, "second");
    const double firstY = blackYByLittleCms(first);
    // This guard confirms that Little CMS itself sees the two black points apart before the test
    // relies on the gap: the first must be above 4 percent and the second more than 5 points
    // higher.
    QVERIFY2(firstY > 4.0 && blackYByLittleCms(second) > firstY + 5.0,
             qPrintable(QStringLiteral("black points %1 and %2").arg(firstY).arg(blackYByLittleCms(second))));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lifted.icc"));
    QVERIFY(fixtures::writeFile(path, first));
    const Profile opened(IF::createProfile(path));
    QVERIFY(opened);
    // Renaming over the path puts a new file there. Writing in place keeps the same file but
    // changes its contents, and resize trims leftover bytes when the second profile is shorter.
    if (renamedOver) {
        QVERIFY(fixtures::writeFile(path + QStringLiteral(".new"), second));
        QVERIFY(QFile::remove(path) && QFile::rename(path + QStringLiteral(".new"), path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.write(second) == second.size());
        file.resize(second.size());
    }

    // Every branch works on a copy made after the replacement, so each answer must still come from
    // the first reading.
    const Profile copy(IF::createProfile(*opened));
    QVERIFY(copy);
    if (asked == QLatin1String("a copy")) {
        QCOMPARE(copy->description(), QStringLiteral("first"));
        QCOMPARE(copy->path(), path);
    } else if (asked == QLatin1String("the bytes to embed")) {
        QCOMPARE(opened->buffer(), first);
        QCOMPARE(copy->buffer(), first);
    } else if (asked == QLatin1String("the digest")) {
        // A profile parsed straight from the first bytes gives the identity that the opened
        // profile and its copy must both match.
        const Qv_ColorProfile_LCMS ofFirst(first);
        QCOMPARE(dynamic_cast<const Qv_ColorProfile_LCMS&>(*opened).identity(), ofFirst.identity());
        QCOMPARE(dynamic_cast<const Qv_ColorProfile_LCMS&>(*copy).identity(), ofFirst.identity());
    } else {
        // A colour match built with no worlds is used only to run its black point estimate on the
        // copy. The estimate must agree with Little CMS on the first bytes to within 0.05 percent.
        const Qv_ColorMatch estimator(nullptr, nullptr, Qv_ColorWorldIF::relativeColorimetricBPC, -1.0, -1.0);
        const double y = estimator.estimateBlackPoint(*copy);
        QVERIFY2(std::fabs(y - firstY) < 0.05,
                 qPrintable(QStringLiteral("black Y %1, Little CMS on the bytes read %2").arg(y).arg(firstY)));
    }
}

void TestProfileLcms::engineProfileIsHandedOut()
{
    // The sRGB profile's engine handle is used directly with Little CMS. RGB white (1, 1, 1)
    // converted to Lab must have L close to 100, showing the handle is a working profile.
    Profile p(IF::createSRGBProfile());
    auto* lcms = dynamic_cast<Qv_ColorProfile_LCMS*>(p.get());
    QVERIFY(lcms && lcms->lcmsProfile());
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(lcms->lcmsProfile(), TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    QVERIFY(t);
    const double white[3] = {1, 1, 1};
    cmsCIELab out{};
    cmsDoTransform(t, white, &out, 1);
    QVERIFY(std::fabs(out.L - 100.0) < 0.05);
    // Only the transform and the Lab profile are released here; the sRGB handle stays with the
    // profile object.
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
}

// Little CMS reads a profile's tags when they are first asked for, long after it was opened:
// they must come from the bytes parsed then, whatever became of the caller's array or the file
// since, and from several threads at once. The tables of a CMYK profile, read only when a
// transform is built, must give what a profile Little CMS opened from its own copy gives.
void TestProfileLcms::tagsAreReadFromTheBytesParsed_data()
{
    // The profile is opened once per row, and the row chooses what happens before its tags are
    // read: the array is overwritten with 0xff or emptied, the file is replaced by an RGB profile,
    // or four threads read at once.
    QTest::addColumn<QString>("after");
    QTest::newRow("the caller writes over its array") << "overwritten";
    QTest::newRow("the caller drops its array") << "dropped";
    QTest::newRow("the file is replaced") << "file replaced";
    QTest::newRow("four threads read at once") << "threads";
}

void TestProfileLcms::tagsAreReadFromTheBytesParsed()
{
    QFETCH(QString, after);
    const QByteArray original = fixtures::cmyk(4.3, "tables", 9);
    // given is the array handed to the constructor, so the test can spoil it while original stays
    // intact as the reference.
    QByteArray given = original;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cmyk.icc"));
    std::unique_ptr<Qv_ColorProfile_LCMS> profile;
    if (after == "file replaced") {
        QVERIFY(fixtures::writeFile(path, original));
        profile.reset(new Qv_ColorProfile_LCMS(path));
        QVERIFY(fixtures::writeFile(path, fixtures::rgb(2.1, "other")));
    } else {
        profile.reset(new Qv_ColorProfile_LCMS(given));
    }
    // lcmsProfile() is asked for before the spoiling, so the engine handle already exists while
    // the bytes it came from are changed.
    QVERIFY(profile->lcmsProfile());
    if (after == "overwritten")
        given.fill('\xff');
    else if (after == "dropped")
        given = QByteArray();

    cmsHPROFILE reference = cmsOpenProfileFromMem(original.constData(), cmsUInt32Number(original.size()));
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    auto convert = [&](cmsHPROFILE from) {
        std::vector<double> out;
        // Both transforms use the same flags, with no cache and no optimisation, so their outputs
        // can be compared for exact equality.
        cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
        if (!t)
            return out;
        // k takes 0, 25, 50, 75 and 100, and c takes 0, 50 and 100, giving fifteen inks with L, a
        // and b each, 45 values in all. For c = 50 and k = 25, for example, the ink is 50, 50,
        // 12.5, 25.
        for (int k = 0; k <= 100; k += 25)
            for (int c = 0; c <= 100; c += 50) {
                const double ink[4] = {double(c), 100.0 - c, double(k) / 2, double(k)};
                cmsCIELab v{};
                cmsDoTransform(t, ink, &v, 1);
                out.insert(out.end(), {v.L, v.a, v.b});
            }
        cmsDeleteTransform(t);
        return out;
    };
    const std::vector<double> expected = convert(reference);
    QVERIFY(!expected.empty());
    if (after == "threads") {
        // got is sized before any thread starts, so each thread's reference to its own element
        // stays valid. All four threads share the one engine handle.
        std::vector<std::vector<double>> got(4);
        std::vector<std::thread> readers;
        for (auto& g : got)
            readers.emplace_back([&] { g = convert(profile->lcmsProfile()); });
        for (auto& r : readers)
            r.join();
        for (const auto& g : got)
            QVERIFY(g == expected);
    } else {
        QVERIFY(convert(profile->lcmsProfile()) == expected);
    }
    // The description and colour space must still read as the CMYK bytes after the spoiling.
    QCOMPARE(profile->description(), QStringLiteral("tables"));
    QCOMPARE(profile->dataColorSpace(), IF::csCMYK);
    cmsCloseProfile(lab);
    cmsCloseProfile(reference);
}

void TestProfileLcms::brokenProfilesAreRefused_data()
{
    // One row per damaged profile from the fixtures, named as the fixture names it.
    QTest::addColumn<QByteArray>("bytes");
    for (const auto& b : fixtures::brokenProfiles())
        QTest::newRow(b.name) << b.bytes;
}

void TestProfileLcms::brokenProfilesAreRefused()
{
    QFETCH(QByteArray, bytes);
    // Each damaged profile is refused both from memory and from a file, and openFailure must give
    // the same non-empty reason for both.
    QVERIFY(!Profile(IF::createProfile(bytes)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.icc"));
    QVERIFY(fixtures::writeFile(path, bytes));
    QVERIFY(!Profile(IF::createProfile(path)));
    // Each refusal has a reason to show.
    QVERIFY(!IF::openFailure(bytes).isEmpty());
    QCOMPARE(IF::openFailure(path), IF::openFailure(bytes));
}

namespace {

// Encodes v in big-endian byte order, the order ICC tags use.
QByteArray be32Bytes(std::uint32_t v)
{
    QByteArray b;
    bigendian::be32(b, v);
    return b;
}

// An 'mluc' tag with one record (one UTF-16 'A' after the record, where a sound offset points).
QByteArray mluc(std::uint32_t count, std::uint32_t recordSize, std::uint32_t length, std::uint32_t offset)
{
    // With one 12-byte record after the 16-byte tag header, 28 is the offset just past the record,
    // where the two-byte UTF-16 'A' sits. The parameters let rows overstate each field.
    return fixtures::mlucTag(count, recordSize, length, offset, QByteArray("\0A", 2));
}

} // namespace

void TestProfileLcms::textTagsClaimingMoreThanTheyHold_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<bool>("readable");
    // Only this first mluc row is sound; each other mluc row inflates one field. For 0x10000001
    // records of 0x10 bytes the product is 0x100000010, which in 32-bit arithmetic would wrap to
    // 0x10.
    QTest::newRow("mluc sound") << mluc(1, 12, 2, 28) << true;
    QTest::newRow("mluc count times record size past 64 bits") << mluc(0xFFFFFFFFu, 0xFFFFFFFFu, 2, 28) << false;
    QTest::newRow("mluc count times record size past 32 bits") << mluc(0x10000001u, 0x10u, 2, 28) << false;
    QTest::newRow("mluc more records than bytes") << mluc(0xFFFFFFFFu, 12, 2, 28) << false;
    QTest::newRow("mluc record size past the tag") << mluc(1, 0xFFFFFFFFu, 2, 28) << false;
    QTest::newRow("mluc text past the tag") << mluc(1, 12, 0xFFFFFFFFu, 28) << false;
    QTest::newRow("mluc text offset past the tag") << mluc(1, 12, 2, 0xFFFFFFFFu) << false;
    // A 'desc' body is the type, four reserved bytes, then an ASCII count. Here the count is 2,
    // covering 'A' and its zero; the next row claims 0xFFFFFFFF bytes but holds one.
    QTest::newRow("desc sound") << QByteArray("desc\0\0\0\0", 8) + be32Bytes(2) + QByteArray("A\0", 2) << true;
    QTest::newRow("desc count past the tag") << QByteArray("desc\0\0\0\0", 8) + be32Bytes(0xFFFFFFFFu) + "A" << false;
}

void TestProfileLcms::textTagsClaimingMoreThanTheyHold()
{
    QFETCH(QByteArray, tag);
    QFETCH(bool, readable);
    QString text = QStringLiteral("unchanged");
    // The tag's type picks the parser, and an mluc tag is read for its en-US record. A failed read
    // must leave the text as "unchanged".
    const bool read = IccTagParse::typeOf(tag) == fourcc("mluc") ? IccTagParse::localizedText(tag, "en", "US", &text)
                                                                  : IccTagParse::textDescription(tag, &text);
    QCOMPARE(read, readable);
    QCOMPARE(text, readable ? QStringLiteral("A") : QStringLiteral("unchanged"));
}

void TestProfileLcms::descriptionClaimingEndlessRecords()
{
    // 172 bytes: a display profile whose only tag, its description, claims 0xFFFFFFFF records
    // of 0xFFFFFFFF bytes each. Every list of profiles asks for the description.
    const QString path = QStringLiteral(TARVIK_TEST_DATA "/profiles/mluc-record-overflow.icc");
    const QByteArray bytes = fixtures::readFile(path);
    QCOMPARE(bytes.size(), 172);
    const Profile fromBytes(IF::createProfile(bytes));
    const Profile fromFile(IF::createProfile(path));
    // The test passes whether the factory refuses the file or opens it, as long as any opened
    // profile reports no description and a failing text read.
    for (IF* p : {fromBytes.get(), fromFile.get()}) {
        if (!p)
            continue; // refusing the file is as good as opening it without the description
        QString text = QStringLiteral("unchanged");
        QVERIFY(!p->getTextTag(IF::tagDescription, text));
        QCOMPARE(p->description(), QString());
    }
}

void TestProfileLcms::systemProfilesOpenOrAreRefused()
{
    // Walks every .icc and .icm file below the system colour directory, subdirectories included.
    // Profiles the factory refuses are skipped; the rest must have a data colour space unless they
    // are named colour profiles.
    int opened = 0;
    QDirIterator it(QStringLiteral("/usr/share/color/icc"), {QStringLiteral("*.icc"), QStringLiteral("*.icm")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        Profile p(IF::createProfile(path));
        if (!p)
            continue;
        ++opened;
        QVERIFY2(p->dataColorSpace() != IF::csNone || p->profileClass() == IF::pcNamedColor, qPrintable(path));
        // These two calls are made only to run them on real profiles, and a copy of each opened
        // profile must succeed.
        p->description();
        p->privateData();
        Profile copy(IF::createProfile(*p));
        QVERIFY2(copy, qPrintable(path));
    }
    // When nothing opened, the test is skipped rather than passed, so a machine without system
    // profiles does not count as coverage.
    if (opened == 0)
        QSKIP("no ICC profiles installed under /usr/share/color/icc");
}

void TestProfileLcms::tagEditingNeedsAFile()
{
    // A profile made from bytes has no file to edit, so both raw tag calls fail and set err to -1.
    Profile p(IF::createProfile(fixtures::rgb(2.1, "bytes")));
    std::uint32_t size = 0;
    int err = 0;
    // A null buffer together with a size pointer asks only for the tag's size, as the file-backed
    // read below shows.
    QVERIFY(!p->getProfileTag(fourcc("desc"), &size, nullptr, &err));
    QCOMPARE(err, -1);
    QByteArray tag = fixtures::textTag("x");
    size = std::uint32_t(tag.size());
    err = 0;
    QVERIFY(!p->setProfileTag(fourcc("targ"), &size, tag.data(), &err));
    QCOMPARE(err, -1);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("edit.icc"));
    QVERIFY(fixtures::writeFile(path, fixtures::rgb(2.1, "file")));
    Profile f(IF::createProfile(path));
    // With a file behind the profile the write succeeds with err 0, and reading back gives the
    // tag's full length.
    QVERIFY(f->setProfileTag(fourcc("targ"), &size, tag.data(), &err));
    QCOMPARE(err, 0);
    QVERIFY(f->getProfileTag(fourcc("targ"), &size, nullptr, &err));
    QCOMPARE(size, std::uint32_t(tag.size()));
    // The object is not changed by editing its file; a new one sees the tag.
    QString text;
    QVERIFY(!f->getTextTag(IF::tagCharTarget, text));
    QVERIFY(Profile(IF::createProfile(path))->getTextTag(IF::tagCharTarget, text));
    QCOMPARE(text, QStringLiteral("x"));
}

void TestProfileLcms::engineErrorsGoToDebugOutput()
{
    QByteArray bytes = fixtures::rgb(2.1, "bad magic");
    bytes.replace(36, 4, "xxxx"); // a well-formed table, but not an ICC profile
    // QTest fails the test if no debug message matching this pattern arrives, so the engine's
    // error must reach qDebug with its error number.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Little CMS error \\d+: ")));
    QVERIFY(!Profile(IF::createProfile(bytes)));
}

// A refused profile says why: what the program's own check found, or Little CMS's own words,
// kept from the opening of that profile alone; a profile that opens has no reason.
void TestProfileLcms::refusedProfilesSayWhy_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // A good profile has no reason. The signature row expects Little CMS's own words, while the
    // cut row expects the program's own damage wording.
    const QByteArray good = fixtures::rgb(2.1, "good");
    QTest::newRow("a profile that opens") << good << QString();
    QByteArray magic = good;
    magic.replace(36, 4, "xxxx");
    QTest::newRow("not an ICC profile")
        << magic << QStringLiteral("Little CMS cannot read the profile: not an ICC profile, invalid signature");
    QByteArray version = good;
    // Byte 8 is the major version byte of the ICC header, and the value written there is what the
    // expected message reports.
    version[8] = char(9);
    QTest::newRow("a version from the future")
        << version << QStringLiteral("Little CMS cannot read the profile: Unsupported profile version '0x9100000'");
    // 140 bytes keep the 128-byte header and the 4-byte tag count, but end partway through the
    // first 12-byte tag entry.
    QTest::newRow("cut in its tag table")
        << good.left(140) << QStringLiteral("the profile is damaged: its header or tag table does not fit its size");
}

void TestProfileLcms::refusedProfilesSayWhy()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QCOMPARE(IF::openFailure(bytes), reason);
    // Opening must fail exactly when a reason is expected.
    QCOMPARE(!Profile(IF::createProfile(bytes)), !reason.isEmpty());
    QTemporaryDir dir;
    // A missing file gets its own reason, whatever the row.
    QCOMPARE(IF::openFailure(dir.filePath(QStringLiteral("missing.icc"))),
             QStringLiteral("the profile file cannot be read: no such file"));
}

// Creates a QCoreApplication with no GUI and runs the test slots. The .moc include supplies the
// meta-object code for a QObject class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestProfileLcms)
#include "tst_profile_lcms.moc"
