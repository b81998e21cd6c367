/*
 * Checks colour worlds (one engine transform between two profiles) and colour matches (which add
 * compensated intent 4, camera profiles and XYZ options) against Little CMS's own transforms, the
 * transicc tool and printed measurements. Helpers at the top build profiles, fill images and parse
 * logged tables. Each slot builds a world or a match, pushes colour arrays or images through the
 * floating-point and precalculated image paths, and compares entries, Lab distances or bytes. The
 * slots share a temporary directory, which initTestCase must validate first, and the global
 * captured list, which fills only while capture is installed as the Qt message handler. Slots that
 * need the optional CMYK LUT profile or transicc skip when these are missing.
 */
#include "MatchFixtures.h"
#include "tests/colour/profiles/dcp/DcpFixtures.h"
#include "tests/support/WorkDeadline.h"

#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/records/CollectData.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "colour/profiles/image/Qv_ColorImage.h"
#include "colour/profiles/lcms/Qv_ColorWorld_LCMS.h"
#include "colour/profiles/match/Qv_ColorMatch.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <thread>

using namespace matchfixtures;
using C = Qv_ColorimetryIF;
using Space = Qv_ColorProfileIF::eColorSpace;
using Intent = Qv_ColorWorldIF::eRenderingIntent;
using Img = std::unique_ptr<Qv_ColorImageIF>;
using World = std::unique_ptr<Qv_ColorWorldIF>;
using Match = std::unique_ptr<Qv_ColorMatchIF>;

namespace {

// Colour-space codes built from four-character tags, the form the profile and image interfaces
// compare against; kNone is four spaces and marks images with no colour space.
constexpr Space kRGB = static_cast<Space>(fourcc("RGB "));
constexpr Space kCMYK = static_cast<Space>(fourcc("CMYK"));
constexpr Space kLab = static_cast<Space>(fourcc("Lab "));
constexpr Space kXYZ = static_cast<Space>(fourcc("XYZ "));
constexpr Space kNone = static_cast<Space>(fourcc("    "));
// Passing kAuto as a black Y to createColorMatch leaves that black to the match's own estimate;
// cameraProfileInput compares this with a given black of 0.
constexpr double kAuto = Qv_ColorMatchIF::c_blackPointComp_auto;

// Each factory returns a new Profile owning a fresh profile object, so worlds and matches can use
// it while the test keeps its own; a false Profile is treated as unavailable.
Profile srgb()
{
    return Profile(Qv_ColorProfileIF::createSRGBProfile());
}
Profile adobe()
{
    return Profile(Qv_ColorProfileIF::createAdobeRGBProfile());
}
Profile labProfile()
{
    return Profile(Qv_ColorProfileIF::createLabProfile());
}
Profile xyzProfile()
{
    return Profile(Qv_ColorProfileIF::createXYZProfile());
}
Profile cmykLut()
{
    return Profile(Qv_ColorProfileIF::createProfile(cmykLutPath()));
}

// Reaches the concrete match behind the interface for its test hooks and black-point helpers; the
// static_cast does no check and assumes the match is a Qv_ColorMatch.
const Qv_ColorMatch& impl(const Match& m)
{
    return static_cast<const Qv_ColorMatch&>(*m);
}

// Reads one channel of one pixel, letting the image say whether its entries are bytes or 16-bit
// words, so the same test code serves 8- and 16-bit images.
unsigned entry(const Qv_ColorImageIF& img, int r, int c, int k)
{
    return Qv_ColorImage::readEntry(img.data(r, c, k), img.isWordEntry());
}

// Writes one channel of one pixel with the same byte-or-word choice as entry, so values round-trip
// at the image's depth.
void setEntry(Qv_ColorImageIF& img, int r, int c, int k, unsigned v)
{
    Qv_ColorImage::writeEntry(img.data(r, c, k), img.isWordEntry(), v);
}

// CIEDE2000 with the optional weighting arguments left null; the Lab tolerances in these tests are
// in this unit.
double de2000(const C::LabColor& a, const C::LabColor& b)
{
    return C::deltaE(a, b, C::dE_CIEDE2000, nullptr, nullptr, nullptr);
}

// A 16-bit RGB image whose pixels walk through the cube (and its corners and greys).
Img rgbRamp(int width, int height, int bits = 16)
{
    // Three interleaved channels, no extra slots, normal channel order.
    Img img(Qv_ColorImageIF::createColorImage(width, height, kRGB, bits, 3, 0, false));
    // Full scale is 255 for 8-bit images and 65535 for anything deeper.
    const unsigned full = bits > 8 ? 65535u : 255u;
    unsigned seed = 12345;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            for (int k = 0; k < 3; ++k) {
                // A linear congruential step from a fixed seed, so each call with the same size
                // yields the same pixels and results can be compared byte for byte between runs
                // and paths.
                seed = seed * 1103515245u + 12345u;
                // The low 8 bits are dropped before folding into 0..full; for 16 bits the value
                // lies in 0..65535.
                unsigned v = (seed >> 8) % (full + 1);
                // Every seventh pixel index is forced neutral, alternating: index 0 black, 7
                // white, 14 black, 21 white, with all three channels equal. matchedImages relies
                // on pixel 0 being black.
                if ((r * width + c) % 7 == 0)
                    v = ((r * width + c) / 7 % 2) ? full : 0;
                setEntry(*img, r, c, k, v);
            }
    return img;
}

// A profile written to a file, for transicc.
QString writeProfile(const QTemporaryDir& dir, const Qv_ColorProfileIF& p, const QString& name)
{
    // The profile is written into the temporary directory under the given name, so later rows with
    // the same name overwrite it.
    const QString path = dir.filePath(name);
    QFile f(path);
    // An empty path signals that the file could not be opened or the write was short, so no
    // truncated profile is handed on.
    if (!f.open(QIODevice::WriteOnly) || f.write(p.buffer()) != p.buffer().size())
        return {};
    return path;
}

// Lab of CMYK values (0..1) through the float path of a relative-colorimetric world.
QVector<C::LabColor> cmykToLab(const Qv_ColorProfileIF& cmyk, const QVector<C::cmykColor>& values)
{
    // Relative colorimetric into the generic Lab profile: the Lab is relative to the CMYK
    // profile's media white. This is how ink sets are compared by the colour they print.
    Profile lab = labProfile();
    World w(Qv_ColorWorldIF::createMatchWorld(&cmyk, lab.get(), Qv_ColorWorldIF::relativeColorimetric));
    QVector<C::LabColor> out(values.size());
    // Returns an empty vector when the world cannot be built or the conversion fails; callers
    // check for emptiness before indexing.
    if (!w || !w->matchColors(values.constData(), out.data(), values.size()))
        return {};
    return out;
}

// Turns a 16-bit CMYK image into 0..1 values in row-major order, so index r×width+c matches the
// pixel; entry 65535 becomes 1.0.
QVector<C::cmykColor> cmykOf(const Qv_ColorImageIF& img)
{
    QVector<C::cmykColor> v;
    for (int r = 0; r < img.height(); ++r)
        for (int c = 0; c < img.width(); ++c)
            v.push_back({entry(img, r, c, 0) / 65535.0, entry(img, r, c, 1) / 65535.0, entry(img, r, c, 2) / 65535.0,
                         entry(img, r, c, 3) / 65535.0});
    return v;
}

// The default CMYK profile the program ships, and the measurements it was made from.
Profile shippedCmyk()
{
    // The path is relative to the test data directory, so the file is read from the source tree's
    // resources, not from an installed copy.
    return Profile(Qv_ColorProfileIF::createProfile(
        QStringLiteral(TARVIK_TEST_DATA "/../../resources/profiles/ISOcoated_v2_qvr.ICC")));
}
// Absolute path of the measurement file for the shipped profile; the slots that read it expect it
// to be installed there.
const char* const kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

// Lab of a FOGRA39 measurement relative to its paper (84.48, 87.62, 74.57), as a relative
// colorimetric conversion gives it.
C::LabColor relativeToPaper(const C::XYZColor& measured)
{
    // Each component is divided by the paper's and rescaled to D50, so the paper itself maps to
    // D50 and to Lab (100, 0, 0). A patch with half the paper's Y gets relative Y 0.5 and L* about
    // 76.1.
    const C::XYZColor paper{84.48, 87.62, 74.57};
    const C::xyzColor xyz{measured.X / paper.X * 0.96422, measured.Y / paper.Y,
                          measured.Z / paper.Z * 0.82521};
    return xyz.toLab(C::xyzColor{0.96422, 1.0, 0.82521});
}

// The numbers of the table rows ("%2d:" first) that follow a title line.
QVector<QVector<double>> tableRows(const QStringList& lines, const QString& title)
{
    // Collects the numeric rows of one logged table, for the self-check slots that read captured.
    QVector<QVector<double>> rows;
    // indexOf needs a whole line equal to the title. When the title is missing the result is
    // empty, and the callers' row-count checks then fail.
    const int at = lines.indexOf(title);
    if (at < 0)
        return rows;
    // A table ends at the next line that starts with three asterisks, the form of every section
    // title in the captured log.
    for (int i = at + 1; i < lines.size() && !lines[i].startsWith("***"); ++i) {
        const QString text = lines[i].simplified();
        // Only numbered rows such as "3: 12.5 -4 7" count; headers and blank lines are skipped.
        // simplified() removes leading spaces first, so the anchor at the start matches.
        if (!QRegularExpression(QStringLiteral("^\\d+:")).match(text).hasMatch())
            continue;
        QVector<double> numbers;
        // Everything after the first colon, split on spaces, becomes the row: "3: 12.5 -4 7" gives
        // {12.5, -4, 7}. A field that is not a number becomes 0.
        for (const QString& field : text.mid(text.indexOf(':') + 1).split(' ', Qt::SkipEmptyParts))
            numbers << field.toDouble();
        rows << numbers;
    }
    return rows;
}

// Filled by capture while a slot has it installed as the Qt message handler; each such slot clears
// it first, so indexes found in it belong to that slot's run.
QStringList captured;
// Message handler that ignores type and context and keeps only the text, one entry per message.
void capture(QtMsgType, const QMessageLogContext&, const QString& text)
{
    captured << text;
}

} // namespace

// QtTest object whose private slots run in declaration order. Each slot ending in _data fills the
// rows that its namesake reads with QFETCH.
class TestColourMatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void worldFactory();
    void worldIntents_data();
    void worldIntents();
    void noAutomaticBlackPointCompensation();
    void worldArraysAgreeWithTransicc_data();
    void worldArraysAgreeWithTransicc();
    void worldEncodings();
    void labConnectionIsExact_data();
    void labConnectionIsExact();
    void onlyLabIdentitiesConnectExactly_data();
    void onlyLabIdentitiesConnectExactly();
    void worldImageChannels_data();
    void worldImageChannels();
    void worldImageLayouts_data();
    void worldImageLayouts();
    void precalculatedAgreesWithFloat_data();
    void precalculatedAgreesWithFloat();
    void encodingsAgreeBetweenPaths_data();
    void encodingsAgreeBetweenPaths();
    void absoluteIntentTakesTheMediaWhite_data();
    void absoluteIntentTakesTheMediaWhite();
    void absolutePaperOnTheMonitor();

    void matchFactoriesAndSetters();
    void matchColourSpaceChecks();
    void matchXYZOptions();
    void blackPointValues();
    void blackPointCompensationArithmetic();
    void blackPointMapsBlackToBlack();
    void compensatedImagesAgreeWithArrays_data();
    void compensatedImagesAgreeWithArrays();
    void cielabEncodingEndToEnd();
    void cameraProfileInput();
    void qimageConversion();
    void oneMatchPerThread();

    void matchedImages();
    void selfChecks();
    void selfCheckTablesOnShippedProfiles();
    void shippedCmykProfileFitsItsMeasurements();
    void shippedCmykProfileMapsGamutPerceptually_data();
    void shippedCmykProfileMapsGamutPerceptually();

private:
    // Temporary directory for profile files written for transicc and the path factories; it is
    // removed when the test object is destroyed.
    QTemporaryDir m_dir;
};

// Runs before every other slot and fails the run early if the temporary directory or any of the
// four built-in profiles cannot be created, since nearly all slots need them.
void TestColourMatch::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(srgb() && adobe() && labProfile() && xyzProfile());
}

void TestColourMatch::worldFactory()
{
    Profile s = srgb(), l = labProfile();
    // Intent 4 (relative colorimetric with compensation) is refused by the world factory, so
    // compensation exists only in matches. A null input or output profile is refused as well.
    QVERIFY(!World(Qv_ColorWorldIF::createMatchWorld(s.get(), l.get(), Qv_ColorWorldIF::relativeColorimetricBPC)));
    QVERIFY(!World(Qv_ColorWorldIF::createMatchWorld(nullptr, l.get(), Qv_ColorWorldIF::relativeColorimetric)));
    QVERIFY(!World(Qv_ColorWorldIF::createMatchWorld(s.get(), nullptr, Qv_ColorWorldIF::relativeColorimetric)));
    QVERIFY(World(Qv_ColorWorldIF::createMatchWorld(s.get(), l.get(), Qv_ColorWorldIF::relativeColorimetric)));
    // This build offers no choice of colour engine: enumeration and selection fail, the lists stay
    // empty, no engine is selected and there is no shared mutex.
    QStringList names, ids;
    QVERIFY(!Qv_ColorWorldIF::enumCMMs(&names, &ids));
    QVERIFY(names.isEmpty() && ids.isEmpty());
    QVERIFY(!Qv_ColorWorldIF::selectCMM(Qv_ColorWorldIF::cAdobeCMM));
    QVERIFY(Qv_ColorWorldIF::selectedCMM().isEmpty());
    QVERIFY(!Qv_ColorWorldIF::mutex());
}

void TestColourMatch::worldIntents_data()
{
    QTest::addColumn<int>("intent");
    // sameAs is the intent the row must behave like; the out-of-range values 7 and -1 must act as
    // perceptual (0).
    QTest::addColumn<int>("sameAs");
    QTest::newRow("7 is perceptual") << 7 << 0;
    QTest::newRow("-1 is perceptual") << -1 << 0;
    QTest::newRow("saturation") << 2 << 2;
}

void TestColourMatch::worldIntents()
{
    QFETCH(int, intent);
    QFETCH(int, sameAs);
    Profile cmyk = cmykLut();
    if (!cmyk)
        QSKIP("no CMYK LUT profile");
    Profile s = srgb();
    World a(Qv_ColorWorldIF::createMatchWorld(s.get(), cmyk.get(), Intent(intent)));
    World b(Qv_ColorWorldIF::createMatchWorld(s.get(), cmyk.get(), Intent(sameAs)));
    QVERIFY(a && b);
    Img src = rgbRamp(8, 2);
    Img x(Qv_ColorImageIF::createColorImage(8, 2, kCMYK, 16, 4, 0, false));
    Img y(Qv_ColorImageIF::createColorImage(8, 2, kCMYK, 16, 4, 0, false));
    QVERIFY(a->matchImage(*src, *x) && b->matchImage(*src, *y));
    // 8 pixels × 2 rows × 4 channels × 2 bytes = 128 bytes, so the whole 16-bit CMYK results must
    // be identical.
    QVERIFY(std::memcmp(x->data(0), y->data(0), 8 * 2 * 8) == 0);
    C::XYZColor wrongKind{};
    const C::rgbColor rgb{0.5, 0.5, 0.5};
    QVERIFY(!a->matchColors(&rgb, &wrongKind, 1)); // the world's output is CMYK, not XYZ
    // The conversion to Little CMS's intent code follows the same fallback, so an out-of-range
    // intent reaches the engine as perceptual.
    QCOMPARE(Qv_ColorWorld_LCMS::convertRenderingIntent(Intent(intent)), cmsUInt32Number(sameAs));
}

void TestColourMatch::noAutomaticBlackPointCompensation()
{
    // Little CMS compensates by itself for version 4 profiles at perceptual intent; the worlds
    // do not. The smooth profile has the same tables for every intent, so perceptual equals
    // relative colorimetric.
    Profile s = srgb(), cmyk = smoothCmykProfile();
    World perceptual(Qv_ColorWorldIF::createMatchWorld(s.get(), cmyk.get(), Qv_ColorWorldIF::perceptual));
    World relative(Qv_ColorWorldIF::createMatchWorld(s.get(), cmyk.get(), Qv_ColorWorldIF::relativeColorimetric));
    QVERIFY(perceptual && relative);
    const C::LabColor black{0, 0, 0};
    Profile l = labProfile();
    World fromLab(Qv_ColorWorldIF::createMatchWorld(l.get(), cmyk.get(), Qv_ColorWorldIF::perceptual));
    World fromLabRelative(Qv_ColorWorldIF::createMatchWorld(l.get(), cmyk.get(), Qv_ColorWorldIF::relativeColorimetric));
    C::cmykColor a{}, b{};
    // Lab black goes through both Lab-to-CMYK worlds; if the perceptual one compensated by itself,
    // its black ink would differ from the relative one's.
    QVERIFY(fromLab->matchColors(&black, &a, 1) && fromLabRelative->matchColors(&black, &b, 1));
    QCOMPARE(a.k, b.k);
    QCOMPARE(a.c, b.c);
    Img src = rgbRamp(16, 4);
    Img x(Qv_ColorImageIF::createColorImage(16, 4, kCMYK, 16, 4, 0, false));
    Img y(Qv_ColorImageIF::createColorImage(16, 4, kCMYK, 16, 4, 0, false));
    QVERIFY(perceptual->matchImage(*src, *x) && relative->matchImage(*src, *y));
    // 16 × 4 pixels × 4 channels × 2 bytes: the whole images are compared.
    QVERIFY(std::memcmp(x->data(0), y->data(0), 16 * 4 * 8) == 0);

    // Little CMS on its own moves the black at perceptual intent.
    const QByteArray labBytes = l->buffer(), cmykBytes = cmyk->buffer();
    cmsHPROFILE in = cmsOpenProfileFromMem(labBytes.constData(), cmsUInt32Number(labBytes.size()));
    cmsHPROFILE out = cmsOpenProfileFromMem(cmykBytes.constData(), cmsUInt32Number(cmykBytes.size()));
    // A bare Little CMS transform at perceptual intent with no flags serves as the reference for
    // what the engine does unaided.
    cmsHTRANSFORM bare = cmsCreateTransform(in, TYPE_Lab_DBL, out, TYPE_CMYK_DBL, INTENT_PERCEPTUAL, 0);
    const cmsCIELab labBlack{0, 0, 0};
    double ink[4];
    cmsDoTransform(bare, &labBlack, ink, 1);
    cmsDeleteTransform(bare);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    // Little CMS's double CMYK runs 0..100, hence the division to match the world's 0..1 black
    // ink. A difference above 1e-3 shows that the engine alone moves the black, so the equality
    // above comes from the world.
    QVERIFY(std::fabs(ink[3] / 100 - b.k) > 1e-3);
}

void TestColourMatch::worldArraysAgreeWithTransicc_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("intent");
    QTest::addColumn<double>("tolerance"); // 0..1 units for device values, delta E00 for Lab

    // Matrix-shaper rows allow 1e-4 in 0..1 units; rows through the LUT profile are compared in
    // delta E00 with 0.5.
    QTest::newRow("sRGB to AdobeRGB, matrix") << "srgb" << "adobe" << 1 << 1e-4;
    QTest::newRow("AdobeRGB to Lab, matrix") << "adobe" << "lab" << 1 << 1e-4;
    QTest::newRow("sRGB to XYZ, matrix") << "srgb" << "xyz" << 1 << 1e-4;
    QTest::newRow("CMYK LUT to Lab") << "cmyk" << "lab" << 1 << 0.5;
    QTest::newRow("Lab to CMYK LUT, perceptual") << "lab" << "cmyk" << 0 << 0.5;
    QTest::newRow("sRGB to CMYK LUT, saturation") << "srgb" << "cmyk" << 2 << 0.5;
}

void TestColourMatch::worldArraysAgreeWithTransicc()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, intent);
    QFETCH(double, tolerance);
    // Any name besides the four built-in ones yields the CMYK LUT profile, the only one that may
    // be missing, which is what the skip message below assumes.
    auto make = [](const QString& name) {
        return name == "srgb" ? srgb() : name == "adobe" ? adobe() : name == "lab" ? labProfile()
               : name == "xyz" ? xyzProfile() : cmykLut();
    };
    Profile in = make(from), out = make(to);
    if (!in || !out)
        QSKIP("no CMYK LUT profile");
    // The generic Lab profile connects as Little CMS's own Lab profile, transicc's "*Lab4".
    auto pathOf = [&](const QString& name, const Qv_ColorProfileIF& p) {
        return name == "lab" ? QStringLiteral("*Lab4") : writeProfile(m_dir, p, name + ".icc");
    };
    const QString inPath = pathOf(from, *in);
    const QString outPath = pathOf(to, *out);
    World world(Qv_ColorWorldIF::createMatchWorld(in.get(), out.get(), Intent(intent)));
    QVERIFY(world);

    QVector<QVector<double>> values; // in transicc's units
    // 27 samples. The three coordinates take 0, 0.5 or 1 from i%3, i/3%3 and i/9; i = 5 gives (1,
    // 0.5, 0), which is RGB (255, 127.5, 0).
    const int n = 27;
    for (int i = 0; i < n; ++i) {
        const double a = (i % 3) / 2.0, b = (i / 3 % 3) / 2.0, c = (i / 9) / 2.0;
        // Sources are written in transicc's units: Lab as L 0..100 with a and b from -100 to 100;
        // CMYK as 0..100 with K stepping 0, 25, 50, 75 by i%4; RGB as 0..255.
        if (from == "lab")
            values << QVector<double>{a * 100, b * 200 - 100, c * 200 - 100};
        else if (from == "cmyk")
            values << QVector<double>{a * 100, b * 100, c * 100, (i % 4) * 25.0};
        else
            values << QVector<double>{a * 255, b * 255, c * 255};
    }
    // An empty result means the tool could not run, and the slot is skipped rather than failed.
    const auto expected = transicc(inPath, outPath, intent, values);
    if (expected.isEmpty())
        QSKIP("transicc is not available");
    // The tool must answer every sample, so row i of its output lines up with values[i].
    QCOMPARE(expected.size(), n);

    for (int i = 0; i < n; ++i) {
        const QVector<double>& v = values[i];
        const QVector<double>& e = expected[i];
        if (to == "lab") {
            C::LabColor got{};
            if (from == "cmyk") {
                const C::cmykColor c{v[0] / 100, v[1] / 100, v[2] / 100, v[3] / 100};
                QVERIFY(world->matchColors(&c, &got, 1));
            } else {
                const C::rgbColor c{v[0] / 255, v[1] / 255, v[2] / 255};
                QVERIFY(world->matchColors(&c, &got, 1));
            }
            const C::LabColor want{e[0], e[1], e[2]};
            // Rows with tolerance under 0.01 use the plain Euclidean Lab distance divided by 100,
            // so the figure reads like device units. The looser rows use delta E00.
            const double d = tolerance < 0.01 ? std::sqrt(std::pow(got.L - want.L, 2) + std::pow(got.a - want.a, 2) +
                                                          std::pow(got.b - want.b, 2)) / 100.0
                                              : de2000(got, want);
            QVERIFY2(d <= tolerance, qPrintable(QString("colour %1: %2").arg(i).arg(d)));
        } else if (to == "xyz") {
            const C::rgbColor c{v[0] / 255, v[1] / 255, v[2] / 255};
            C::XYZColor got{};
            QVERIFY(world->matchColors(&c, &got, 1));
            // XYZ comes back in 0..100 and is divided by 100 to compare in the 0..1 units of the
            // tolerance.
            QVERIFY2(std::fabs(got.X - e[0]) / 100 <= tolerance && std::fabs(got.Y - e[1]) / 100 <= tolerance &&
                         std::fabs(got.Z - e[2]) / 100 <= tolerance,
                     qPrintable(QString("colour %1: %2 %3 %4").arg(i).arg(got.X).arg(got.Y).arg(got.Z)));
        } else if (to == "cmyk") {
            // Compare the printed colours, not the inks: different inks may print alike.
            C::cmykColor got{};
            if (from == "lab") {
                const C::LabColor c{v[0], v[1], v[2]};
                QVERIFY(world->matchColors(&c, &got, 1));
            } else {
                // RGB to CMYK goes through a fresh world and a one-pixel 16-bit image. The RGB
                // value is rounded to a 16-bit entry, so 127.5/255 becomes 32768.
                World toCmyk(Qv_ColorWorldIF::createMatchWorld(in.get(), out.get(), Intent(intent)));
                Img src(Qv_ColorImageIF::createColorImage(1, 1, kRGB, 16, 3, 0, false));
                Img dst(Qv_ColorImageIF::createColorImage(1, 1, kCMYK, 16, 4, 0, false));
                for (int k = 0; k < 3; ++k)
                    setEntry(*src, 0, 0, k, unsigned(std::lround(v[k] / 255 * 65535)));
                QVERIFY(toCmyk->matchImage(*src, *dst));
                got = cmykOf(*dst)[0];
            }
            const auto mine = cmykToLab(*out, {got});
            // transicc's inks are 0..100 and are scaled to 0..1. Both ink sets then go through
            // cmykToLab on the destination profile, so the comparison is in delta E00.
            const auto theirs = cmykToLab(*out, {{e[0] / 100, e[1] / 100, e[2] / 100, e[3] / 100}});
            QVERIFY(!mine.isEmpty() && !theirs.isEmpty());
            const double d = de2000(mine[0], theirs[0]);
            QVERIFY2(d <= tolerance, qPrintable(QString("colour %1: %2").arg(i).arg(d)));
        } else {
            // RGB to RGB rows compare each channel in 0..1 after dividing transicc's 0..255 by
            // 255.
            const C::rgbColor c{v[0] / 255, v[1] / 255, v[2] / 255};
            C::rgbColor got{};
            QVERIFY(world->matchColors(&c, &got, 1));
            QVERIFY2(std::fabs(got.r - e[0] / 255) <= tolerance && std::fabs(got.g - e[1] / 255) <= tolerance &&
                         std::fabs(got.b - e[2] / 255) <= tolerance,
                     qPrintable(QString("colour %1").arg(i)));
        }
    }
}

void TestColourMatch::labConnectionIsExact_data()
{
    QTest::addColumn<bool>("wide");
    QTest::newRow("sRGB") << false;
    QTest::newRow("wide-gamut version 4 RGB") << true;
}

void TestColourMatch::labConnectionIsExact()
{
    // RGB to Lab and back through the generic Lab profile, as worlds and as matches, against
    // Little CMS's float transform to and from its own Lab profile: within 1e-4 in Lab units,
    // a* beyond -128 included.
    QFETCH(bool, wide);
    Profile rgb = wide ? fromLcms(wideGamutV4()) : srgb();
    Profile l = labProfile();
    QVERIFY(rgb && l);
    const QByteArray bytes = rgb->buffer();
    QVector<C::rgbColor> colours;
    // 125 colours on a five-level grid: i%5, i/5%5 and i/25 give r, g and b, each in steps of
    // 0.25.
    for (int i = 0; i < 125; ++i)
        colours << C::rgbColor{i % 5 / 4.0, i / 5 % 5 / 4.0, i / 25 / 4.0};
    QVector<C::LabColor> expected;
    QVector<C::rgbColor> expectedBack;
    for (const C::rgbColor& c : colours) {
        // Expected values come from Little CMS float transforms, with no profile bytes given for
        // the Lab side. The backward expectation starts from the expected Lab, so each direction
        // is checked on its own.
        const QVector<double> lab = lcmsColour(bytes, QByteArray(), INTENT_RELATIVE_COLORIMETRIC, {c.r, c.g, c.b});
        const QVector<double> back = lcmsColour(QByteArray(), bytes, INTENT_RELATIVE_COLORIMETRIC, lab);
        QVERIFY(lab.size() == 3 && back.size() == 3);
        expected << C::LabColor{lab[0], lab[1], lab[2]};
        expectedBack << C::rgbColor{back[0], back[1], back[2]};
    }
    // Index 20 = 0 + 4×5 + 0×25 is (0, 1, 0). For the wide-gamut profile its a* must lie below
    // -200, so values beyond 16-bit Lab's -128 are really exercised.
    const C::LabColor green = expected[5 * 4]; // (0, 1, 0)
    if (wide)
        QVERIFY2(green.a < -200.0, qPrintable(QString::number(green.a)));

    World worldTo(
        Qv_ColorWorldIF::createMatchWorld(rgb.get(), l.get(), Qv_ColorWorldIF::relativeColorimetric));
    World worldFrom(
        Qv_ColorWorldIF::createMatchWorld(l.get(), rgb.get(), Qv_ColorWorldIF::relativeColorimetric));
    // Matches at relative intent with both blacks on kAuto; without intent 4 the blacks play no
    // part in these conversions.
    Match matchTo(
        Qv_ColorMatchIF::createColorMatch(*rgb, *l, Qv_ColorWorldIF::relativeColorimetric, kAuto, kAuto));
    Match matchFrom(
        Qv_ColorMatchIF::createColorMatch(*l, *rgb, Qv_ColorWorldIF::relativeColorimetric, kAuto, kAuto));
    QVERIFY(worldTo && worldFrom);
    QVector<C::LabColor> lab(colours.size()), labByMatch(colours.size());
    QVector<C::rgbColor> back(colours.size()), backByMatch(colours.size());
    QVERIFY(worldTo->matchColors(colours.constData(), lab.data(), colours.size()));
    QVERIFY(matchTo->matchColors(colours.constData(), labByMatch.data(), colours.size()));
    // The backward conversions start from the expected Lab, not from the world's result, so an
    // error going forward cannot hide one going back.
    QVERIFY(worldFrom->matchColors(expected.constData(), back.data(), colours.size()));
    QVERIFY(matchFrom->matchColors(expected.constData(), backByMatch.data(), colours.size()));
    for (int i = 0; i < colours.size(); ++i) {
        const C::LabColor& e = expected[i];
        // The world and the match results are held to the same 1e-4 bound in L*, a* and b*.
        for (const C::LabColor& got : {lab[i], labByMatch[i]})
            QVERIFY2(std::fabs(got.L - e.L) <= 1e-4 && std::fabs(got.a - e.a) <= 1e-4 &&
                         std::fabs(got.b - e.b) <= 1e-4,
                     qPrintable(QString("colour %1: %2 %3 %4 for %5 %6 %7")
                                    .arg(i)
                                    .arg(got.L)
                                    .arg(got.a)
                                    .arg(got.b)
                                    .arg(e.L)
                                    .arg(e.a)
                                    .arg(e.b)));
        const C::rgbColor& r = expectedBack[i];
        // Going back, both results must land within 1e-4 of Little CMS's RGB in each channel.
        for (const C::rgbColor& got : {back[i], backByMatch[i]})
            QVERIFY2(std::fabs(got.r - r.r) <= 1e-4 && std::fabs(got.g - r.g) <= 1e-4 &&
                         std::fabs(got.b - r.b) <= 1e-4,
                     qPrintable(QString("colour %1 back: %2 %3 %4").arg(i).arg(got.r).arg(got.g).arg(got.b)));
    }
}

void TestColourMatch::onlyLabIdentitiesConnectExactly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("identity");
    QTest::newRow("generic Lab") << labProfile()->buffer() << true;
    QTest::newRow("Little CMS's version 2 Lab table") << lcmsprofiles::toBytes(cmsCreateLab2Profile(nullptr)) << true;
    // An abstract Lab profile that lightens: its tables must keep working.
    QTest::newRow("lightening abstract profile")
        << lcmsprofiles::toBytes(cmsCreateBCHSWabstractProfile(17, 10, 0, 0, 0, 5000, 5000)) << false;
}

void TestColourMatch::onlyLabIdentitiesConnectExactly()
{
    // Lab to sRGB through the profile: a Lab identity as Little CMS's own Lab profile, beyond
    // the 8- and 16-bit range too; any other Lab profile as Little CMS converts through it.
    QFETCH(QByteArray, bytes);
    QFETCH(bool, identity);
    Profile p(Qv_ColorProfileIF::createProfile(bytes)), s = srgb();
    QVERIFY(p && s);
    World world(Qv_ColorWorldIF::createMatchWorld(p.get(), s.get(), Qv_ColorWorldIF::relativeColorimetric));
    QVERIFY(world);
    // One colour with a* -150 and one with b* 135, both outside the 16-bit Lab range, plus a
    // neutral mid grey.
    const C::LabColor in[3] = {{60, -150, 40}, {50, 0, 0}, {80, 20, 135}};
    C::rgbColor out[3];
    QVERIFY(world->matchColors(in, out, 3));
    C::rgbColor expected[3];
    for (int i = 0; i < 3; ++i) {
        // Identity rows are checked against Little CMS's own Lab side (no bytes given); the
        // abstract profile row converts through its own bytes.
        const QVector<double> e = lcmsColour(identity ? QByteArray() : bytes, s->buffer(),
                                             INTENT_RELATIVE_COLORIMETRIC, {in[i].L, in[i].a, in[i].b});
        QVERIFY(e.size() == 3);
        expected[i] = C::rgbColor{e[0], e[1], e[2]};
    }
    // Each channel must agree within 1e-5 in 0..1 units.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(std::fabs(out[i].r - expected[i].r) < 1e-5 && std::fabs(out[i].g - expected[i].g) < 1e-5 &&
                     std::fabs(out[i].b - expected[i].b) < 1e-5,
                 qPrintable(QString("%1: %2 %3 %4 for %5 %6 %7")
                                .arg(i)
                                .arg(out[i].r)
                                .arg(out[i].g)
                                .arg(out[i].b)
                                .arg(expected[i].r)
                                .arg(expected[i].g)
                                .arg(expected[i].b)));
}

void TestColourMatch::worldEncodings()
{
    // XYZ and Lab records reach the engine in its own encodings and come back through an
    // identity (the built-in XYZ profile's 16-bit tables allow 0.01); 8- and 16-bit images
    // store a result of 0.5 as 128 and 32768.
    Profile x = xyzProfile(), l = labProfile();
    World xyz(Qv_ColorWorldIF::createMatchWorld(x.get(), x.get(), Qv_ColorWorldIF::relativeColorimetric));
    QVERIFY(xyz);
    // The cast fails, and the slot with it, if the factory returns another kind of world; the
    // slots below drive Qv_ColorWorld_LCMS directly.
    auto* lcms = dynamic_cast<Qv_ColorWorld_LCMS*>(xyz.get());
    QVERIFY(lcms);
    // D50 white in the 0..100 scale; only X and Y are checked against the 0.01 bound below.
    const C::XYZColor white{96.422, 100.0, 82.521};
    C::XYZColor back{};
    QVERIFY(lcms->matchColors(&white, &back, 1));
    QVERIFY(std::fabs(back.X - white.X) < 0.01 && std::fabs(back.Y - 100.0) < 0.01);

    World lab(Qv_ColorWorldIF::createMatchWorld(l.get(), l.get(), Qv_ColorWorldIF::relativeColorimetric));
    QVERIFY(lab);
    for (int bits : {8, 16}) {
        // The images have no colour space and pass through the Lab-to-Lab world; 8-bit 128 and
        // 16-bit 32768 must come back unchanged.
        Img src(Qv_ColorImageIF::createColorImage(1, 1, kNone, bits, 3, 0, false));
        Img dst(Qv_ColorImageIF::createColorImage(1, 1, kNone, bits, 3, 0, false));
        const unsigned half = bits == 8 ? 128u : 32768u;
        for (int k = 0; k < 3; ++k)
            setEntry(*src, 0, 0, k, half);
        QVERIFY(lab->matchImage(*src, *dst));
        for (int k = 0; k < 3; ++k)
            QCOMPARE(entry(*dst, 0, 0, k), half);
    }
}

void TestColourMatch::worldImageChannels_data()
{
    QTest::addColumn<int>("srcSpace");
    QTest::addColumn<int>("srcChannels");
    QTest::addColumn<int>("dstSpace");
    QTest::addColumn<int>("dstChannels");
    QTest::addColumn<bool>("ok");

    // Only sources with three channels and destinations with at least three succeed. A
    // four-channel source with no colour space, a two-channel source, a one-channel destination
    // and a grey source are refused.
    QTest::newRow("RGB to Lab") << int(kRGB) << 3 << int(kLab) << 3 << true;
    QTest::newRow("four-channel RGB destination") << int(kRGB) << 3 << int(kRGB) << 4 << true;
    QTest::newRow("space none, three channels") << int(kNone) << 3 << int(kNone) << 3 << true;
    QTest::newRow("space none, four channels") << int(kNone) << 4 << int(kLab) << 3 << false;
    QTest::newRow("two-channel source") << int(kRGB) << 2 << int(kLab) << 3 << false;
    QTest::newRow("one-channel destination") << int(kRGB) << 3 << int(kNone) << 1 << false;
    QTest::newRow("grey source") << int(static_cast<Space>(fourcc("GRAY"))) << 3 << int(kLab) << 3 << false;
}

void TestColourMatch::worldImageChannels()
{
    QFETCH(int, srcSpace);
    QFETCH(int, srcChannels);
    QFETCH(int, dstSpace);
    QFETCH(int, dstChannels);
    QFETCH(bool, ok);

    Profile s = srgb(), l = labProfile();
    // A four-channel destination uses sRGB on both sides, so the colour channels pass as an
    // identity; otherwise the destination is Lab.
    World world(Qv_ColorWorldIF::createMatchWorld(s.get(), dstChannels == 4 ? s.get() : l.get(),
                                                  Qv_ColorWorldIF::relativeColorimetric));
    auto* lcms = dynamic_cast<Qv_ColorWorld_LCMS*>(world.get());
    QVERIFY(lcms);
    // Both image paths run on the same world; setImagePath switches between them before each pass.
    for (auto path : {Qv_ColorWorld_LCMS::ImagePath::floatingPoint, Qv_ColorWorld_LCMS::ImagePath::precalculated}) {
        lcms->setImagePath(path);
        // Exactly sized images: a transform reading or writing more channels than the image
        // offers would run past them (the sanitizer reports it).
        Img src(Qv_ColorImageIF::createColorImage(5, 2, Space(srcSpace), 16, srcChannels, 0, false));
        Img dst(Qv_ColorImageIF::createColorImage(5, 2, Space(dstSpace), 16, dstChannels, 0, false));
        for (int c = 0; c < 5; ++c)
            for (int k = 0; k < srcChannels; ++k) {
                // Row 0 holds 40000 and row 1 holds 1000 in every source channel, with five pixels
                // per row.
                setEntry(*src, 0, c, k, 40000);
                setEntry(*src, 1, c, k, 1000);
            }
        // Destination row 1 is filled with 777 first, so a written entry can be told from an
        // untouched one.
        for (int c = 0; c < 5; ++c)
            for (int k = 0; k < dstChannels; ++k)
                setEntry(*dst, 1, c, k, 777);
        QCOMPARE(lcms->matchImage(*src, *dst), ok);
        if (!ok) {
            // On refusal, the last channel of the last pixel in row 1 still holds 777, so nothing
            // was written.
            QCOMPARE(entry(*dst, 1, 4, dstChannels - 1), 777u);
            continue;
        }
        if (dstChannels == 4) {
            // The fourth destination channel is written as 0, and red at 40000 passes the sRGB
            // identity within 2 entries.
            QCOMPARE(entry(*dst, 1, 3, 3), 0u);
            QVERIFY(qAbs(int(entry(*dst, 0, 2, 0)) - 40000) <= 2);
        }
    }
    // Different sizes: false, destination untouched.
    Img a(Qv_ColorImageIF::createColorImage(2, 2, kRGB, 8, 3, 0, false));
    Img b(Qv_ColorImageIF::createColorImage(3, 2, kLab, 8, 3, 0, false));
    // 18 bytes = 3 × 2 pixels × 3 channels at 8 bits: the whole destination is set to 9, and one
    // entry is checked after the refusal.
    std::memset(b->data(0), 9, 18);
    QVERIFY(!lcms->matchImage(*a, *b));
    QCOMPARE(entry(*b, 1, 2, 2), 9u);
}

void TestColourMatch::worldImageLayouts_data()
{
    QTest::addColumn<int>("srcBits");
    QTest::addColumn<bool>("srcReverse");
    QTest::addColumn<int>("srcExtra");
    QTest::addColumn<int>("dstBits");
    QTest::addColumn<bool>("dstReverse");
    QTest::addColumn<int>("dstExtra");

    // Bit depth, reversed channel order and extra slots vary independently on each side; the
    // reversed row with alpha sets one extra slot on both sides.
    QTest::newRow("16 packed") << 16 << false << 0 << 16 << false << 0;
    QTest::newRow("8 to 16") << 8 << false << 0 << 16 << false << 0;
    QTest::newRow("16 to 8") << 16 << false << 0 << 8 << false << 0;
    QTest::newRow("reversed with alpha") << 8 << true << 1 << 16 << true << 1;
    QTest::newRow("reversed") << 16 << true << 0 << 8 << true << 0;
    QTest::newRow("extra slots") << 16 << false << 2 << 16 << false << 1;
}

void TestColourMatch::worldImageLayouts()
{
    // Every layout gives the same colours by both paths as a plain interleaved image does.
    QFETCH(int, srcBits);
    QFETCH(bool, srcReverse);
    QFETCH(int, srcExtra);
    QFETCH(int, dstBits);
    QFETCH(bool, dstReverse);
    QFETCH(int, dstExtra);
    Profile s = srgb(), a = adobe();
    World world(Qv_ColorWorldIF::createMatchWorld(s.get(), a.get(), Qv_ColorWorldIF::perceptual));
    auto* lcms = dynamic_cast<Qv_ColorWorld_LCMS*>(world.get());
    QVERIFY(lcms);
    // The plain image has the source bit depth, so copying it into the laid-out image changes only
    // the layout, not the values.
    Img plain = rgbRamp(16, 3, srcBits);
    Img src(Qv_ColorImageIF::createColorImage(16, 3, kRGB, srcBits, 3, srcExtra, srcReverse));
    QVERIFY(src->copyFrom(*plain));
    for (auto path : {Qv_ColorWorld_LCMS::ImagePath::floatingPoint, Qv_ColorWorld_LCMS::ImagePath::precalculated}) {
        lcms->setImagePath(path);
        Img reference(Qv_ColorImageIF::createColorImage(16, 3, kRGB, dstBits, 3, 0, false));
        Img dst(Qv_ColorImageIF::createColorImage(16, 3, kRGB, dstBits, 3, dstExtra, dstReverse));
        // The reference is a plain packed image at the destination depth, converted by the same
        // path in the same pass.
        QVERIFY(lcms->matchImage(*plain, *reference));
        QVERIFY(lcms->matchImage(*src, *dst));
        // entry() reads through each image's layout, so the comparison is by channel value, not by
        // raw bytes.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 16; ++c)
                for (int k = 0; k < 3; ++k)
                    QCOMPARE(entry(*dst, r, c, k), entry(*reference, r, c, k));
    }
}

void TestColourMatch::precalculatedAgreesWithFloat_data()
{
    QTest::addColumn<int>("intent");
    QTest::newRow("relative") << 1;
    QTest::newRow("perceptual") << 0;
}

void TestColourMatch::precalculatedAgreesWithFloat()
{
    // On a profile with smooth 16-bit tables the precalculated path keeps within a mean of
    // 0.05 and a maximum of 1.0 delta E00 of the exact one.
    QFETCH(int, intent);
    Profile s = srgb(), cmyk = smoothCmykProfile();
    QVERIFY(cmyk);
    World world(Qv_ColorWorldIF::createMatchWorld(s.get(), cmyk.get(), Intent(intent)));
    auto* lcms = dynamic_cast<Qv_ColorWorld_LCMS*>(world.get());
    QVERIFY(lcms);
    // 64 × 32 = 2048 pixels of the deterministic ramp feed both paths.
    Img src = rgbRamp(64, 32);
    Img exact(Qv_ColorImageIF::createColorImage(64, 32, kCMYK, 16, 4, 0, false));
    Img fast(Qv_ColorImageIF::createColorImage(64, 32, kCMYK, 16, 4, 0, false));
    lcms->setImagePath(Qv_ColorWorld_LCMS::ImagePath::floatingPoint);
    QVERIFY(lcms->matchImage(*src, *exact));
    lcms->setImagePath(Qv_ColorWorld_LCMS::ImagePath::precalculated);
    QVERIFY(lcms->matchImage(*src, *fast));
    // The two ink results are compared as printed colour through cmykToLab, since slightly
    // different inks can print alike.
    const auto a = cmykToLab(*cmyk, cmykOf(*exact));
    const auto b = cmykToLab(*cmyk, cmykOf(*fast));
    QCOMPARE(a.size(), 64 * 32);
    double sum = 0, worst = 0;
    for (int i = 0; i < a.size(); ++i) {
        const double d = de2000(a[i], b[i]);
        sum += d;
        worst = qMax(worst, d);
    }
    // The mean is over all 2048 pixels, and the maximum over the same set.
    const double mean = sum / a.size();
    QVERIFY2(mean <= 0.05 && worst <= 1.0, qPrintable(QString("mean %1, max %2").arg(mean).arg(worst)));

    // On a coarse 8-bit LUT profile the path gives what Little CMS's own precalculated
    // transform gives.
    Profile coarse = cmykLut();
    if (!coarse)
        QSKIP("no CMYK LUT profile");
    World other(Qv_ColorWorldIF::createMatchWorld(s.get(), coarse.get(), Intent(intent)));
    auto* precalc = dynamic_cast<Qv_ColorWorld_LCMS*>(other.get());
    // The coarse profile is driven only through the precalculated path, reusing the fast image as
    // the destination.
    precalc->setImagePath(Qv_ColorWorld_LCMS::ImagePath::precalculated);
    QVERIFY(precalc->matchImage(*src, *fast));
    QFile f(cmykLutPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QByteArray srgbBytes = s->buffer();
    cmsHPROFILE in = cmsOpenProfileFromMem(srgbBytes.constData(), cmsUInt32Number(srgbBytes.size()));
    cmsHPROFILE out = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
    // A bare 16-bit transform with the high-resolution precalculation flag at the same intent; the
    // world's precalculated output must equal it exactly.
    cmsHTRANSFORM bare = cmsCreateTransform(in, TYPE_RGB_16, out, TYPE_CMYK_16, cmsUInt32Number(intent),
                                            cmsFLAGS_HIGHRESPRECALC);
    std::vector<std::uint16_t> expected(64 * 32 * 4);
    // src->data(0) is passed as packed 16-bit RGB, the layout rgbRamp creates, for all 64 × 32
    // pixels.
    cmsDoTransform(bare, src->data(0), expected.data(), 64 * 32);
    cmsDeleteTransform(bare);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    // expected.size() × 2 bytes covers all 64 × 32 × 4 words.
    QVERIFY(std::memcmp(fast->data(0), expected.data(), expected.size() * 2) == 0);
}

void TestColourMatch::encodingsAgreeBetweenPaths_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("tolerance"); // in entries

    QTest::newRow("Lab 16 to RGB") << int(kLab) << int(kRGB) << 16 << 1000; // dark tones near the gamut edge
    QTest::newRow("RGB to Lab 16") << int(kRGB) << int(kLab) << 16 << 40;
    QTest::newRow("Lab 8 to RGB") << int(kLab) << int(kRGB) << 8 << 2;
    QTest::newRow("RGB to Lab 8") << int(kRGB) << int(kLab) << 8 << 1;
    // A tolerance of 0 demands identical entries, because XYZ sources take the exact path on both
    // sides.
    QTest::newRow("XYZ 16 to RGB") << int(kXYZ) << int(kRGB) << 16 << 0;
    QTest::newRow("RGB to XYZ 16") << int(kRGB) << int(kXYZ) << 16 << 40;
}

void TestColourMatch::encodingsAgreeBetweenPaths()
{
    // Large images read and write 16-bit CIELab (version 2 encoding) and XYZ as the exact path
    // does; XYZ images, linear light, take the exact path whatever their size.
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, bits);
    QFETCH(int, tolerance);
    auto profileFor = [](int space) {
        return space == int(kLab) ? labProfile() : space == int(kXYZ) ? xyzProfile() : srgb();
    };
    Profile in = profileFor(from), out = profileFor(to);
    World world(Qv_ColorWorldIF::createMatchWorld(in.get(), out.get(), Qv_ColorWorldIF::relativeColorimetric));
    auto* lcms = dynamic_cast<Qv_ColorWorld_LCMS*>(world.get());
    QVERIFY(lcms);
    const int w = 400, h = 300; // above the precalculation threshold
    Img src(Qv_ColorImageIF::createColorImage(w, h, Space(from), bits, 3, 0, false));
    const double full = bits == 8 ? 255 : 65535;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Colours inside the sRGB gamut, where both paths should agree.
            const double t = (r * w + c) / double(w * h);
            // t runs from 0 to just under 1 across the image. Red climbs from 0.15 to 0.95 while
            // green and blue wobble by 0.04 around the middle.
            double v[3] = {0.15 + 0.8 * t, 0.5 + 0.04 * std::sin(90 * t), 0.5 + 0.04 * std::cos(70 * t)};
            // XYZ sources use a neutral ramp scaled by 0.45, 0.48 and 0.40, keeping the words
            // below half the range.
            if (from == int(kXYZ))
                v[0] = 0.45 * t, v[1] = 0.48 * t, v[2] = 0.40 * t;
            // 16-bit Lab here is the version 2 encoding: L* 100 is 65280 rather than 65535, and
            // a*, b* are an 8-bit value shifted up by 8 bits. The middle 0.5 becomes 127.5 × 256 =
            // 32640.
            if (from == int(kLab) && bits == 16)
                v[0] *= 65280.0 / 65535, v[1] = (v[1] * 255) * 256 / 65535, v[2] = (v[2] * 255) * 256 / 65535;
            for (int k = 0; k < 3; ++k)
                setEntry(*src, r, c, k, unsigned(std::lround(v[k] * full)));
        }
    Img exact(Qv_ColorImageIF::createColorImage(w, h, Space(to), bits, 3, 0, false));
    Img automatic(Qv_ColorImageIF::createColorImage(w, h, Space(to), bits, 3, 0, false));
    lcms->setImagePath(Qv_ColorWorld_LCMS::ImagePath::floatingPoint);
    QVERIFY(lcms->matchImage(*src, *exact));
    lcms->setImagePath(Qv_ColorWorld_LCMS::ImagePath::automatic);
    QVERIFY(lcms->matchImage(*src, *automatic));
    int worst = 0, differing = 0;
    double shift = 0;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            for (int k = 0; k < 3; ++k) {
                // d is the absolute entry difference; the signed difference is summed into shift
                // to detect a systematic bias.
                const int d = qAbs(int(entry(*exact, r, c, k)) - int(entry(*automatic, r, c, k)));
                shift += int(entry(*automatic, r, c, k)) - int(entry(*exact, r, c, k));
                worst = qMax(worst, d);
                differing += d > 0;
            }
    // The mean signed shift over 3 × w × h entries must stay within a quarter of the allowed
    // largest difference, so a bias fails even when each entry passes.
    shift /= 3.0 * w * h;
    QVERIFY2(worst <= tolerance, qPrintable(QString("largest difference %1").arg(worst)));
    QVERIFY2(std::fabs(shift) <= tolerance / 4.0, qPrintable(QString("mean shift %1").arg(shift)));
    // XYZ and 8-bit rows stop here. Only 16-bit Lab and RGB rows must show that the precalculated
    // path ran and matches Little CMS.
    if (from == int(kXYZ) || bits != 16)
        return;
    QVERIFY(differing > 0); // the precalculated path did run

    // It is Little CMS's own precalculated transform on the version 2 encoding: the same
    // entries as a bare transform between the same profiles.
    // Little CMS's own reader of the version 2 encoding is not used (it is off for most
    // words): the bare transform takes the same colours in the version 4 encoding.
    auto format = [](int space, bool input) {
        return space == int(kLab)   ? cmsUInt32Number(input ? TYPE_Lab_16 : TYPE_LabV2_16)
               : space == int(kXYZ) ? cmsUInt32Number(TYPE_XYZ_16)
                                    : cmsUInt32Number(TYPE_RGB_16);
    };
    // A copy of the source words, so the conversion below leaves the image itself unchanged.
    std::vector<std::uint16_t> input(reinterpret_cast<const std::uint16_t*>(src->data(0)),
                                     reinterpret_cast<const std::uint16_t*>(src->data(0)) + std::size_t(w) * h * 3);
    // Version 2 to version 4 words: (v × 257 + 128) >> 8, capped at 65535. 65280 (L* 100) becomes
    // 65535 and 32768 becomes 32896.
    if (from == int(kLab))
        for (std::uint16_t& v : input)
            v = std::uint16_t(std::min(65535u, (unsigned(v) * 257u + 128u) >> 8));
    // Little CMS reads the same profile bytes the world was built from, so both sides use
    // identical tables.
    const QByteArray a = in->buffer(), b = out->buffer();
    cmsHPROFILE pa = cmsOpenProfileFromMem(a.constData(), cmsUInt32Number(a.size()));
    cmsHPROFILE pb = cmsOpenProfileFromMem(b.constData(), cmsUInt32Number(b.size()));
    // Lab is read as version 4 words (converted above) and written as version 2 words, the
    // encoding the world's image output uses.
    cmsHTRANSFORM bare = cmsCreateTransform(pa, format(from, true), pb, format(to, false), INTENT_RELATIVE_COLORIMETRIC,
                                            cmsFLAGS_HIGHRESPRECALC);
    std::vector<std::uint16_t> expected(std::size_t(w) * h * 3);
    cmsDoTransform(bare, input.data(), expected.data(), cmsUInt32Number(w * h));
    cmsDeleteTransform(bare);
    cmsCloseProfile(pa);
    cmsCloseProfile(pb);
    // The automatic path must equal the bare precalculated transform byte for byte.
    QVERIFY(std::memcmp(automatic->data(0), expected.data(), expected.size() * 2) == 0);
}

void TestColourMatch::absoluteIntentTakesTheMediaWhite_data()
{
    // which selects the display profile; d50 says whether Little CMS's absolute intent takes D50
    // as that profile's white.
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("d50");
    // A version 2 display profile stores the display's white, its colorants being adapted from
    // it already; Little CMS takes D50 for it. Version 4 keeps the white it stores.
    QTest::newRow("version 2 display storing D65") << 0 << true;
    QTest::newRow("shipped sRGB (version 2, D65 stored)") << 1 << true;
    QTest::newRow("shipped Adobe RGB (version 2, D65 stored)") << 2 << true;
    QTest::newRow("version 4 display storing D50") << 3 << true;
    QTest::newRow("version 4 display storing D65") << 4 << false;
}

void TestColourMatch::absoluteIntentTakesTheMediaWhite()
{
    QFETCH(int, which);
    QFETCH(bool, d50);
    Profile display = which == 0   ? v2DisplayD65()
                      : which == 1 ? srgb()
                      : which == 2 ? adobe()
                      : which == 3 ? fromLcms(lcmsprofiles::rgbGamma22(4.3))
                                   : displayD65(4.3);
    Profile xyz = xyzProfile();
    QVERIFY(display && xyz);
    C::xyzColor stored{};
    int err = 0;
    QVERIFY(display->getXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, stored, &err));
    // Only the version 4 profile storing D50 (which = 3) has a stored white Z near 0.8249; the
    // others store a D65 white.
    QCOMPARE(std::fabs(stored.z - 0.8249) < 0.002, which == 3);
    // The white Little CMS's own absolute intent takes, and what it makes of the device's white.
    const QByteArray bytes = display->buffer();
    cmsHPROFILE handle = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
    cmsHPROFILE lcmsXyz = cmsCreateXYZProfile();
    QVERIFY(handle && lcmsXyz);
    const cmsCIEXYZ white = lcmsprofiles::absoluteWhite(handle);
    cmsHTRANSFORM toXyz = cmsCreateTransform(handle, TYPE_RGB_DBL, lcmsXyz, TYPE_XYZ_DBL,
                                             INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    QVERIFY(toXyz);
    const double ones[3] = {1, 1, 1};
    cmsCIEXYZ expected;
    cmsDoTransform(toXyz, ones, &expected, 1);
    cmsDeleteTransform(toXyz);
    cmsCloseProfile(lcmsXyz);
    cmsCloseProfile(handle);
    QCOMPARE(std::fabs(white.Z - 0.8249) < 0.002, d50);

    const C::rgbColor deviceWhite{1, 1, 1};
    C::XYZColor got{};
    Match absolute(Qv_ColorMatchIF::createColorMatch(*display, *xyz, Qv_ColorWorldIF::absoluteColorimetric, kAuto,
                                                     kAuto));
    // The last two arguments switch off the adaptation and luminance options, so the result is
    // plain absolute XYZ in 0..100, compared against Little CMS × 100.
    QVERIFY(absolute->matchColors(&deviceWhite, &got, 1, false, false));
    QVERIFY2(std::fabs(got.X - expected.X * 100) < 0.05 && std::fabs(got.Y - expected.Y * 100) < 0.05 &&
                 std::fabs(got.Z - expected.Z * 100) < 0.05,
             qPrintable(QString("%1 %2 %3 against %4 %5 %6")
                            .arg(got.X).arg(got.Y).arg(got.Z)
                            .arg(expected.X * 100).arg(expected.Y * 100).arg(expected.Z * 100)));
    Match relative(Qv_ColorMatchIF::createColorMatch(*display, *xyz, Qv_ColorWorldIF::relativeColorimetric, kAuto,
                                                     kAuto));
    QVERIFY(relative->matchColors(&deviceWhite, &got, 1, false, false));
    // At relative intent device white always lands on D50 (96.42, 100, 82.49), whatever white the
    // profile stores.
    QVERIFY(std::fabs(got.X - 96.42) < 0.05 && std::fabs(got.Z - 82.49) < 0.05);

    // Images take the same path, exact and precalculated (1.0 = 0x8000).
    for (const long long pixels : {1LL, 1LL << 30}) {
        Img src(Qv_ColorImageIF::createColorImage(1, 1, kRGB, 16, 3, 0, false));
        Img dst(Qv_ColorImageIF::createColorImage(1, 1, kXYZ, 16, 3, 0, false));
        for (int k = 0; k < 3; ++k)
            setEntry(*src, 0, 0, k, 65535);
        absolute->setImagePixels(pixels);
        QVERIFY(absolute->matchImage(*src, *dst, nullptr));
        // 16-bit XYZ stores 1.0 as 32768, so a Z of 0.8249 is about 27030; 3 entries of slack are
        // allowed.
        QVERIFY2(qAbs(int(entry(*dst, 0, 0, 2)) - int(std::lround(expected.Z * 32768))) <= 3,
                 qPrintable(QString("%1 pixels: Z %2").arg(pixels).arg(entry(*dst, 0, 0, 2))));
    }
}

void TestColourMatch::absolutePaperOnTheMonitor()
{
    // The precalculated table keeps the paper's tint too: bare paper on a press shows on the
    // monitor as the exact transform shows it, not pinned to the monitor's white.
    Profile press(Qv_ColorProfileIF::createProfile(cmykLutPath())), monitor = srgb();
    QVERIFY(press && press->isValid());
    World world(
        Qv_ColorWorldIF::createMatchWorld(press.get(), monitor.get(), Qv_ColorWorldIF::absoluteColorimetric));
    auto* lcms = dynamic_cast<Qv_ColorWorld_LCMS*>(world.get());
    QVERIFY(lcms);
    Img paper(Qv_ColorImageIF::createColorImage(1, 1, kCMYK, 16, 4, 0, false));
    Img exact(Qv_ColorImageIF::createColorImage(1, 1, kRGB, 16, 3, 0, false));
    Img fast(Qv_ColorImageIF::createColorImage(1, 1, kRGB, 16, 3, 0, false));
    // All four inks at 0 is bare paper.
    for (int k = 0; k < 4; ++k)
        setEntry(*paper, 0, 0, k, 0);
    lcms->setImagePath(Qv_ColorWorld_LCMS::ImagePath::floatingPoint);
    QVERIFY(lcms->matchImage(*paper, *exact));
    lcms->setImagePath(Qv_ColorWorld_LCMS::ImagePath::precalculated);
    QVERIFY(lcms->matchImage(*paper, *fast));
    // Blue below 60000 shows that the paper's tint is kept rather than mapped to full monitor
    // white.
    QVERIFY(entry(*exact, 0, 0, 2) < 60000);
    // The two paths may differ by up to 256 entries, one 8-bit step, per channel.
    for (int k = 0; k < 3; ++k)
        QVERIFY2(qAbs(int(entry(*exact, 0, 0, k)) - int(entry(*fast, 0, 0, k))) <= 256,
                 qPrintable(QString("channel %1: %2 exact, %3 precalculated")
                                .arg(k)
                                .arg(entry(*exact, 0, 0, k))
                                .arg(entry(*fast, 0, 0, k))));
}

void TestColourMatch::matchFactoriesAndSetters()
{
    Profile s = srgb(), l = labProfile();
    const QString missing = m_dir.filePath("missing.icc");
    const C::rgbColor in{0.5, 0.5, 0.5};
    C::LabColor out{};

    // A path that cannot be opened still yields a match, but with no input profile, and it refuses
    // to convert.
    Match broken(Qv_ColorMatchIF::createColorMatch(missing, *l, Qv_ColorWorldIF::relativeColorimetric, 0, 0));
    QVERIFY(broken && !broken->inputProfile() && broken->outputProfile());
    QVERIFY(!broken->matchColors(&in, &out, 1));
    // The empty factory starts at perceptual intent and converts only once both profiles are set.
    Match empty(Qv_ColorMatchIF::createColorMatch());
    QCOMPARE(empty->renderingIntent(), Qv_ColorWorldIF::perceptual);
    QVERIFY(!empty->matchColors(&in, &out, 1));
    empty->setInputProfile(*s);
    QVERIFY(!empty->matchColors(&in, &out, 1));
    empty->setOutputProfile(*l);
    QVERIFY(empty->matchColors(&in, &out, 1));
    // sRGB grey 0.5 is linear Y about 0.214, giving L* about 53.4 with a* near 0.
    QVERIFY(std::fabs(out.L - 53.39) < 0.1 && std::fabs(out.a) < 0.05);

    // Paths: the path factories open files; a setter whose file cannot be opened keeps the
    // match as it was, built state included.
    const QString sPath = writeProfile(m_dir, *s, "s.icc"), lPath = writeProfile(m_dir, *l, "l.icc");
    // A given black Y of -5 is negative, so the source black reads -1 until the first conversion
    // builds the match and estimates it.
    Match byPath(Qv_ColorMatchIF::createColorMatch(sPath, lPath, Qv_ColorWorldIF::relativeColorimetricBPC, -5, 0));
    QCOMPARE(byPath->blackPointComp_srcY(), -1.0);
    QVERIFY(byPath->matchColors(&in, &out, 1));
    QCOMPARE(byPath->blackPointComp_srcY(), 0.0); // sRGB's estimated black
    QCOMPARE(byPath->blackPointComp_dstY(), 0.0); // Lab: 0
    // A path that cannot be opened leaves everything as it was: the built destination black stays
    // 0 and the profile stays set.
    byPath->setOutputProfile(missing);
    QCOMPARE(byPath->blackPointComp_dstY(), 0.0);
    QVERIFY(byPath->outputProfile());
    // A setter that succeeds drops the built state, so the destination black reads -1 until the
    // next build.
    byPath->setOutputProfile(lPath);
    QCOMPARE(byPath->blackPointComp_dstY(), -1.0); // dropped
    Match mixed1(Qv_ColorMatchIF::createColorMatch(sPath, *l, Qv_ColorWorldIF::relativeColorimetric, 0, 0));
    Match mixed2(Qv_ColorMatchIF::createColorMatch(*s, lPath, Qv_ColorWorldIF::relativeColorimetric, 0, 0));
    QVERIFY(mixed1->matchColors(&in, &out, 1) && mixed2->matchColors(&in, &out, 1));

    // The copying factory takes the intent and the black Y values in force.
    Match copy(Qv_ColorMatchIF::createColorMatch(*byPath));
    QCOMPARE(copy->renderingIntent(), Qv_ColorWorldIF::relativeColorimetricBPC);
    // The copy holds its own profile objects, not the source match's.
    QVERIFY(copy->inputProfile() != byPath->inputProfile());
    QVERIFY(copy->matchColors(&in, &out, 1));

    // Setting an XYZ tag the profile lacks fails but still drops the worlds.
    QVERIFY(copy->blackPointComp_srcY() >= 0.0);
    // The Lab profile lacks the luminance tag, so setting it fails, yet the source black still
    // returns to -1.
    QVERIFY(!copy->setOutputXYZTag(Qv_ColorProfileIF::tagLuminance, {1, 1, 1}));
    QCOMPARE(copy->blackPointComp_srcY(), -1.0);
    C::xyzColor w{};
    QVERIFY(copy->getInputXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, w));
    copy->setRenderingIntent(Qv_ColorWorldIF::perceptual);
    QCOMPARE(copy->renderingIntent(), Qv_ColorWorldIF::perceptual);
    // Without setTemperature, the temperature reads 0.
    QCOMPARE(copy->temperature(), 0.0);
}

void TestColourMatch::matchColourSpaceChecks()
{
    Profile s = srgb(), l = labProfile(), x = xyzProfile();
    Match m(Qv_ColorMatchIF::createColorMatch(*s, *l, Qv_ColorWorldIF::relativeColorimetric, 0, 0));
    C::rgbColor rgb{0.2, 0.4, 0.6};
    C::LabColor lab{};
    C::XYZColor xyz{};
    C::cmykColor cmyk{};
    // A count of 0 and a null input are refused before anything is built.
    QVERIFY(!m->matchColors(&rgb, &lab, 0));
    QVERIFY(!m->matchColors(static_cast<const C::rgbColor*>(nullptr), &lab, 1));
    QVERIFY(!m->matchColors(&rgb, &rgb, 1));              // output is Lab
    QVERIFY(!m->matchColors(&rgb, &xyz, 1, false, false)); // output is Lab
    QVERIFY(!m->matchColors(&cmyk, &lab, 1));              // input is RGB
    // Lab input and CMYK output match neither side of an RGB-to-Lab match.
    QVERIFY(!m->matchColors(&lab, &cmyk, 1));
    QVERIFY(m->matchColors(&rgb, &lab, 1));

    // An image whose colour space differs from the input profile's is refused before any build.
    Img wrong(Qv_ColorImageIF::createColorImage(2, 2, kCMYK, 8, 4, 0, false));
    Img dst(Qv_ColorImageIF::createColorImage(2, 2, kLab, 8, 3, 0, false));
    Match fresh(Qv_ColorMatchIF::createColorMatch(*s, *l, Qv_ColorWorldIF::relativeColorimetricBPC, kAuto, kAuto));
    QVERIFY(!fresh->matchImage(*wrong, *dst, nullptr));
    // The refusal comes before the build, so the source black was never estimated and still reads
    // -1.
    QCOMPARE(fresh->blackPointComp_srcY(), -1.0);
}

void TestColourMatch::matchXYZOptions()
{
    // The display profile has a chromatic adaptation from D65; with useChad the XYZ is
    // relative to its own white, so device white gives D65.
    Profile display = v2DisplayD65(), x = xyzProfile();
    Match m(Qv_ColorMatchIF::createColorMatch(*display, *x, Qv_ColorWorldIF::relativeColorimetric, 0, 0));
    const C::rgbColor white{1, 1, 1};
    C::XYZColor plain{}, adapted{}, absolute{};
    // The fourth and fifth arguments are the adaptation and luminance switches; plain relative
    // output gives D50 X 96.42.
    QVERIFY(m->matchColors(&white, &plain, 1, false, false));
    QVERIFY(m->matchColors(&white, &adapted, 1, true, false));
    QVERIFY(std::fabs(plain.X - 96.42) < 0.05);
    // With adaptation, device white comes out as D65, about (95.05, 100, 108.9).
    QVERIFY2(std::fabs(adapted.X - 95.05) < 0.1 && std::fabs(adapted.Z - 108.9) < 0.2,
             qPrintable(QString("%1 %2").arg(adapted.X).arg(adapted.Z)));
    // Without a luminance tag the luminance option changes nothing, so Y matches the plain result
    // exactly.
    QVERIFY(m->matchColors(&white, &absolute, 1, false, true)); // no 'lumi': unchanged
    QCOMPARE(absolute.Y, plain.Y);

    // And back: the adapted white returns to device white.
    Match back(Qv_ColorMatchIF::createColorMatch(*x, *display, Qv_ColorWorldIF::relativeColorimetric, 0, 0));
    C::rgbColor rgb{};
    // Adapted D65 white through the reverse match with adaptation on returns to device white
    // within 1e-3.
    QVERIFY(back->matchColors(&adapted, &rgb, 1, true, false));
    QVERIFY(std::fabs(rgb.r - 1) < 1e-3 && std::fabs(rgb.b - 1) < 1e-3);
}

void TestColourMatch::blackPointValues()
{
    Profile s = srgb(), l = labProfile(), x = xyzProfile(), g = grayProfile(), cmyk = cmykLut();
    const C::rgbColor rgb{0.5, 0.5, 0.5};
    C::LabColor lab{};
    Match toLab(Qv_ColorMatchIF::createColorMatch(*s, *l, Qv_ColorWorldIF::relativeColorimetricBPC, kAuto, kAuto));
    QVERIFY(toLab->matchColors(&rgb, &lab, 1));
    // estimateBlackPoint gives Y on 0..100: 0 for the Lab and XYZ profiles, -1 for the grey
    // profile where it fails, near 0 for sRGB, and between 0.5 and 5 for the CMYK LUT profile.
    QCOMPARE(impl(toLab).estimateBlackPoint(*l), 0.0);
    QCOMPARE(impl(toLab).estimateBlackPoint(*x), 0.0);
    QCOMPARE(impl(toLab).estimateBlackPoint(*g), -1.0);
    QVERIFY(std::fabs(impl(toLab).estimateBlackPoint(*s)) < 0.01);
    if (cmyk) {
        const double y = impl(toLab).estimateBlackPoint(*cmyk);
        QVERIFY2(y > 0.5 && y < 5.0, qPrintable(QString::number(y)));
    }
    // An estimate that fails makes every conversion fail.
    Match gray(Qv_ColorMatchIF::createColorMatch(*g, *l, Qv_ColorWorldIF::relativeColorimetricBPC, kAuto, kAuto));
    Img src(Qv_ColorImageIF::createColorImage(2, 1, static_cast<Space>(fourcc("GRAY")), 8, 1, 0, false));
    Img dst(Qv_ColorImageIF::createColorImage(2, 1, kLab, 8, 3, 0, false));
    // At intent 4 the failed grey estimate refuses the image; the same pair at plain relative
    // intent converts.
    QVERIFY(!gray->matchImage(*src, *dst, nullptr));
    Match grayRelative(Qv_ColorMatchIF::createColorMatch(*g, *l, Qv_ColorWorldIF::relativeColorimetric, kAuto, kAuto));
    QVERIFY(grayRelative->matchImage(*src, *dst, nullptr));
}

void TestColourMatch::blackPointCompensationArithmetic()
{
    Profile s = srgb(), x = xyzProfile();
    const C::rgbColor grey{0.4, 0.4, 0.4};
    // Equal blacks (5 and 5) give a scale of (1 - 5/100)/(1 - 5/100) = 1, so compensation changes
    // nothing and Y equals plain relative intent.
    Match equal(Qv_ColorMatchIF::createColorMatch(*s, *x, Qv_ColorWorldIF::relativeColorimetricBPC, 5, 5));
    Match relative(Qv_ColorMatchIF::createColorMatch(*s, *x, Qv_ColorWorldIF::relativeColorimetric, 0, 0));
    C::XYZColor a{}, b{};
    QVERIFY(equal->matchColors(&grey, &a, 1, false, false));
    QVERIFY(relative->matchColors(&grey, &b, 1, false, false));
    QVERIFY(std::fabs(a.Y - b.Y) < 1e-9); // c = 1

    // Source black 20, destination 0: the scale is (1 - 0/100)/(1 - 20/100) = 1.25.
    Match m(Qv_ColorMatchIF::createColorMatch(*s, *x, Qv_ColorWorldIF::relativeColorimetricBPC, 20, 0));
    QVERIFY(m->matchColors(&grey, &a, 1, false, false));
    QCOMPARE(impl(m).blackPointCompensationScaleFactor(), 1.25);
    // Grey and white of Little CMS's D50, the connection space's: the grey goes to black,
    // the white stays.
    const cmsCIEXYZ* d50 = cmsD50_XYZ();
    // Y = 20 goes to 20 × 1.25 + 100 × (1 - 1.25) = 0, and Y = 100 to 125 - 25 = 100. X and Z
    // follow on D50's chromaticity, so the grey goes fully to 0.
    const C::XYZColor in[2] = {{20.0 * d50->X, 20.0, 20.0 * d50->Z}, {100.0 * d50->X, 100.0, 100.0 * d50->Z}};
    C::XYZColor out[2];
    QVERIFY(impl(m).applyBlackPointCompensation(in, out, 2));
    QVERIFY(std::fabs(out[0].Y) < 1e-9 && std::fabs(out[0].X) < 1e-9 && std::fabs(out[0].Z) < 1e-9);
    QVERIFY(std::fabs(out[1].X - 100.0 * d50->X) < 1e-9 && std::fabs(out[1].Z - 100.0 * d50->Z) < 1e-9);
    // A count of zero is refused.
    QVERIFY(!impl(m).applyBlackPointCompensation(in, out, 0));

    // The image form: 16-bit XYZ, Y = 20 (6554) goes to 0, the white stays.
    Img img(Qv_ColorImageIF::createColorImage(2, 1, kXYZ, 16, 3, 0, false));
    // 16-bit XYZ stores 100 as 32768, so Y 20 is 6554 (6553.6 rounded); the X and Z words are the
    // D50 grey and white on the same scale.
    const unsigned grey20[3] = {6319, 6554, 5406}, white[3] = {31595, 32768, 27030};
    for (int k = 0; k < 3; ++k) {
        setEntry(*img, 0, 0, k, grey20[k]);
        setEntry(*img, 0, 1, k, white[k]);
    }
    QVERIFY(impl(m).applyBlackPointCompensation(*img));
    QVERIFY(entry(*img, 0, 0, 1) <= 1);
    QVERIFY(qAbs(int(entry(*img, 0, 1, 1)) - 32768) <= 1);
    Img rgbImage(Qv_ColorImageIF::createColorImage(2, 1, kRGB, 16, 3, 0, false));
    // An RGB image has no XYZ to compensate and is refused.
    QVERIFY(!impl(m).applyBlackPointCompensation(*rgbImage));
    // For the uncompensated match the call may fail, or succeed with a positive scale; either
    // outcome passes.
    QVERIFY(!impl(relative).applyBlackPointCompensation(*img) || impl(relative).blackPointCompensationScaleFactor() > 0);
}

void TestColourMatch::blackPointMapsBlackToBlack()
{
    // Neutral greys through sRGB to a CMYK profile with compensation and back: the source
    // black lands on the printer's black and each grey on the line towards the white.
    Profile s = srgb(), x = xyzProfile(), cmyk = cmykLut();
    if (!cmyk)
        QSKIP("no CMYK LUT profile");
    Match to(Qv_ColorMatchIF::createColorMatch(*s, *cmyk, Qv_ColorWorldIF::relativeColorimetricBPC, kAuto, kAuto));
    Match back(Qv_ColorMatchIF::createColorMatch(*cmyk, *x, Qv_ColorWorldIF::relativeColorimetric, kAuto, kAuto));
    const int n = 11;
    Img greys(Qv_ColorImageIF::createColorImage(n, 1, kRGB, 16, 3, 0, false));
    // 11 neutral greys: entries 0, 6554, 13107, … up to 65535.
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            setEntry(*greys, 0, i, k, unsigned(std::lround(65535.0 * i / (n - 1))));
    Img ink(Qv_ColorImageIF::createColorImage(n, 1, kCMYK, 16, 4, 0, false));
    Img xyz(Qv_ColorImageIF::createColorImage(n, 1, kXYZ, 16, 3, 0, false));
    QVERIFY(to->matchImage(*greys, *ink, nullptr));
    QVERIFY(back->matchImage(*ink, *xyz, nullptr));
    const double dY = to->blackPointComp_dstY();
    QVERIFY(dY > 0.5);
    QVERIFY(to->blackPointComp_srcY() < 0.01);
    // The scale from the two black Ys, as in blackPointCompensationArithmetic.
    const double c = (1 - dY / 100) / (1 - to->blackPointComp_srcY() / 100);
    double previous = -1;
    for (int i = 0; i < n; ++i) {
        const double v = double(i) / (n - 1);
        // sRGB decoding to linear Y on 0..100. For v = 0.5 it gives about 0.214, so Y 21.4; with a
        // destination black of 2 and source black 0, c = 0.98 and the expected Y is 21.4 × 0.98 +
        // 2 ≈ 22.97.
        const double yIn = 100 * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        const double expected = yIn * c + 100 * (1 - c);
        // 16-bit XYZ has 327.68 entries per unit of Y (32768 for 100).
        const double got = entry(*xyz, 0, i, 1) / 327.68;
        QVERIFY2(std::fabs(got - expected) < 0.6, qPrintable(QString("grey %1: %2, %3").arg(i).arg(got).arg(expected)));
        // Y must rise strictly along the ramp, so compensation keeps the greys in order.
        QVERIFY(got > previous);
        previous = got;
    }
}

void TestColourMatch::compensatedImagesAgreeWithArrays_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("small image, exact path") << 9;
    QTest::newRow("large image, precalculated path") << 400;
}

void TestColourMatch::compensatedImagesAgreeWithArrays()
{
    // The one-transform image form of intent 4 gives what the two worlds with the
    // compensation between them give for colour arrays.
    QFETCH(int, width);
    Profile s = srgb(), l = labProfile(), cmyk = cmykLut();
    if (!cmyk)
        QSKIP("no CMYK LUT profile");
    // The wide row is 400 × 300, above the precalculation threshold; the narrow one is a single
    // row of 9.
    const int height = width > 100 ? 300 : 1;
    Img src = rgbRamp(width, height);
    // Source black given as 0 and destination black as 3, so the compensation moves colours.
    Match toLab(Qv_ColorMatchIF::createColorMatch(*s, *l, Qv_ColorWorldIF::relativeColorimetricBPC, 0, 3.0));
    Img labImage(Qv_ColorImageIF::createColorImage(width, height, kLab, 16, 3, 0, false));
    QVERIFY(toLab->matchImage(*src, *labImage, nullptr));
    double worst = 0;
    // Every 97th pixel is sampled, at row i / width and column i % width.
    for (int i = 0; i < width * height; i += 97) {
        const int r = i / width, c = i % width;
        const C::rgbColor rgb{entry(*src, r, c, 0) / 65535.0, entry(*src, r, c, 1) / 65535.0,
                              entry(*src, r, c, 2) / 65535.0};
        C::LabColor viaArrays{};
        QVERIFY(toLab->matchColors(&rgb, &viaArrays, 1));
        // 16-bit Lab in the version 2 encoding: 652.80 entries per L* unit (65280 for 100), and
        // a*, b* as entry / 256 - 128, so 32768 reads as 0.
        const C::LabColor viaImage{entry(*labImage, r, c, 0) / 652.80, entry(*labImage, r, c, 1) / 256.0 - 128,
                                   entry(*labImage, r, c, 2) / 256.0 - 128};
        worst = qMax(worst, de2000(viaArrays, viaImage));
    }
    // The precalculated path may stray up to 0.5 delta E00 from the arrays, the exact path only
    // 0.05.
    QVERIFY2(worst < (width > 100 ? 0.5 : 0.05), qPrintable(QString::number(worst)));

    // CMYK to Lab and Lab to CMYK arrays convert with intent 4 as well.
    Match fromCmyk(Qv_ColorMatchIF::createColorMatch(*cmyk, *l, Qv_ColorWorldIF::relativeColorimetricBPC, kAuto,
                                                     kAuto));
    // Solid black ink (K = 1) must convert to Lab below L* 20 at intent 4.
    const C::cmykColor black{0, 0, 0, 1};
    C::LabColor lab{};
    QVERIFY(fromCmyk->matchColors(&black, &lab, 1));
    QVERIFY(lab.L < 20);
    Match toCmyk(Qv_ColorMatchIF::createColorMatch(*l, *cmyk, Qv_ColorWorldIF::relativeColorimetricBPC, kAuto,
                                                   kAuto));
    C::cmykColor ink{};
    QVERIFY(toCmyk->matchColors(&lab, &ink, 1));
}

void TestColourMatch::cielabEncodingEndToEnd()
{
    // A CIELab TIFF image in, converted and written out again as CIELab: the colour image's
    // Lab conversions and the colour world agree on the 16-bit encoding, with no shift.
    Profile l = labProfile(), s = srgb();
    const C::LabColor colours[3] = {{50, 20, -30}, {96, -2, 3}, {20, 60, 40}};
    Img tiff(Qv_ColorImageIF::createColorImage(3, 1, kLab, 16, 3, 0, false));
    for (int i = 0; i < 3; ++i) {
        // TIFF CIELab encoding: L* 100 at 65535, and a*, b* as signed 1/256 steps. a* -30 is
        // -7680, stored as 57856 in the unsigned word.
        setEntry(*tiff, 0, i, 0, unsigned(std::lround(colours[i].L / 100 * 65535)));
        setEntry(*tiff, 0, i, 1, unsigned(std::lround(colours[i].a * 256)) & 0xffff);
        setEntry(*tiff, 0, i, 2, unsigned(std::lround(colours[i].b * 256)) & 0xffff);
    }
    // Converts in place to the encoding the world reads before the image is matched.
    QVERIFY(tiff->convertLab_CIE2ICC());
    Match toRgb(Qv_ColorMatchIF::createColorMatch(*l, *s, Qv_ColorWorldIF::relativeColorimetric, 0, 0));
    Match toLab(Qv_ColorMatchIF::createColorMatch(*s, *l, Qv_ColorWorldIF::relativeColorimetric, 0, 0));
    Img rgb(Qv_ColorImageIF::createColorImage(3, 1, kRGB, 16, 3, 0, false));
    QVERIFY(toRgb->matchImage(*tiff, *rgb, nullptr));
    for (int i = 0; i < 3; ++i) {
        C::rgbColor expected{};
        QVERIFY(toRgb->matchColors(&colours[i], &expected, 1));
        // The array result is clamped to 0..1, since the image cannot store red outside that
        // range.
        QVERIFY2(qAbs(entry(*rgb, 0, i, 0) / 65535.0 - qBound(0.0, expected.r, 1.0)) < 1e-4,
                 qPrintable(QString("colour %1 red %2, %3").arg(i).arg(entry(*rgb, 0, i, 0) / 65535.0).arg(expected.r)));
    }
    Img out(Qv_ColorImageIF::createColorImage(3, 1, kLab, 16, 3, 0, false));
    QVERIFY(toLab->matchImage(*rgb, *out, nullptr));
    // Converts the matched Lab back to the TIFF encoding in place before it is read.
    QVERIFY(out->convertLab_ICC2CIE());
    for (int i = 0; i < 3; ++i) {
        const C::rgbColor back{entry(*rgb, 0, i, 0) / 65535.0, entry(*rgb, 0, i, 1) / 65535.0,
                               entry(*rgb, 0, i, 2) / 65535.0};
        C::LabColor expected{};
        QVERIFY(toLab->matchColors(&back, &expected, 1));
        const double L = entry(*out, 0, i, 0) / 65535.0 * 100;
        // qint16 reads the word as signed, so negative a* comes back: 57856 becomes -7680, which
        // is -30.
        const double a = qint16(entry(*out, 0, i, 1)) / 256.0;
        QVERIFY2(std::fabs(L - expected.L) < 0.01 && std::fabs(a - expected.a) < 0.01,
                 qPrintable(QString("colour %1: L* %2 for %3").arg(i).arg(L).arg(expected.L)));
    }
}

void TestColourMatch::cameraProfileInput()
{
    // Camera values go through the camera profile's own conversion to XYZ, for images and
    // for colour arrays alike; a camera profile is no side of a world.
    Profile camera(Qv_ColorProfileIF::createProfile(DcpFixture().bytes()));
    QVERIFY(camera && camera->isDCP());
    // The profile's temperature is set before its own conversions below.
    camera->setTemperature(5000);
    const auto* dcp = dynamic_cast<const Qv_ColorProfileDCPIF*>(camera.get());
    QVERIFY(dcp);
    Profile s = srgb(), x = xyzProfile(), l = labProfile();
    // A camera profile is refused as either side of a world.
    QVERIFY(!World(Qv_ColorWorldIF::createMatchWorld(camera.get(), s.get(), Qv_ColorWorldIF::relativeColorimetric)));
    QVERIFY(!World(Qv_ColorWorldIF::createMatchWorld(s.get(), camera.get(), Qv_ColorWorldIF::relativeColorimetric)));

    Match m(Qv_ColorMatchIF::createColorMatch(*camera, *s, Qv_ColorWorldIF::relativeColorimetric, kAuto, kAuto));
    m->setTemperature(5000);
    QCOMPARE(m->temperature(), 5000.0);
    World fromXYZ(Qv_ColorWorldIF::createMatchWorld(x.get(), s.get(), Qv_ColorWorldIF::relativeColorimetric));
    const C::rgbColor cam[3] = {{0.2, 0.3, 0.1}, {0.6, 0.5, 0.4}, {0.05, 0.1, 0.3}};
    C::xyzColor xyz[3];
    // The camera profile converts camera values to 0..1 XYZ, which toXYZ turns into the 0..100
    // form the XYZ world reads.
    QVERIFY(dcp->matchColors(cam, xyz, 3, nullptr));
    C::XYZColor XYZ[3];
    for (int i = 0; i < 3; ++i)
        XYZ[i] = xyz[i].toXYZ();
    C::rgbColor expected[3], got[3], asIfXYZ[3];
    QVERIFY(fromXYZ->matchColors(XYZ, expected, 3));
    QVERIFY(m->matchColors(cam, got, 3));
    // The same numbers read as raw XYZ × 100. Green must differ from the match's, which shows the
    // match does not skip the camera conversion.
    const C::XYZColor raw[3] = {{20, 30, 10}, {60, 50, 40}, {5, 10, 30}};
    QVERIFY(fromXYZ->matchColors(raw, asIfXYZ, 3));
    for (int i = 0; i < 3; ++i) {
        // Red and blue must agree with the camera-then-XYZ route to 1e-9, that is, exactly.
        QVERIFY(std::fabs(got[i].r - expected[i].r) < 1e-9 && std::fabs(got[i].b - expected[i].b) < 1e-9);
        QVERIFY(std::fabs(got[i].g - asIfXYZ[i].g) > 1e-3);
    }
    Match toLab(Qv_ColorMatchIF::createColorMatch(*camera, *l, Qv_ColorWorldIF::relativeColorimetric, 0, 0));
    C::LabColor lab{};
    QVERIFY(toLab->matchColors(cam, &lab, 1));
    // The expected Lab is the camera's XYZ relative to D50 in 0..100.
    const C::LabColor expectedLab = XYZ[0].toLab({96.422, 100, 82.521});
    QVERIFY2(de2000(lab, expectedLab) < 0.05, qPrintable(QString("%1 %2").arg(lab.L).arg(expectedLab.L)));
    Match toXYZ(Qv_ColorMatchIF::createColorMatch(*camera, *x, Qv_ColorWorldIF::relativeColorimetric, 0, 0));
    C::XYZColor gotXYZ{};
    QVERIFY(toXYZ->matchColors(cam, &gotXYZ, 1, false, false));
    QVERIFY(std::fabs(gotXYZ.Y - XYZ[0].Y) < 0.01);

    // Images: camera image to XYZ by the camera profile, then on.
    Img src(Qv_ColorImageIF::createColorImage(3, 1, kRGB, 16, 3, 0, false));
    for (int i = 0; i < 3; ++i) {
        const double v[3] = {cam[i].r, cam[i].g, cam[i].b};
        for (int k = 0; k < 3; ++k)
            setEntry(*src, 0, i, k, unsigned(std::lround(v[k] * 65535)));
    }
    Img viaCamera(Qv_ColorImageIF::createColorImage(3, 1, kXYZ, 16, 3, 0, false));
    // The reference image goes through the camera profile's own image conversion and then the XYZ
    // world.
    QVERIFY(dcp->matchImage(*src, *viaCamera, nullptr));
    Img want(Qv_ColorImageIF::createColorImage(3, 1, kRGB, 16, 3, 0, false));
    QVERIFY(fromXYZ->matchImage(*viaCamera, *want));
    Img dst(Qv_ColorImageIF::createColorImage(3, 1, kRGB, 16, 3, 0, false));
    QVERIFY(m->matchImage(*src, *dst, nullptr));
    // 3 pixels × 3 channels × 2 bytes: the match's image result equals the two-step route byte for
    // byte.
    QVERIFY(std::memcmp(dst->data(0), want->data(0), 3 * 6) == 0);

    // With compensation, a camera's black is XYZ's (its colours are CIE XYZ): the estimate
    // gives what a given black of 0 gives, for images and for colours.
    Match estimated(Qv_ColorMatchIF::createColorMatch(*camera, *s, Qv_ColorWorldIF::relativeColorimetricBPC, kAuto,
                                                      kAuto));
    // Destination black left on kAuto and source black given as 0, to compare against the
    // estimate.
    Match givenBlack(Qv_ColorMatchIF::createColorMatch(*camera, *s, Qv_ColorWorldIF::relativeColorimetricBPC, 0,
                                                       kAuto));
    Img estimatedDst(Qv_ColorImageIF::createColorImage(3, 1, kRGB, 16, 3, 0, false));
    QVERIFY(estimated->matchImage(*src, *estimatedDst, nullptr));
    QVERIFY(givenBlack->matchImage(*src, *dst, nullptr));
    QVERIFY(std::memcmp(dst->data(0), estimatedDst->data(0), 3 * 6) == 0);
    C::rgbColor estimatedColours[3];
    QVERIFY(estimated->matchColors(cam, estimatedColours, 3));
    QVERIFY(givenBlack->matchColors(cam, got, 3));
    for (int i = 0; i < 3; ++i)
        QVERIFY(std::fabs(estimatedColours[i].r - got[i].r) < 1e-9 &&
                std::fabs(estimatedColours[i].g - got[i].g) < 1e-9);
    Match given(Qv_ColorMatchIF::createColorMatch(*camera, *s, Qv_ColorWorldIF::relativeColorimetricBPC, 0, 0));
    QVERIFY(given->matchImage(*src, *dst, nullptr));
    QVERIFY(given->matchColors(cam, got, 3));
    // With both blacks 0 the scale is 1, so the result equals the uncompensated route to 1e-6.
    QVERIFY(std::fabs(got[1].r - expected[1].r) < 1e-6);
}

void TestColourMatch::qimageConversion()
{
    Profile s = srgb(), a = adobe();
    Match m(Qv_ColorMatchIF::createColorMatch(*s, *a, Qv_ColorWorldIF::relativeColorimetric, 0, 0));
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(qRgba(200, 100, 50, 77));
    // QImage shares its pixels implicitly; matching image in place detaches it, so copy keeps the
    // original values.
    const QImage copy = image;
    QVERIFY(m->matchImage(image, image));
    QCOMPARE(QColor(copy.pixel(0, 0)), QColor(200, 100, 50)); // the copy keeps its pixels
    C::rgbColor expected{200 / 255.0, 100 / 255.0, 50 / 255.0};
    // This matchColors overload converts the array in place, so expected then holds the
    // destination value.
    QVERIFY(m->matchColors(&expected, 1));
    const QRgb p = image.pixel(3, 1);
    QVERIFY(qAbs(qRed(p) - int(std::lround(expected.r * 255))) <= 1);
    QVERIFY(qAbs(qBlue(p) - int(std::lround(expected.b * 255))) <= 1);
    // The alpha channel of an ARGB32 image passes through unchanged.
    QCOMPARE(qAlpha(p), 77);
    QImage other(4, 2, QImage::Format_RGB32);
    QVERIFY(m->matchImage(copy, other));
    // An RGB32 destination gets the same colour with alpha forced to 0xff.
    QCOMPARE(other.pixel(1, 1), image.pixel(1, 1) | 0xff000000u);
    QImage wrong(4, 2, QImage::Format_RGB888);
    // An RGB888 destination and a smaller destination are both refused.
    QVERIFY(!m->matchImage(copy, wrong));
    QImage smaller(3, 2, QImage::Format_RGB32);
    QVERIFY(!m->matchImage(copy, smaller));
}

void TestColourMatch::oneMatchPerThread()
{
    // 24 threads convert one image at once, each through its own match, with both image
    // paths and intent 4; every result equals the one-thread result.
    Profile s = srgb(), cmyk = cmykLut();
    if (!cmyk)
        QSKIP("no CMYK LUT profile");
    const int width = 360, height = 330; // above the precalculation threshold
    Img src = rgbRamp(width, height);
    Match reference(Qv_ColorMatchIF::createColorMatch(*s, *cmyk, Qv_ColorWorldIF::relativeColorimetricBPC, kAuto,
                                                      kAuto));
    Img expected(Qv_ColorImageIF::createColorImage(width, height, kCMYK, 16, 4, 0, false));
    QVERIFY(reference->matchImage(*src, *expected, nullptr));

    const int threads = 24;
    std::vector<Img> results;
    for (int t = 0; t < threads; ++t)
        results.emplace_back(Qv_ColorImageIF::createColorImage(width, height, kCMYK, 16, 4, 0, false));
    // int rather than bool, because std::vector<bool> packs elements into shared words, and
    // threads writing their own flags would race.
    std::vector<int> ok(threads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // Each thread builds its own match with the copying factory from the reference, which
            // is only read; the source image is shared read-only.
            Match m(Qv_ColorMatchIF::createColorMatch(*reference));
            ok[t] = m->matchImage(*src, *results[t], nullptr) ? 1 : 0;
        });
    for (auto& th : pool)
        th.join();
    for (int t = 0; t < threads; ++t) {
        QVERIFY(ok[t]);
        // width × height pixels × 4 channels × 2 bytes: each thread's result equals the
        // single-thread one.
        QVERIFY(std::memcmp(results[t]->data(0), expected->data(0), std::size_t(width) * height * 8) == 0);
    }
}

void TestColourMatch::matchedImages()
{
    Profile s = srgb(), l = labProfile(), six = sixColourProfile(), d = v2DisplayD65(), x = xyzProfile();
    QVERIFY(six);
    QCOMPARE(six->dataColorSpace(), static_cast<Space>(fourcc("6CLR")));
    Img img = rgbRamp(5, 4);
    // An image without a profile cannot be matched.
    QVERIFY(!Img(img->createMatched(*l, Qv_ColorWorldIF::relativeColorimetric, nullptr)));
    img->setColorProfile(s.get());
    // setColorProfile stores its own copy, not the pointer it was given.
    QVERIFY(img->colorProfile() && img->colorProfile() != s.get());

    Img lab(img->createMatched(*l, Qv_ColorWorldIF::relativeColorimetric, nullptr));
    QVERIFY(lab);
    QCOMPARE(lab->colorSpace(), kLab);
    // Matching into Lab gives a 16-bit image that carries a Lab profile.
    QCOMPARE(lab->bitsPerChannel(), 16);
    QVERIFY(lab->colorProfile() && lab->colorProfile()->dataColorSpace() == kLab);

    Img inks(img->createMatched(*six, Qv_ColorWorldIF::relativeColorimetric, nullptr));
    QVERIFY(inks);
    QCOMPARE(inks->channels(), 6);
    // The six-colour profile gives 6 channels at 8 bits.
    QCOMPARE(inks->bitsPerChannel(), 8);
    QCOMPARE(entry(*inks, 0, 0, 5), 255u); // pixel 0 is black
    QCOMPARE(entry(*inks, 0, 0, 0), 255u);

    // With an output white, the values are those of a match whose destination has that white.
    img->setColorProfile(d.get());
    // An arbitrary white (0.9, 1, 0.7), far enough from the profile's own that its effect shows in
    // absolute-intent XYZ.
    const C::xyzColor white{0.9, 1.0, 0.7};
    Img xyz(img->createMatched(*x, Qv_ColorWorldIF::absoluteColorimetric, &white));
    QVERIFY(xyz);
    Match m(Qv_ColorMatchIF::createColorMatch(*d, *x, Qv_ColorWorldIF::absoluteColorimetric, kAuto, kAuto));
    // The reference match gets the same white as its output media white before converting.
    QVERIFY(m->setOutputXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, white));
    Img expected(Qv_ColorImageIF::createColorImage(5, 4, kXYZ, 16, 3, 0, false));
    QVERIFY(m->matchImage(*img, *expected, nullptr));
    // 5 × 4 pixels × 3 channels × 2 bytes must equal the reference; without the white they must
    // differ.
    QVERIFY(std::memcmp(xyz->data(0), expected->data(0), 5 * 4 * 6) == 0);
    Img plain(img->createMatched(*x, Qv_ColorWorldIF::absoluteColorimetric, nullptr));
    QVERIFY(std::memcmp(xyz->data(0), plain->data(0), 5 * 4 * 6) != 0);

    img->setColorProfile(nullptr);
    QVERIFY(!img->colorProfile());
}

void TestColourMatch::selfChecks()
{
    Profile s = srgb(), a = adobe(), l = labProfile();
    // Messages go to captured while the hooks run; the previous handler is restored before the
    // checks, so failure output is printed again.
    QtMessageHandler previous = qInstallMessageHandler(capture);
    captured.clear();
    Qv_ColorMatchIF::test(); // the fixed CMYK and RGB profile files are absent here
    Qv_ColorMatchIF::testBlackPointCompensation();
    Match m(Qv_ColorMatchIF::createColorMatch(*a, *l, Qv_ColorWorldIF::relativeColorimetric, -1, -1));
    // MA and gamma 2.2 are handed to the Lab hooks as the model their tables are compared against.
    static const double MA[3][3] = {{0.61, 0.205, 0.149}, {0.311, 0.626, 0.063}, {0.019, 0.061, 0.745}};
    const std::vector<C::rgbColor> colours{{1, 1, 1}, {1, 0, 0}, {0.5, 0.5, 0.5}, {0, 0, 0}};
    Qv_ColorMatch::testMatchColorsLab(impl(m), colours, 2.2, MA);
    Qv_ColorMatch::testMatchImageLab(impl(m), colours, 2.2, MA);
    Qv_ColorMatch::testMatchColorsCMYK(impl(m), {{0, 0, 0, 1}});
    Match broken(Qv_ColorMatchIF::createColorMatch());
    // A match with no profiles makes the Lab hook print a row for a failed conversion.
    Qv_ColorMatch::testMatchColorsLab(impl(broken), {{1, 1, 1}}, 2.2, MA);
    unsigned char pixels[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255};
    // The last two captured lines must be this dump.
    Qv_ColorMatch::dumpImage(QStringLiteral("t"), pixels, 2, 2, 8, 3, 6, 3, 1);
    qInstallMessageHandler(previous);

    QVERIFY(captured.contains("*** Qv_ColorMatch::testBlackPointCompensation ***"));
    QVERIFY(!captured.contains("*** Qv_ColorMatch::testMatchImageCMYK ***"));
    // Two Lab tables were printed: one for the working match and one for the broken one.
    QCOMPARE(captured.filter("*** Qv_ColorMatch::testMatchColorsLab ***").size(), 2);
    // The dump prints each row's bytes in hex, three per pixel with two spaces between pixels, as
    // the expected strings show.
    QCOMPARE(captured.mid(captured.size() - 2), QStringList({"t(0):  00 01 02  03 04 05", "t(1):  06 07 08  09 0A FF"}));

    // The single-colour and the image table agree on the matched Lab of each colour: the
    // 16-bit Lab encoding is read the way the world writes it.
    const int colourTable = captured.indexOf("*** Qv_ColorMatch::testMatchColorsLab ***");
    const int imageTable = captured.indexOf("*** Qv_ColorMatch::testMatchImageLab ***");
    QVERIFY(colourTable >= 0 && imageTable > colourTable);
    for (int i = 0; i < 4; ++i) {
        // Data rows begin four lines after each title and hold 14 fields, the "n:" index included.
        // Fields 10 to 12 are the matched Lab, which must agree within 0.02.
        const QStringList x = captured[colourTable + 4 + i].simplified().split(' ');
        const QStringList y = captured[imageTable + 4 + i].simplified().split(' ');
        QCOMPARE(x.size(), 14);
        QCOMPARE(y.size(), 14);
        for (int k = 10; k < 13; ++k)
            QVERIFY2(std::fabs(x[k].toDouble() - y[k].toDouble()) <= 0.02,
                     qPrintable(captured[colourTable + 4 + i] + " / " + captured[imageTable + 4 + i]));
    }
    // A failed conversion prints its row without the match.
    const QString failedRow = captured[captured.lastIndexOf("*** Qv_ColorMatch::testMatchColorsLab ***") + 4];
    // A failed conversion's row has 10 fields, without the matched columns.
    QCOMPARE(failedRow.simplified().split(' ').size(), 10);
}

void TestColourMatch::selfCheckTablesOnShippedProfiles()
{
    // The self-checks on the shipped CMYK profile and on an RGB profile of their destination
    // model (the MB colorants, gamma 1.8): each table agrees with its expectations.
    Profile cmyk = shippedCmyk();
    QVERIFY(cmyk);
    cmsCIExyYTRIPLE primaries;
    const double MB[3][3] = {{0.454, 0.353, 0.157}, {0.242, 0.674, 0.084}, {0.015, 0.091, 0.72}};
    cmsCIExyY* p[3] = {&primaries.Red, &primaries.Green, &primaries.Blue};
    // Each column of MB is a primary's XYZ. Its chromaticity is X/sum and Y/sum, with Y the
    // luminance: red gives sum 0.711, x 0.6385, y 0.3404, Y 0.242.
    for (int c = 0; c < 3; ++c) {
        const double sum = MB[0][c] + MB[1][c] + MB[2][c];
        *p[c] = cmsCIExyY{MB[0][c] / sum, MB[1][c] / sum, MB[1][c]};
    }
    // One curve serves all three channels; it is freed once the profile is built, since the
    // profile keeps its own copy in its tags.
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    Profile rgb = fromLcms(cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves));
    cmsFreeToneCurve(gamma);
    QVERIFY(rgb);

    QtMessageHandler previous = qInstallMessageHandler(capture);
    captured.clear();
    // The hooks run on these two profiles instead of the fixed profile files.
    Qv_ColorMatch::test(cmyk.get(), rgb.get());
    Qv_ColorMatch::testBlackPointCompensation(cmyk.get());
    qInstallMessageHandler(previous);

    // CMYK: paper white at L* 100, and the solids and black as measured, relative to the paper.
    const auto cmykRows = tableRows(captured, "*** Qv_ColorMatch::testMatchImageCMYK ***");
    // 24 rows of 7 fields; fields 4 to 6 are the Lab the CMYK values print.
    QCOMPARE(cmykRows.size(), 24);
    for (const auto& row : cmykRows)
        QCOMPARE(row.size(), 7);
    const struct
    {
        int row;
        C::XYZColor measured;
    } solids[] = {{0, {84.48, 87.62, 74.57}}, {1, {15.02, 22.93, 52.85}}, {23, {2.02, 2.10, 1.73}}};
    for (const auto& s : solids) {
        const auto& r = cmykRows[s.row];
        const C::LabColor got{r[4], r[5], r[6]};
        const double d = de2000(got, relativeToPaper(s.measured));
        QVERIFY2(d < 1.5, qPrintable(QString("row %1: dE00 %2").arg(s.row + 1).arg(d)));
    }
    // Rows 14 to 23 form the K ramp: L* must fall strictly from each row to the next.
    for (int i = 14; i < 24; ++i)
        QVERIFY2(cmykRows[i][4] < cmykRows[i - 1][4], qPrintable(QString("K ramp row %1").arg(i + 1)));

    // RGB to Lab: the matrix-and-gamma model of the built-in Adobe RGB within 0.5; the image
    // table only where the model's Lab fits 16-bit Lab (its green lies beyond a* -128).
    for (const char* title :
         {"*** Qv_ColorMatch::testMatchColorsLab ***", "*** Qv_ColorMatch::testMatchImageLab ***"}) {
        const auto rows = tableRows(captured, title);
        QCOMPARE(rows.size(), 24);
        const bool image = QString(title).contains("Image");
        for (const auto& row : rows) {
            QCOMPARE(row.size(), 13);
            // Image-table rows whose model a* or b* (fields 7 and 8) lie below -128 are skipped,
            // since 16-bit Lab cannot hold them; field 12 is the difference.
            if (image && (row[7] < -128 || row[8] < -128))
                continue;
            QVERIFY2(row[12] < 0.5, qPrintable(QString(title) + " " + QString::number(row.last())));
        }
    }
    // RGB to RGB: white and the greys, inside both gamuts, within one 8-bit step.
    for (const char* title :
         {"*** Qv_ColorMatch::testMatchColorsRGB ***", "*** Qv_ColorMatch::testMatchImageRGB ***"}) {
        const auto rows = tableRows(captured, title);
        QCOMPARE(rows.size(), 24);
        // Rows 0, 13, 16, 19 and 23 are white and greys; field 9 is the difference in 8-bit steps.
        for (int i : {0, 13, 16, 19, 23})
            QVERIFY2(rows[i].size() == 10 && rows[i][9] <= 1.0,
                     qPrintable(QString(title) + QString(" row %1: %2").arg(i + 1).arg(rows[i].last())));
    }
    // Black-point compensation: the input greys land on a line from the CMYK black to white.
    const auto black = tableRows(captured, "*** Qv_ColorMatch::testBlackPointCompensation ***");
    QCOMPARE(black.size(), 11);
    // The destination black Y is field 9 of the last of the 11 rows.
    const double dY = black[10][9];
    QVERIFY2(dY > 0.5 && dY < 5.0, qPrintable(QString::number(dY)));
    for (const auto& row : black) {
        QCOMPARE(row.size(), 14);
        // The same line as the arithmetic test with a source black of 0: c = 1 - dY/100 and the
        // offset is dY. With dY 2, an input Y of 50 should land at 51.
        const double expected = row[0] * (1.0 - dY / 100.0) + dY;
        QVERIFY2(std::fabs(row[9] - expected) < 1.0,
                 qPrintable(QString("Y %1: %2 for %3").arg(row[0]).arg(row[9]).arg(expected)));
    }
}

void TestColourMatch::shippedCmykProfileFitsItsMeasurements()
{
    // Every seventh FOGRA39 patch through the shipped profile at absolute intent: the device
    // values to Lab, and the measured Lab to device values and back.
    Profile cmyk = shippedCmyk(), l = labProfile();
    QVERIFY(cmyk && l);
    CollectData set;
    CollectData* raw = &set;
    // CollectTheData fills the set through the pointer and returns 0 on success.
    QCOMPARE(CollectTheData(kFogra39, &raw), short(0));
    QVERIFY(set.count > 1000);
    QVector<C::cmykColor> devices;
    QVector<C::LabColor> measured;
    // Every seventh patch; device channels are in percent and become 0..1.
    for (int i = 0; i < set.count; i += 7) {
        const G_COLOR& p = set.patches[i];
        devices << C::cmykColor{p.channels[0] / 100.0, p.channels[1] / 100.0, p.channels[2] / 100.0,
                                p.channels[3] / 100.0};
        measured << C::LabColor{p.lab.L, p.lab.a, p.lab.b};
    }
    const auto absolute = Qv_ColorWorldIF::absoluteColorimetric;
    Match toLab(Qv_ColorMatchIF::createColorMatch(*cmyk, *l, absolute, kAuto, kAuto));
    Match toCmyk(Qv_ColorMatchIF::createColorMatch(*l, *cmyk, absolute, kAuto, kAuto));
    QVector<C::LabColor> forward(devices.size()), back(devices.size());
    QVector<C::cmykColor> inks(devices.size());
    QVERIFY(toLab->matchColors(devices.constData(), forward.data(), devices.size()));
    // The backward check starts from the measured Lab, converts it to inks and prints them again.
    QVERIFY(toCmyk->matchColors(measured.constData(), inks.data(), devices.size()));
    QVERIFY(toLab->matchColors(inks.constData(), back.data(), devices.size()));
    for (const auto* got : {&forward, &back}) {
        std::vector<double> d;
        for (int i = 0; i < devices.size(); ++i)
            d.push_back(de2000((*got)[i], measured[i]));
        std::sort(d.begin(), d.end());
        const double mean = std::accumulate(d.begin(), d.end(), 0.0) / double(d.size());
        // The 95th percentile is the sorted value at floor(0.95 n): with 232 values, index 220.
        const double p95 = d[std::size_t(0.95 * double(d.size()))];
        QVERIFY2(mean <= 1.0 && p95 <= 2.5,
                 qPrintable(QString("mean %1, 95th percentile %2").arg(mean).arg(p95)));
    }
}

namespace {

// The shipped CMYK profile's bytes opened by Little CMS itself, so that what is checked is the
// file's content, not the program's reading of it.
cmsHPROFILE openShippedCmykWithLcms()
{
    QFile f(QStringLiteral(TARVIK_TEST_DATA "/../../resources/profiles/ISOcoated_v2_qvr.ICC"));
    // A missing file gives a null handle, which the slot checks before use.
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = f.readAll();
    return cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
}

// Little CMS handles for the shipped CMYK profile, Lab and sRGB, kept for one test row.
struct LcmsHandles
{
    // Members are opened at construction in declaration order; any may be null, which the slot
    // checks, and the destructor closes only the non-null ones.
    cmsHPROFILE cmyk = openShippedCmykWithLcms();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    ~LcmsHandles()
    {
        for (cmsHPROFILE p : {cmyk, lab, srgb})
            if (p)
                cmsCloseProfile(p);
    }
    cmsHTRANSFORM make(cmsHPROFILE from, cmsUInt32Number inFormat, cmsHPROFILE to, cmsUInt32Number outFormat,
                       cmsUInt32Number intent) const
    {
        // No optimisation and no cache, so each transform evaluates the profile's own tables
        // directly.
        return cmsCreateTransform(from, inFormat, to, outFormat, intent, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    }
};

} // namespace

void TestColourMatch::shippedCmykProfileMapsGamutPerceptually_data()
{
    // Lab colours beyond what ISO Coated v2 can print (saturated display and wide-gamut primaries).
    QTest::addColumn<double>("L");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    // Each row is a Lab colour outside what the shipped press profile can print.
    QTest::newRow("sRGB blue") << 29.57 << 68.30 << -112.03;
    QTest::newRow("sRGB green") << 87.82 << -79.29 << 80.99;
    QTest::newRow("Adobe RGB green") << 83.20 << -129.00 << 87.00;
    QTest::newRow("sRGB red") << 54.29 << 80.80 << 69.89;
    QTest::newRow("deep violet") << 20.0 << 60.0 << -90.0;
}

void TestColourMatch::shippedCmykProfileMapsGamutPerceptually()
{
    // The perceptual table maps a photograph's gamut into the press gamut instead of clipping
    // like the colorimetric one: out-of-gamut colours get other inks at perceptual intent.
    QFETCH(double, L);
    QFETCH(double, a);
    QFETCH(double, b);
    LcmsHandles h;
    QVERIFY(h.cmyk && h.lab && h.srgb);
    // Little CMS's double CMYK is 0..100, so the threshold of 2 below is two percent of ink.
    const cmsUInt32Number cmykFormat = TYPE_CMYK_DBL;
    double inks[2][4];
    const cmsUInt32Number intents[2] = {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC};
    const cmsCIELab lab{L, a, b};
    // The same Lab goes through the perceptual and the relative colorimetric tables of the
    // profile.
    for (int i = 0; i < 2; ++i) {
        cmsHTRANSFORM t = h.make(h.lab, TYPE_Lab_DBL, h.cmyk, cmykFormat, intents[i]);
        QVERIFY(t);
        cmsDoTransform(t, &lab, inks[i], 1);
        cmsDeleteTransform(t);
    }
    double largest = 0;
    for (int k = 0; k < 4; ++k)
        largest = std::max(largest, std::fabs(inks[0][k] - inks[1][k]));
    QVERIFY2(largest > 2.0, qPrintable(QString("perceptual %1/%2/%3/%4, colorimetric %5/%6/%7/%8")
                                           .arg(inks[0][0]).arg(inks[0][1]).arg(inks[0][2]).arg(inks[0][3])
                                           .arg(inks[1][0]).arg(inks[1][1]).arg(inks[1][2]).arg(inks[1][3])));

    // Once per run: the ramp from saturated sRGB blue to white through the perceptual table
    // printed and measured (the colorimetric table back to Lab) lightens step by step without
    // a jump, and the colorimetric table still reproduces every FOGRA39 patch.
    if (QByteArray(QTest::currentDataTag()) != "sRGB blue")
        return;
    // From sRGB blue (0, 0, 1) to white along (t, t, 1): printed through the perceptual table,
    // then read back to Lab through the colorimetric one.
    cmsHTRANSFORM toInks = h.make(h.srgb, TYPE_RGB_DBL, h.cmyk, cmykFormat, INTENT_PERCEPTUAL);
    cmsHTRANSFORM toLab = h.make(h.cmyk, cmykFormat, h.lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC);
    QVERIFY(toInks && toLab);
    // 64 steps give 65 points, t = 0, 1/64, … 1.
    const int steps = 64;
    std::vector<cmsCIELab> ramp(steps + 1);
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double rgb[3] = {t, t, 1.0};
        double cmyk[4];
        cmsDoTransform(toInks, rgb, cmyk, 1);
        cmsDoTransform(toLab, cmyk, &ramp[std::size_t(i)], 1);
    }
    cmsDeleteTransform(toInks);
    cmsDeleteTransform(toLab);
    std::vector<double> stepSizes;
    for (int i = 1; i <= steps; ++i) {
        const cmsCIELab& p = ramp[std::size_t(i - 1)];
        const cmsCIELab& q = ramp[std::size_t(i)];
        // L* must not fall by more than 0.05 from one step to the next.
        QVERIFY2(q.L >= p.L - 0.05, qPrintable(QString("step %1: L* %2 after %3").arg(i).arg(q.L).arg(p.L)));
        stepSizes.push_back(cmsCIE2000DeltaE(&p, &q, 1, 1, 1));
    }
    std::vector<double> sorted = stepSizes;
    std::sort(sorted.begin(), sorted.end());
    // With 64 step sizes, the median is sorted[32].
    const double median = sorted[sorted.size() / 2];
    // No step may exceed three times the median plus 0.3; a median of 1.0 allows 3.3.
    for (std::size_t i = 0; i < stepSizes.size(); ++i)
        QVERIFY2(stepSizes[i] <= 3.0 * median + 0.3,
                 qPrintable(QString("step %1 of %2 dE00 (median %3)").arg(i + 1).arg(stepSizes[i]).arg(median)));

    // The colour-management toolkit's profile checker, at absolute intent over all 1617 patches
    // (its interpolation, not Little CMS's, is what the profile was fitted with).
    QProcess check;
    // The external profile checker is given the measurement file and the shipped profile, with the
    // -k option.
    check.start(QStringLiteral("profcheck"),
                {QStringLiteral("-k"), QString::fromLatin1(kFogra39),
                 QStringLiteral(TARVIK_TEST_DATA "/../../resources/profiles/ISOcoated_v2_qvr.ICC")});
    // The timeout comes from workdeadline starting from 120000 ms; the failure message reports it
    // in seconds.
    const int checkMs = workdeadline::ms(120000);
    QVERIFY2(check.waitForFinished(checkMs),
             qPrintable(QStringLiteral("profcheck (Debian's argyll) did not finish within %1 s").arg(checkMs / 1000)));
    const QString report = QString::fromLocal8Bit(check.readAllStandardOutput() + check.readAllStandardError());
    // The summary's maximum and average are read with this pattern; both must appear and the exit
    // code must be 0.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("max\\. = ([0-9.]+), avg\\. = ([0-9.]+)")).match(report);
    QVERIFY2(check.exitCode() == 0 && m.hasMatch(), qPrintable(report.right(400)));
    const double worst = m.captured(1).toDouble(), mean = m.captured(2).toDouble();
    // Mean at most 0.05 and worst at most 0.5, in the checker's own units.
    QVERIFY2(mean <= 0.05 && worst <= 0.5, qPrintable(QString("mean %1, max %2 dE00").arg(mean).arg(worst)));
}

// Runs the test object without a GUI application; the moc output included below supplies the slot
// metadata QtTest needs.
QTEST_GUILESS_MAIN(TestColourMatch)
#include "tst_colourmatch.moc"
