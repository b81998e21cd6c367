/*
 * Checks Qv_TransformCache from two sides: how chains of profile links are keyed, reused, evicted
 * and built across threads, and whether the numbers its transforms give agree with Little CMS's
 * own floating-point transforms built here from the same profile bytes. init clears the cache and
 * puts its capacity back before every case, so each builtCount difference and size() check counts
 * only what that case asked for. The helpers below make sample grids, reference transforms and
 * link chains. Every reference object owns its Little CMS handles and releases the transform
 * before the profiles it was made from.
 */
#include "MatchFixtures.h"

#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/lcms/Qv_ColorProfile_LCMS.h"
#include "colour/profiles/lcms/Qv_ColorWorld_LCMS.h"
#include "colour/profiles/lcms/Qv_LcmsTabulatedExact.h"
#include "colour/profiles/lcms/Qv_LcmsTetrahedral16.h"
#include "colour/profiles/lcms/Qv_LcmsWorldContext.h"
#include "colour/profiles/match/Qv_ColorMatch.h"
#include "colour/profiles/match/Qv_TransformCache.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace matchfixtures;
using Intent = Qv_ColorWorldIF::eRenderingIntent;
using Precision = Qv_TransformCache::Precision;
using Chain = std::vector<Qv_ChainLink>;

namespace {

// 16-bit RGB samples: a grid over the cube, corners and edges included.
std::vector<cmsUInt16Number> rgbGrid(int side)
{
    // Samples come out red-major with blue varying fastest, three words per colour and side³
    // colours in all. Each coordinate c maps to c * 65535 / (side - 1) in integer arithmetic, so
    // side 17 gives 0, 4095, … up to 32767 at c = 8 and 65535 at c = 16. side must be at least 2,
    // because side - 1 is the divisor.
    std::vector<cmsUInt16Number> v;
    for (int r = 0; r < side; ++r)
        for (int g = 0; g < side; ++g)
            for (int b = 0; b < side; ++b)
                for (int c : {r, g, b})
                    v.push_back(cmsUInt16Number(c * 65535 / (side - 1)));
    return v;
}

// CIELab (D50) of sRGB values 0..1, by Little CMS.
struct SrgbToLab
{
    // Members are initialised in declaration order, so both profiles exist before the transform
    // made from them. NOCACHE and NOOPTIMIZE keep the conversion in full floating point, which
    // serves as the common yardstick for every ΔE computed with it.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    // The transform goes first, then the profiles it references.
    ~SrgbToLab()
    {
        cmsDeleteTransform(t);
        cmsCloseProfile(srgb);
        cmsCloseProfile(lab);
    }
    // Converts one pixel of three doubles in 0..1 into D50 CIELab. Both sides of a comparison pass
    // through this same object, so any error in the conversion cancels out of their difference.
    cmsCIELab operator()(const double* rgb) const
    {
        cmsCIELab out;
        cmsDoTransform(t, rgb, &out, 1);
        return out;
    }
};

// Little CMS's exact floating-point transform between two profiles' bytes at one of its own
// intents, in `context`.
class BareTransform
{
public:
    // A zero inputFormat or outputFormat selects the double format derived from that profile's
    // colour space. The default flags give an uncached, unoptimised floating-point transform. If
    // either profile fails to parse, no transform is made and isValid reports false; whichever
    // profile did open is still released by the destructor.
    BareTransform(const QByteArray& from, const QByteArray& to, int intent, cmsContext context = nullptr,
                  cmsUInt32Number inputFormat = 0, cmsUInt32Number outputFormat = 0,
                  cmsUInt32Number flags = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE)
    {
        m_from = cmsOpenProfileFromMemTHR(context, from.constData(), cmsUInt32Number(from.size()));
        m_to = cmsOpenProfileFromMemTHR(context, to.constData(), cmsUInt32Number(to.size()));
        // The transform is attempted only when both profiles opened; the intent number reaches
        // Little CMS unchanged.
        if (m_from && m_to)
            m_transform = cmsCreateTransformTHR(context, m_from, inputFormat ? inputFormat : format(m_from),
                                                m_to, outputFormat ? outputFormat : format(m_to),
                                                cmsUInt32Number(intent), flags);
    }
    ~BareTransform()
    {
        // Each handle is released only if it was created, so an object whose constructor stopped
        // part way tears down without touching null handles.
        if (m_transform)
            cmsDeleteTransform(m_transform);
        for (cmsHPROFILE p : {m_from, m_to})
            if (p)
                cmsCloseProfile(p);
    }
    // The transform pointer read as a bool; callers check it with QVERIFY before converting
    // anything.
    bool isValid() const { return m_transform; }
    // Converts count pixels in one call, in the layouts fixed by the formats chosen at
    // construction.
    void operator()(const void* in, void* out, unsigned count = 1) const
    {
        cmsDoTransform(m_transform, in, out, count);
    }

private:
    // Floating point with BYTES_SH(0) is Little CMS's encoding for 8-byte doubles. The channel
    // count comes from the profile's colour space, so an RGB profile gives three doubles per pixel
    // and a CMYK profile four. No colour-space field is set in this format.
    static cmsUInt32Number format(cmsHPROFILE p)
    {
        return FLOAT_SH(1) | CHANNELS_SH(cmsChannelsOf(cmsGetColorSpace(p))) | BYTES_SH(0);
    }
    cmsHPROFILE m_from = nullptr, m_to = nullptr;
    cmsHTRANSFORM m_transform = nullptr;
};

// The same between two profiles as they stand, at Little CMS's own intents (absolute
// colorimetric included).
struct BareStep : BareTransform
{
    // Takes each profile's serialised bytes, so the reference sees exactly what the profile object
    // holds, including tags edited in memory.
    BareStep(const Qv_ColorProfileIF& a, const Qv_ColorProfileIF& b, int intent)
        : BareTransform(a.buffer(), b.buffer(), intent)
    {}
};

// Returns an empty array when the file cannot be opened, so the failure shows up at the
// profile-validity check that follows.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each call makes a new object, so two calls give distinct profiles with identical bytes. The
// cache is expected to treat those as one set-up.
Profile srgb()
{
    return Profile(Qv_ColorProfileIF::createSRGBProfile());
}

// Every link gets -1.0 for both trailing fields; cases that need other values overwrite them in
// the returned vector.
Chain chainOf(std::initializer_list<std::pair<const Qv_ColorProfileIF*, Intent>> links)
{
    Chain chain;
    for (const auto& l : links)
        chain.push_back({l.first, l.second, -1.0, -1.0});
    return chain;
}

} // namespace

// Each private slot is one Qt Test case. A slot with a _data partner runs once for every row that
// partner adds.
class TestTransformCache : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void reusesOneTransformPerSetUp();
    void fileProfileKeepsTheBytesItParsed_data();
    void fileProfileKeepsTheBytesItParsed();
    void keepsTheMostRecentlyUsed();
    void buildsOnceForManyThreads();
    void precalculatedWordsRunTheTetrahedralLoop_data();
    void precalculatedWordsRunTheTetrahedralLoop();
    void refusesChainsItCannotBuild_data();
    void refusesChainsItCannotBuild();
    void precalculatedChainFollowsFloatSteps_data();
    void precalculatedChainFollowsFloatSteps();
    void compensatedLinkMatchesTheColourMatch();
    void rowsOnThreadsMatchOnePass();
    void convertImageEndsInTheLastProfilesOutput_data();
    void convertImageEndsInTheLastProfilesOutput();
    void labIdentityLinksExactly();
    void labImagesOfTheVersion2EncodingReadExactly_data();
    void labImagesOfTheVersion2EncodingReadExactly();
    void derivedObjectsAreKeptPerSetUp();
    void absoluteLinkTakesTheWhiteItIsGiven();
    void uncachedChainShowsTheExactPipeline_data();
    void uncachedChainShowsTheExactPipeline();
    void workingSpaceChainCompensatesNoBlackByItself_data();
    void workingSpaceChainCompensatesNoBlackByItself();
    void absoluteScalesOnlyWhereLittleCmsScales_data();
    void absoluteScalesOnlyWhereLittleCmsScales();
    void absoluteKeepsLittleCmsPrecalculatedPath_data();
    void absoluteKeepsLittleCmsPrecalculatedPath();
    void compensationMeetsLittleCmsCompensation();
};

// Runs before every case. Clearing empties the cache, so size() starts at zero; the capacity
// returns to 32 because keepsTheMostRecentlyUsed lowers it to 2.
void TestTransformCache::init()
{
    Qv_TransformCache::clear();
    Qv_TransformCache::setCapacity(32);
}

// Leaves no cached transforms behind once all cases have run.
void TestTransformCache::cleanupTestCase()
{
    Qv_TransformCache::clear();
}

void TestTransformCache::reusesOneTransformPerSetUp()
{
    Profile adobe(Qv_ColorProfileIF::createAdobeRGBProfile());
    Profile monitor = srgb();
    Profile monitorAgain(Qv_ColorProfileIF::createProfile(*monitor));
    // builtCount only grows, so each case measures its own builds as a difference from a value
    // taken at its start.
    const std::uint64_t before = Qv_TransformCache::builtCount();

    // A 16-bit RGB input with BGRA output still reports three output channels; the alpha byte is
    // not counted as a colour channel.
    auto first = Qv_TransformCache::transform(
        chainOf({{adobe.get(), Intent::perceptual}, {monitor.get(), Intent::perceptual}}), TYPE_RGB_16,
        TYPE_BGRA_8, Precision::precalculated);
    QVERIFY(first);
    QCOMPARE(first->inputChannels(), 3);
    QCOMPARE(first->outputChannels(), 3);
    // Another object with the same bytes is the same set-up.
    auto again = Qv_TransformCache::transform(
        chainOf({{adobe.get(), Intent::perceptual}, {monitorAgain.get(), Intent::perceptual}}), TYPE_RGB_16,
        TYPE_BGRA_8, Precision::precalculated);
    // Set-ups are matched by content rather than by object address. monitorAgain is a separate
    // copy, yet it gets the very same shared transform and nothing new is built.
    QCOMPARE(again.get(), first.get());
    QCOMPARE(Qv_TransformCache::builtCount(), before + 1);

    // Each of intent, format, precision and a tag changed in memory is another set-up.
    auto other = Qv_TransformCache::transform(
        chainOf({{adobe.get(), Intent::perceptual}, {monitor.get(), Intent::absoluteColorimetric}}),
        TYPE_RGB_16, TYPE_BGRA_8, Precision::precalculated);
    QVERIFY(other && other != first);
    QVERIFY(Qv_TransformCache::transform(
                chainOf({{adobe.get(), Intent::perceptual}, {monitor.get(), Intent::perceptual}}),
                TYPE_RGB_16, TYPE_RGB_16, Precision::precalculated) != first);
    QVERIFY(Qv_TransformCache::transform(
                chainOf({{adobe.get(), Intent::perceptual}, {monitor.get(), Intent::perceptual}}),
                TYPE_RGB_16, TYPE_BGRA_8, Precision::exact) != first);
    int err = 0;
    // Editing monitorAgain's white point in memory changes its bytes, so from here on it no longer
    // matches monitor.
    QVERIFY(monitorAgain->setXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, {0.95, 1.0, 1.08}, &err));
    auto edited = Qv_TransformCache::transform(
        chainOf({{adobe.get(), Intent::perceptual}, {monitorAgain.get(), Intent::absoluteColorimetric}}),
        TYPE_RGB_16, TYPE_BGRA_8, Precision::precalculated);
    QVERIFY(edited && edited != other);
    // The count traces as first +1, then other +2, the RGB_16 output +3, the exact precision +4
    // and the edited white +5. The two transforms whose pointers were discarded were still built.
    QCOMPARE(Qv_TransformCache::builtCount(), before + 5);

    // The same change to another copy of the same profile is the same set-up; another white
    // is another one, and so is the same white put into a different profile.
    auto editedCopy = [&](const Qv_ColorProfileIF& of, const Qv_ColorimetryIF::xyzColor& white) {
        Profile copy(Qv_ColorProfileIF::createProfile(of));
        int error = 0;
        if (!copy || !copy->setXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, white, &error))
            return std::shared_ptr<const Qv_SharedTransform>();
        return Qv_TransformCache::transform(
            chainOf({{adobe.get(), Intent::perceptual}, {copy.get(), Intent::absoluteColorimetric}}), TYPE_RGB_16,
            TYPE_BGRA_8, Precision::precalculated);
    };
    // The copy is destroyed when the lambda returns, but the shared transform survives it. It
    // equals edited because the copy's edited bytes equal monitorAgain's.
    QCOMPARE(editedCopy(*monitor, {0.95, 1.0, 1.08}).get(), edited.get());
    QCOMPARE(Qv_TransformCache::builtCount(), before + 5);
    const auto otherWhite = editedCopy(*monitor, {0.96, 1.0, 0.82});
    QVERIFY(otherWhite && otherWhite != edited);
    const auto otherProfile = editedCopy(*adobe, {0.95, 1.0, 1.08});
    QVERIFY(otherProfile && otherProfile != edited && otherProfile != otherWhite);
    // otherWhite and otherProfile are the only new builds, taking the count from +5 to +7.
    QCOMPARE(Qv_TransformCache::builtCount(), before + 7);
}

void TestTransformCache::fileProfileKeepsTheBytesItParsed_data()
{
    QTest::addColumn<bool>("copy");
    QTest::newRow("loaded again after the file changed") << false;
    QTest::newRow("copied after the file changed") << true;
}

// A profile loaded from a file is the profile it parsed, whatever the file holds later: two
// objects that parsed different bytes never share a transform, and a copy made after the file
// changed is of the bytes its source parsed.
void TestTransformCache::fileProfileKeepsTheBytesItParsed()
{
    QFETCH(bool, copy);
    Profile before = srgb(), after(Qv_ColorProfileIF::createAdobeRGBProfile()), monitor = srgb();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("profile.icc");
    // Truncate ensures no bytes of the earlier profile remain after the new one is written.
    auto write = [&](const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    };
    // Converts one fixed colour, in exact doubles, from profile at perceptual into the monitor at
    // relative colorimetric. It returns false when the cache gives no transform, leaving out
    // unwritten.
    auto convert = [&](const Qv_ColorProfileIF* profile, double out[3]) {
        auto t = Qv_TransformCache::transform(
            chainOf({{profile, Intent::perceptual}, {monitor.get(), Intent::relativeColorimetric}}),
            Qv_ColorWorld_LCMS::doubleFormat(3), Qv_ColorWorld_LCMS::doubleFormat(3), Precision::exact);
        const double in[3] = {0.1, 0.8, 0.2};
        if (t)
            t->apply(in, out, 1);
        return bool(t);
    };

    QVERIFY(write(before->buffer()));
    Profile first(Qv_ColorProfileIF::createProfile(path));
    QVERIFY(first && first->isValid());
    double firstOut[3], secondOut[3];
    // In the copy row, first's transform is built and cached while the file still holds sRGB. That
    // entry therefore exists before the copy is made.
    if (copy)
        QVERIFY(convert(first.get(), firstOut));
    QVERIFY(write(after->buffer()));
    // Reloading from the path parses the Adobe RGB bytes now in the file. Copying first should
    // carry over the sRGB bytes first parsed.
    Profile second(copy ? Qv_ColorProfileIF::createProfile(*first) : Qv_ColorProfileIF::createProfile(path));
    QVERIFY(second && second->isValid());
    const auto* a = dynamic_cast<const Qv_ColorProfile_LCMS*>(first.get());
    const auto* b = dynamic_cast<const Qv_ColorProfile_LCMS*>(second.get());
    QVERIFY(a && b);
    // The identity comparisons below rely on it, so a file-loaded profile must have one.
    QVERIFY(!a->identity().isEmpty());
    if (copy)
        QCOMPARE(b->identity(), a->identity());
    else
        QVERIFY(a->identity() != b->identity());

    // Both conversions happen after the rewrite, so firstOut must still reflect the sRGB bytes
    // that first parsed.
    QVERIFY(convert(first.get(), firstOut));
    QVERIFY(convert(second.get(), secondOut));
    BareStep fromBefore(*before, *monitor, INTENT_RELATIVE_COLORIMETRIC),
        fromAfter(*after, *monitor, INTENT_RELATIVE_COLORIMETRIC);
    QVERIFY(fromBefore.isValid() && fromAfter.isValid());
    const double in[3] = {0.1, 0.8, 0.2};
    double expectedFirst[3], expectedSecond[3];
    fromBefore(in, expectedFirst);
    fromAfter(in, expectedSecond);
    // The two profiles are far enough apart for the fixture to tell them.
    QVERIFY(std::abs(expectedFirst[0] - expectedSecond[0]) > 0.05);
    // A copy stands for its source's parsed bytes, so its expected result is the sRGB step again,
    // not the Adobe RGB one.
    if (copy)
        fromBefore(in, expectedSecond);
    // k 0..2 checks the first profile's channels and k 3..5 the second's, walking the two arrays
    // as one.
    for (int k = 0; k < 6; ++k) {
        const double got = k < 3 ? firstOut[k] : secondOut[k - 3];
        const double expected = k < 3 ? expectedFirst[k] : expectedSecond[k - 3];
        QVERIFY2(std::abs(got - expected) < 1e-5,
                 qPrintable(QString("%1 profile, channel %2: %3 against %4")
                                .arg(k < 3 ? "first" : "second")
                                .arg(k % 3)
                                .arg(got)
                                .arg(expected)));
    }
}

void TestTransformCache::keepsTheMostRecentlyUsed()
{
    Profile adobe(Qv_ColorProfileIF::createAdobeRGBProfile());
    Profile monitor = srgb();
    // With room for two entries, eviction order can be traced. After perceptual, relative,
    // perceptual, the relative entry is the least recently used, so building saturation drops it
    // and keeps perceptual.
    Qv_TransformCache::setCapacity(2);
    auto get = [&](Intent intent) {
        return Qv_TransformCache::transform(
            chainOf({{adobe.get(), Intent::perceptual}, {monitor.get(), intent}}), TYPE_RGB_16, TYPE_RGB_16,
            Precision::precalculated);
    };
    const auto a = get(Intent::perceptual);
    get(Intent::relativeColorimetric);
    QCOMPARE(get(Intent::perceptual), a); // now the most recent
    const std::uint64_t before = Qv_TransformCache::builtCount();
    get(Intent::saturation); // drops the relative one
    QCOMPARE(Qv_TransformCache::size(), 2);
    QCOMPARE(get(Intent::perceptual), a);
    // Only saturation was built since before; the perceptual hit built nothing.
    QCOMPARE(Qv_TransformCache::builtCount(), before + 1);
    get(Intent::relativeColorimetric);
    // Relative was dropped, so asking again builds it (before + 2). That build in turn drops
    // saturation, now the least recently used after the perceptual hit.
    QCOMPARE(Qv_TransformCache::builtCount(), before + 2);
    // A transform handed out outlives its entry.
    Qv_TransformCache::clear();
    QCOMPARE(Qv_TransformCache::size(), 0);
    // a still holds its shared pointer after clear, so the transform remains usable. The check
    // only needs some output written into the zero-filled buffer.
    cmsUInt16Number in[3] = {1000, 30000, 65535}, out[3] = {};
    a->apply(in, out, 1);
    QVERIFY(out[2] > 0);
}

void TestTransformCache::buildsOnceForManyThreads()
{
    Profile adobe(Qv_ColorProfileIF::createAdobeRGBProfile());
    Profile cmyk(Qv_ColorProfileIF::createProfile(cmykLutPath()));
    QVERIFY(cmyk && cmyk->isValid());
    // Each thread asks with its own copies of the profiles, as every worker holds its own.
    std::vector<Profile> copies;
    for (int i = 0; i < 8; ++i) {
        copies.emplace_back(Qv_ColorProfileIF::createProfile(*adobe));
        copies.emplace_back(Qv_ColorProfileIF::createProfile(*cmyk));
    }
    const std::uint64_t before = Qv_TransformCache::builtCount();
    std::vector<const Qv_SharedTransform*> got(8, nullptr);
    // Both vectors are sized before the threads start, and each thread writes only its own slot.
    // keep holds every result so no transform is freed before the raw pointers in got are
    // compared.
    std::vector<std::shared_ptr<const Qv_SharedTransform>> keep(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            keep[size_t(i)] =
                Qv_TransformCache::transform(chainOf({{copies[size_t(2 * i)].get(), Intent::perceptual},
                                                      {copies[size_t(2 * i + 1)].get(), Intent::perceptual}}),
                                             TYPE_RGB_16, TYPE_CMYK_16, Precision::precalculated);
            got[size_t(i)] = keep[size_t(i)].get();
        });
    for (std::thread& t : threads)
        t.join();
    // Eight concurrent requests for one set-up must cause a single build, and all eight must
    // receive the same object.
    QCOMPARE(Qv_TransformCache::builtCount(), before + 1);
    for (const Qv_SharedTransform* t : got) {
        QVERIFY(t);
        QCOMPARE(t, got[0]);
    }
}

void TestTransformCache::precalculatedWordsRunTheTetrahedralLoop_data()
{
    QTest::addColumn<int>("intent");
    QTest::newRow("perceptual") << int(Intent::perceptual);
    QTest::newRow("relative colorimetric") << int(Intent::relativeColorimetric);
    QTest::newRow("saturation") << int(Intent::saturation);
    QTest::newRow("absolute colorimetric") << int(Intent::absoluteColorimetric);
}

// The export's and the hot folder's transforms of 16-bit images run through the loop of our
// own, at every intent (the plug-in learns the intent, on which Little CMS's table depends, from
// the context's links); the exact ones stay Little CMS's.
void TestTransformCache::precalculatedWordsRunTheTetrahedralLoop()
{
    QFETCH(int, intent);
    Profile adobe(Qv_ColorProfileIF::createAdobeRGBProfile());
    Profile cmyk(Qv_ColorProfileIF::createProfile(cmykLutPath()));
    QVERIFY(cmyk && cmyk->isValid());
    // Only the CMYK link's intent varies with the row; the first link stays perceptual.
    const Chain chain = chainOf({{adobe.get(), Intent::perceptual}, {cmyk.get(), Intent(intent)}});
    const auto precalculated =
        Qv_TransformCache::transform(chain, TYPE_RGB_16, TYPE_CMYK_16, Precision::precalculated);
    const auto exact = Qv_TransformCache::transform(chain, TYPE_RGB_16, TYPE_CMYK_16, Precision::exact);
    QVERIFY(precalculated && exact);
    // isOurs inspects the handle to tell which loop evaluates it. The 16-bit precalculated
    // transform must be the tetrahedral plug-in's, and the exact one must not.
    QVERIFY(Qv_LcmsTetrahedral16::isOurs(precalculated->handle()));
    QVERIFY(!Qv_LcmsTetrahedral16::isOurs(exact->handle()));
}

void TestTransformCache::refusesChainsItCannotBuild_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("one profile") << 0;
    QTest::newRow("missing profile") << 1;
    QTest::newRow("invalid profile") << 2;
    QTest::newRow("grey profile last, RGB pixels out") << 3;
}

void TestTransformCache::refusesChainsItCannotBuild()
{
    QFETCH(int, which);
    Profile monitor = srgb();
    // Bytes that are not a profile give an object the chain must refuse.
    Profile invalid(Qv_ColorProfileIF::createProfile(QByteArray("not a profile")));
    Profile grey = grayProfile();
    Chain chain;
    switch (which) {
    case 0:
        // A single profile forms no conversion.
        chain = chainOf({{monitor.get(), Intent::perceptual}});
        break;
    case 1:
        chain = chainOf({{monitor.get(), Intent::perceptual}, {nullptr, Intent::perceptual}});
        break;
    case 2:
        chain = chainOf({{monitor.get(), Intent::perceptual}, {invalid.get(), Intent::perceptual}});
        break;
    default: // Little CMS refuses RGB pixels for a chain that ends in grey
        chain = chainOf({{monitor.get(), Intent::perceptual}, {grey.get(), Intent::perceptual}});
        break;
    }
    const std::uint64_t before = Qv_TransformCache::builtCount();
    // Each refused chain returns null, builds nothing and leaves no entry. size() is zero here
    // only because init cleared the cache before the case.
    QVERIFY(!Qv_TransformCache::transform(chain, TYPE_RGB_16, TYPE_RGB_16, Precision::precalculated));
    QCOMPARE(Qv_TransformCache::builtCount(), before);
    QCOMPARE(Qv_TransformCache::size(), 0);
}

void TestTransformCache::precalculatedChainFollowsFloatSteps_data()
{
    QTest::addColumn<int>("workIntent");
    QTest::addColumn<int>("outputIntent");
    QTest::addColumn<int>("monitorIntent");
    // Each number is used both as an Intent and, through BareStep, as a Little CMS intent. In both
    // readings 0 to 3 are perceptual, relative colorimetric, saturation and absolute colorimetric.
    QTest::newRow("perceptual throughout") << 0 << 0 << 0;
    QTest::newRow("relative to the working space, perceptual output") << 1 << 0 << 1;
    QTest::newRow("saturation output, absolute monitor") << 1 << 2 << 3;
}

// Adobe RGB through an sRGB working space and a CMYK press to an sRGB monitor, in one
// precalculated 16-bit pass, against the three steps in Little CMS's exact floating point
// with the device values clipped between them.
void TestTransformCache::precalculatedChainFollowsFloatSteps()
{
    QFETCH(int, workIntent);
    QFETCH(int, outputIntent);
    QFETCH(int, monitorIntent);
    Profile adobe(Qv_ColorProfileIF::createAdobeRGBProfile());
    Profile work = srgb();
    Profile cmyk(Qv_ColorProfileIF::createProfile(cmykLutPath()));
    Profile monitor = srgb();
    QVERIFY(cmyk && cmyk->isValid());
    auto chain = Qv_TransformCache::transform(chainOf({{adobe.get(), Intent::perceptual},
                                                       {work.get(), Intent(workIntent)},
                                                       {cmyk.get(), Intent(outputIntent)},
                                                       {monitor.get(), Intent(monitorIntent)}}),
                                              TYPE_RGB_16, TYPE_RGB_16, Precision::precalculated);
    QVERIFY(chain);
    // The reference splits the chain into three exact steps: Adobe RGB to the working space,
    // working space to press, press to monitor. Each step uses the intent the chain gives its
    // later profile.
    BareStep s1(*adobe, *work, workIntent), s2(*work, *cmyk, outputIntent),
        s3(*cmyk, *monitor, monitorIntent);
    QVERIFY(s1.isValid() && s2.isValid() && s3.isValid());
    SrgbToLab toLab;

    // 17 levels per channel give 4913 colours, including the corners and the mid level of each
    // axis.
    const std::vector<cmsUInt16Number> in = rgbGrid(17);
    const size_t n = in.size() / 3;
    std::vector<cmsUInt16Number> out(in.size());
    chain->apply(in.data(), out.data(), unsigned(n));
    double sum = 0.0, worst = 0.0;
    for (size_t i = 0; i < n; ++i) {
        double rgb[3], mid[3], ink[4], shown[3], fast[3];
        for (int k = 0; k < 3; ++k)
            rgb[k] = in[3 * i + k] / 65535.0;
        s1(rgb, mid);
        // The clipping between steps is what the single precalculated pass is expected to
        // reproduce.
        for (double& v : mid)
            v = qBound(0.0, v, 1.0);
        s2(mid, ink);
        for (double& v : ink)
            v = qBound(0.0, v, 1.0);
        s3(ink, shown);
        for (int k = 0; k < 3; ++k) {
            shown[k] = qBound(0.0, shown[k], 1.0);
            fast[k] = out[3 * i + k] / 65535.0;
        }
        // Both results are compared as colours, in CIEDE2000 through the same sRGB-to-Lab
        // conversion, not word by word.
        const cmsCIELab a = toLab(shown), b = toLab(fast);
        const double d = cmsCIE2000DeltaE(&a, &b, 1.0, 1.0, 1.0);
        sum += d;
        worst = std::max(worst, d);
    }
    const double mean = sum / double(n);
    QVERIFY2(mean <= 0.05, qPrintable(QString("mean dE00 %1").arg(mean)));
    QVERIFY2(worst <= 1.0, qPrintable(QString("max dE00 %1").arg(worst)));
}

// The compensated intent as a link of a chain gives what the colour match gives for it.
void TestTransformCache::compensatedLinkMatchesTheColourMatch()
{
    Profile adobe(Qv_ColorProfileIF::createAdobeRGBProfile());
    Profile grey22 = fromLcms(lcmsprofiles::rgbGamma22(2.1));
    Chain links =
        chainOf({{adobe.get(), Intent::perceptual}, {grey22.get(), Intent::relativeColorimetricBPC}});
    // Only the second link compensates, so only it gets black Y values. Qv_ColorMatch below
    // receives the same 0.0 and 4.0.
    links[1].sourceBlackY = 0.0;
    links[1].destinationBlackY = 4.0;
    auto chain = Qv_TransformCache::transform(links, Qv_ColorWorld_LCMS::doubleFormat(3),
                                              Qv_ColorWorld_LCMS::doubleFormat(3), Precision::exact);
    QVERIFY(chain);
    Qv_ColorMatch match(Qv_ColorProfileIF::createProfile(*adobe), Qv_ColorProfileIF::createProfile(*grey22),
                        Intent::relativeColorimetricBPC, 0.0, 4.0);
    // Black, a dark colour, mid-grey, a saturated colour and white cover both ends of the
    // compensation and its middle.
    const Qv_ColorimetryIF::rgbColor colours[] = {
        {0, 0, 0}, {0.05, 0.1, 0.02}, {0.5, 0.5, 0.5}, {1, 0.2, 0.7}, {1, 1, 1}};
    for (const auto& c : colours) {
        Qv_ColorimetryIF::rgbColor expected{};
        QVERIFY(match.matchColors(&c, &expected, 1));
        double in[3] = {c.r, c.g, c.b}, out[3];
        chain->apply(in, out, 1);
        QVERIFY2(std::abs(out[0] - expected.r) < 1e-4 && std::abs(out[1] - expected.g) < 1e-4 &&
                     std::abs(out[2] - expected.b) < 1e-4,
                 qPrintable(QString("%1 %2 %3 against %4 %5 %6")
                                .arg(out[0])
                                .arg(out[1])
                                .arg(out[2])
                                .arg(expected.r)
                                .arg(expected.g)
                                .arg(expected.b)));
    }
    // A black point that leaves no room for the compensation gives no transform.
    links[1].sourceBlackY = 100.0;
    QVERIFY(!Qv_TransformCache::transform(links, Qv_ColorWorld_LCMS::doubleFormat(3),
                                          Qv_ColorWorld_LCMS::doubleFormat(3), Precision::exact));
}

void TestTransformCache::rowsOnThreadsMatchOnePass()
{
    Profile adobe(Qv_ColorProfileIF::createAdobeRGBProfile());
    Profile monitor = srgb();
    auto t = Qv_TransformCache::transform(
        chainOf({{adobe.get(), Intent::perceptual}, {monitor.get(), Intent::perceptual}}), TYPE_RGB_16,
        TYPE_BGRA_8, Precision::precalculated);
    QVERIFY(t);
    // Rows with padding on both sides, and a height that is no multiple of the bands.
    const int width = 37, height = 101, inStride = width * 6 + 10, outStride = width * 4 + 8;
    std::vector<unsigned char> in(size_t(inStride) * height);
    // A fixed pattern, taken modulo the prime 251, fills pixels and padding alike.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<unsigned char>(i * 7919 % 251);
    std::vector<unsigned char> one(size_t(outStride) * height, 0), many(one);
    // The reference result: one apply per row, all on this thread.
    for (int y = 0; y < height; ++y)
        t->apply(&in[size_t(y) * inStride], &one[size_t(y) * outStride], unsigned(width));
    // The last number is the count the comment above calls bands; 101 rows are no multiple of 6.
    QVERIFY(t->applyRows(in.data(), inStride, many.data(), outStride, width, height, 6));
    QVERIFY(one == many);

    // A cancel stops the bands: not every row is written, and the call says so.
    std::vector<unsigned char> cut(one.size(), 0);
    std::atomic<int> asked{0};
    // fetch_add returns 0, 1, 2, …, so the callback answers false twice and true from its third
    // call on. The work is cancelled after it has started, and applyRows returns false.
    QVERIFY(!t->applyRows(in.data(), inStride, cut.data(), outStride, width, height, 1,
                          [&] { return asked.fetch_add(1) >= 2; }));
    // cut began zero-filled, so it differs from one only if some rows were left unwritten.
    QVERIFY(cut != one);
}

void TestTransformCache::convertImageEndsInTheLastProfilesOutput_data()
{
    QTest::addColumn<QByteArray>("last");
    QTest::addColumn<bool>("labOut");
    // This sRGB handle is the device link's output. Each profile is serialised into its row before
    // the handles are closed.
    cmsHPROFILE srgbLcms = cmsCreate_sRGBProfile();
    QTest::newRow("display profile") << lcmsprofiles::toBytes(cmsCreate_sRGBProfile()) << false;
    // Lab in, sRGB out: the image that comes out is RGB, not the link's Lab input.
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM labToSrgb = cmsCreateTransform(lab, TYPE_Lab_DBL, srgbLcms, TYPE_RGB_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    // cmsTransform2DeviceLink turns the Lab-to-sRGB transform into a device link profile, so this
    // row's last profile takes Lab in and gives RGB out.
    QTest::newRow("device link") << lcmsprofiles::toBytes(cmsTransform2DeviceLink(labToSrgb, 4.3, 0)) << false;
    cmsDeleteTransform(labToSrgb);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgbLcms);
    // An abstract profile maps Lab to Lab, so this is the only row whose output image is CIELab.
    QTest::newRow("abstract profile")
        << lcmsprofiles::toBytes(cmsCreateBCHSWabstractProfile(17, 5.0, 1.1, 20.0, 1.2, 0, 0)) << true;
}

// Adobe RGB 16-bit images through a chain whose last profile is of each class, against
// Little CMS's floating-point transform of the same two profiles.
void TestTransformCache::convertImageEndsInTheLastProfilesOutput()
{
    QFETCH(QByteArray, last);
    QFETCH(bool, labOut);
    QVERIFY(!last.isEmpty());
    Profile adobe(Qv_ColorProfileIF::createAdobeRGBProfile());
    Profile end(Qv_ColorProfileIF::createProfile(last));
    QVERIFY(end && end->isValid());
    // 25 by 5 pixels hold the 125 colours of rgbGrid(5). Because red varies slowest, row y holds
    // the 25 colours with red at level y.
    const int side = 5, width = side * side, height = side;
    const auto outSpace = labOut ? Qv_ColorProfileIF::csLab : Qv_ColorProfileIF::csRGB;
    std::unique_ptr<Qv_ColorImageIF> source(
        Qv_ColorImageIF::createColorImage(width, height, Qv_ColorProfileIF::csRGB, 16, 3, 0, false));
    std::unique_ptr<Qv_ColorImageIF> destination(
        Qv_ColorImageIF::createColorImage(width, height, outSpace, 16, 3, 0, false));
    QVERIFY(source && destination);
    const std::vector<cmsUInt16Number> grid = rgbGrid(side);
    // Each row copies 25 pixels of three 16-bit words, 6 bytes per pixel.
    for (int y = 0; y < height; ++y)
        std::memcpy(source->data(y), &grid[size_t(y) * width * 3], size_t(width) * 6);
    // The destination's colour space follows the last profile's output: Lab for the abstract row,
    // RGB otherwise.
    QVERIFY(Qv_TransformCache::convertImage(
        chainOf({{adobe.get(), Intent::perceptual}, {end.get(), Intent::relativeColorimetric}}), *source,
        *destination, Precision::exact, 2));

    const QByteArray adobeBytes = adobe->buffer();
    cmsHPROFILE profiles[2] = {cmsOpenProfileFromMem(adobeBytes.constData(), cmsUInt32Number(adobeBytes.size())),
                               cmsOpenProfileFromMem(last.constData(), cmsUInt32Number(last.size()))};
    // The reference joins the same two sets of profile bytes in one unoptimised Little CMS
    // multiprofile transform, in doubles, at relative colorimetric.
    cmsHTRANSFORM reference = cmsCreateMultiprofileTransform(
        profiles, 2, TYPE_RGB_DBL, labOut ? TYPE_Lab_DBL : TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC,
        cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    QVERIFY(reference);
    double worst = 0.0;
    for (size_t i = 0; i < grid.size() / 3; ++i) {
        const double in[3] = {grid[3 * i] / 65535.0, grid[3 * i + 1] / 65535.0, grid[3 * i + 2] / 65535.0};
        double expected[3];
        cmsDoTransform(reference, in, expected, 1);
        // Colour i sits in row i / 25, at word offset (i % 25) * 3.
        const auto* got =
            reinterpret_cast<const cmsUInt16Number*>(destination->data(int(i) / width)) + (i % width) * 3;
        for (int k = 0; k < 3; ++k) {
            // Lab in 16-bit images carries the version 2 encoding: L* 100 = 0xFF00.
            const double value = !labOut ? got[k] / 65535.0 : k == 0 ? got[k] / 652.8 : got[k] / 256.0 - 128.0;
            // The float reference is clipped to what 16-bit words can hold: 0..1 for RGB, 0..100
            // for L*, and -128 to about 127.996 for a* and b*.
            const double want = !labOut ? qBound(0.0, expected[k], 1.0)
                                : k == 0    ? qBound(0.0, expected[k], 100.0)
                                            : qBound(-128.0, expected[k], 65535.0 / 256.0 - 128.0);
            // Each difference is divided by its channel's full range (1, 100 or 255), so the bound
            // reads as three 16-bit steps of any channel. For example, L* stored as 32640 reads
            // 32640 / 652.8 = 50.
            const double unit = !labOut ? 1.0 : k == 0 ? 100.0 : 255.0;
            worst = std::max(worst, std::abs(value - want) / unit);
        }
    }
    cmsDeleteTransform(reference);
    for (cmsHPROFILE p : profiles)
        cmsCloseProfile(p);
    QVERIFY2(worst < 3.0 / 65535.0, qPrintable(QString("worst difference %1 of the range").arg(worst)));
}

// A Lab identity profile in a chain is Little CMS's own Lab profile, beyond the range its
// tables hold too, as in the colour worlds.
void TestTransformCache::labIdentityLinksExactly()
{
    Profile lab(Qv_ColorProfileIF::createLabProfile()), monitor = srgb();
    auto t = Qv_TransformCache::transform(
        chainOf({{lab.get(), Intent::perceptual}, {monitor.get(), Intent::relativeColorimetric}}),
        Qv_ColorWorld_LCMS::doubleFormat(3), Qv_ColorWorld_LCMS::doubleFormat(3), Precision::exact);
    QVERIFY(t);
    // The first and last colours lie outside -128..127 in a* or b*. For example, a* -150
    // normalises to -22/255, about -0.086, below the 0..1 the Lab tables span. 50, 0, 0 is an
    // in-range neutral.
    const cmsCIELab in[3] = {{60, -150, 40}, {50, 0, 0}, {80, 20, 135}};
    const QByteArray bytes = monitor->buffer();
    for (const cmsCIELab& c : in) {
        // This double format carries Lab scaled to 0..1, as L* / 100 and (a* + 128) / 255. So L*
        // 60 becomes 0.6 and b* 40 becomes 168/255, about 0.659.
        const double normalised[3] = {c.L / 100.0, (c.a + 128.0) / 255.0, (c.b + 128.0) / 255.0};
        double got[3];
        t->apply(normalised, got, 1);
        const QVector<double> expected =
            lcmsColour(QByteArray(), bytes, INTENT_RELATIVE_COLORIMETRIC, {c.L, c.a, c.b});
        QVERIFY(expected.size() == 3);
        for (int k = 0; k < 3; ++k)
            QVERIFY2(std::abs(got[k] - expected[k]) < 1e-5,
                     qPrintable(QString("Lab %1 %2 %3, channel %4: %5 against %6")
                                    .arg(c.L)
                                    .arg(c.a)
                                    .arg(c.b)
                                    .arg(k)
                                    .arg(got[k])
                                    .arg(expected[k])));
    }
}

void TestTransformCache::labImagesOfTheVersion2EncodingReadExactly_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("toLab");
    QTest::newRow("into sRGB") << 3 << false;
    QTest::newRow("into sRGB, with an alpha channel") << 4 << false;
    QTest::newRow("into CIELab and back") << 3 << true;
}

// 16-bit CIELab images (L* 100 = 0xFF00, a* and b* 0 = 0x8000) through exact chains: the
// colours Little CMS's floating-point transform gives for the Lab values the words stand for,
// and a conversion from that encoding into it gives back the words it was given.
void TestTransformCache::labImagesOfTheVersion2EncodingReadExactly()
{
    QFETCH(int, channels);
    QFETCH(bool, toLab);
    Profile lab(Qv_ColorProfileIF::createLabProfile()), monitor = srgb();
    // 5 × 5 × 5 = 125 colours, one per pixel of a single row, spanning L* 0..100 and a*, b* from
    // -128 to 127.
    const double ls[] = {0.0, 20.5, 50.815, 77.7, 100.0}, abs[] = {-128.0, -40.3, 0.0, 33.3, 127.0};
    std::vector<cmsCIELab> colours;
    for (double l : ls)
        for (double a : abs)
            for (double b : abs)
                colours.push_back({l, a, b});
    const int width = int(colours.size());
    std::unique_ptr<Qv_ColorImageIF> source(
        Qv_ColorImageIF::createColorImage(width, 1, Qv_ColorProfileIF::csLab, 16, channels, 0, false));
    std::unique_ptr<Qv_ColorImageIF> destination(Qv_ColorImageIF::createColorImage(
        width, 1, toLab ? Qv_ColorProfileIF::csLab : Qv_ColorProfileIF::csRGB, 16, 3, 0, false));
    QVERIFY(source && destination);
    std::vector<cmsUInt16Number> words(size_t(width) * 3);
    for (int x = 0; x < width; ++x) {
        // cmsFloat2LabEncodedV2 produces the version 2 words described above, clamped to what the
        // encoding holds.
        cmsFloat2LabEncodedV2(&words[size_t(x) * 3], &colours[size_t(x)]);
        // In the alpha row, the fourth channel gets the first colour's L* word; only the first
        // three channels carry the colour.
        for (int k = 0; k < channels; ++k)
            std::memcpy(source->data(0, x, k), k < 3 ? &words[size_t(x) * 3 + size_t(k)] : &words[0], 2);
    }
    // Converting Lab into the same Lab profile must hand back the words it was given, which the
    // toLab row checks.
    const Qv_ColorProfileIF* last = toLab ? lab.get() : monitor.get();
    QVERIFY(Qv_TransformCache::convertImage(
        chainOf({{lab.get(), Intent::perceptual}, {last, Intent::relativeColorimetric}}), *source, *destination,
        Precision::exact, 1));

    const QByteArray bytes = monitor->buffer();
    cmsHPROFILE labLcms = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE monitorLcms = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
    cmsHTRANSFORM reference = cmsCreateTransform(labLcms, TYPE_Lab_DBL, monitorLcms, TYPE_RGB_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    QVERIFY(reference);
    // A 16-bit pipeline takes each colour to the nearest word of its own encoding (half a
    // step in L* is 0.0008): the result may lie anywhere the float transform takes the
    // colours within that half step, and one step beyond for its own rounding.
    int worst = 0, worstAt = 0;
    for (int x = 0; x < width; ++x) {
        double low[3], high[3];
        // Into Lab, the allowed range is the input word itself, so any difference counts as a step
        // off.
        if (toLab) {
            for (int k = 0; k < 3; ++k)
                low[k] = high[k] = words[size_t(x) * 3 + size_t(k)];
        } else {
            cmsCIELab decoded;
            cmsLabEncoded2FloatV2(&decoded, &words[size_t(x) * 3]);
            for (int k = 0; k < 3; ++k)
                low[k] = 65535.0, high[k] = 0.0;
            // Visits the 8 corners of the half-step box around the decoded colour, one bit of
            // corner per axis. The step is scaled by each axis's full range, 100 for L* and 255
            // for a* and b*, which gives the 0.0008 in L* noted above.
            for (int corner = 0; corner < 8; ++corner) {
                const double step = 0.5 / 65535.0;
                const cmsCIELab near{decoded.L + ((corner & 1) ? step : -step) * 100.0,
                                     decoded.a + ((corner & 2) ? step : -step) * 255.0,
                                     decoded.b + ((corner & 4) ? step : -step) * 255.0};
                double rgb[3];
                cmsDoTransform(reference, &near, rgb, 1);
                for (int k = 0; k < 3; ++k) {
                    const double v = qBound(0.0, rgb[k], 1.0) * 65535.0;
                    low[k] = std::min(low[k], v);
                    high[k] = std::max(high[k], v);
                }
            }
        }
        for (int k = 0; k < 3; ++k) {
            cmsUInt16Number got;
            std::memcpy(&got, destination->data(0, x, k), 2);
            // off counts the whole words by which got lies outside [low, high], and is zero
            // inside. For example, low 1000.2 and got 999 give ceil(1.2) = 2.
            const int off = int(std::ceil(std::max({0.0, low[k] - got, got - high[k]})));
            if (off > worst) {
                worst = off;
                worstAt = x;
            }
        }
    }
    // Into floating point the words are read without a 16-bit step between.
    double worstFloat = 0.0;
    if (!toLab) {
        // The same chain with 16-bit version 2 Lab in and doubles out, so nothing is rounded to 16
        // bits before the colour conversion.
        const auto floating = Qv_TransformCache::transform(
            chainOf({{lab.get(), Intent::perceptual}, {monitor.get(), Intent::relativeColorimetric}}),
            TYPE_LabV2_16, TYPE_RGB_DBL, Precision::exact);
        QVERIFY(floating);
        std::vector<double> got(words.size());
        floating->apply(words.data(), got.data(), unsigned(width));
        for (int x = 0; x < width; ++x) {
            cmsCIELab decoded;
            cmsLabEncoded2FloatV2(&decoded, &words[size_t(x) * 3]);
            double rgb[3];
            cmsDoTransform(reference, &decoded, rgb, 1);
            for (int k = 0; k < 3; ++k)
                worstFloat = std::max(worstFloat, std::abs(got[size_t(x) * 3 + size_t(k)] - rgb[k]));
        }
    }
    cmsDeleteTransform(reference);
    cmsCloseProfile(labLcms);
    cmsCloseProfile(monitorLcms);
    QVERIFY2(worstFloat < 1e-5, qPrintable(QString("floating point: %1 off").arg(worstFloat)));
    const cmsCIELab& c = colours[size_t(worstAt)];
    QVERIFY2(worst <= 1, qPrintable(QString("%1 steps off at L*a*b* %2 %3 %4").arg(worst).arg(c.L).arg(c.a).arg(c.b)));
}

void TestTransformCache::derivedObjectsAreKeptPerSetUp()
{
    Profile adobe(Qv_ColorProfileIF::createAdobeRGBProfile());
    Profile monitor = srgb(), monitorAgain(Qv_ColorProfileIF::createProfile(*monitor));
    int made = 0;
    // make counts its calls, so made shows how many objects the cache asked for. Each object is
    // just a distinct int.
    const auto make = [&made] { return std::shared_ptr<const void>(std::make_shared<int>(++made)); };
    const auto get = [&](const Qv_ColorProfileIF* to, Intent intent, cmsUInt32Number format, std::uint32_t kind) {
        return Qv_TransformCache::derived(chainOf({{adobe.get(), Intent::perceptual}, {to, intent}}), TYPE_RGB_16,
                                          format, kind, make);
    };
    // kind is a caller-chosen number that, together with the chain and formats, tells derived
    // objects apart.
    const auto first = get(monitor.get(), Intent::relativeColorimetric, TYPE_RGB_16, 1);
    QVERIFY(first);
    QCOMPARE(get(monitorAgain.get(), Intent::relativeColorimetric, TYPE_RGB_16, 1), first);
    QCOMPARE(made, 1);
    // Each of kind, format and intent is another object; none of them is a transform's entry.
    QVERIFY(get(monitor.get(), Intent::relativeColorimetric, TYPE_RGB_16, 2) != first);
    QVERIFY(get(monitor.get(), Intent::relativeColorimetric, TYPE_CMYK_16, 1) != first);
    QVERIFY(get(monitor.get(), Intent::perceptual, TYPE_RGB_16, 1) != first);
    QCOMPARE(made, 4);
    // The derived objects above leave no transform for this key behind, so asking for the
    // transform builds one.
    const std::uint64_t built = Qv_TransformCache::builtCount();
    QVERIFY(Qv_TransformCache::transform(chainOf({{adobe.get(), Intent::perceptual},
                                                  {monitor.get(), Intent::relativeColorimetric}}),
                                         TYPE_RGB_16, TYPE_RGB_16, Precision::exact));
    QCOMPARE(Qv_TransformCache::builtCount(), built + 1);
    // A failure is not kept; a chain with a missing profile makes nothing.
    QVERIFY(!Qv_TransformCache::derived(chainOf({{adobe.get(), Intent::perceptual}, {monitor.get(), Intent::saturation}}),
                                        TYPE_RGB_16, TYPE_RGB_16, 1, [] { return std::shared_ptr<const void>(); }));
    // The empty result at saturation was not stored, so the same key calls make again, producing
    // the fifth object.
    QVERIFY(get(monitor.get(), Intent::saturation, TYPE_RGB_16, 1));
    QCOMPARE(made, 5);
    // A chain with a null profile fails before make runs, so made stays at 5.
    QVERIFY(!get(nullptr, Intent::perceptual, TYPE_RGB_16, 1));
    QCOMPARE(made, 5);
}

// An absolute link given another profile's white scales by that white: as if the colours
// came from a profile that differs from the chain's only in its stored media white.
void TestTransformCache::absoluteLinkTakesTheWhiteItIsGiven()
{
    Profile cmyk(Qv_ColorProfileIF::createProfile(cmykLutPath()));
    QVERIFY(cmyk && cmyk->isValid());
    // paper differs from cmyk only in its stored media white.
    Profile paper(Qv_ColorProfileIF::createProfile(*cmyk)), monitor = srgb();
    int err = 0;
    QVERIFY(paper->setXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, {0.80, 0.83, 0.70}, &err));
    const auto convert = [&](const Qv_ColorProfileIF* from, const Qv_ColorProfileIF* whiteFrom, double out[3]) {
        Chain chain = chainOf({{from, Intent::perceptual}, {monitor.get(), Intent::absoluteColorimetric}});
        // whiteFrom names the profile whose white the absolute link scales by; own and expected
        // pass null, giving no other white.
        chain[1].whiteFrom = whiteFrom;
        auto t = Qv_TransformCache::transform(chain, Qv_ColorWorld_LCMS::doubleFormat(4),
                                              Qv_ColorWorld_LCMS::doubleFormat(3), Precision::exact);
        // Four doubles for the CMYK input: one fixed ink mix.
        const double ink[4] = {0.1, 0.3, 0.2, 0.05};
        if (t)
            t->apply(ink, out, 1);
        return bool(t);
    };
    const std::uint64_t before = Qv_TransformCache::builtCount();
    double own[3], given[3], expected[3];
    QVERIFY(convert(cmyk.get(), nullptr, own));
    QVERIFY(convert(cmyk.get(), paper.get(), given));
    QVERIFY(convert(paper.get(), nullptr, expected));
    // Three builds. whiteFrom is part of the key, so cmyk given paper's white is neither cmyk's
    // own entry nor paper's, even though its numbers match paper's.
    QCOMPARE(Qv_TransformCache::builtCount(), before + 3);
    // The new white must move the result measurably, or the equality below would show nothing.
    QVERIFY(std::abs(own[1] - given[1]) > 0.01);
    for (int k = 0; k < 3; ++k)
        QVERIFY2(std::abs(given[k] - expected[k]) < 1e-6,
                 qPrintable(QString("channel %1: %2 against %3").arg(k).arg(given[k]).arg(expected[k])));
}

void TestTransformCache::uncachedChainShowsTheExactPipeline_data()
{
    QTest::addColumn<int>("workIntent");
    QTest::addColumn<int>("outputIntent");
    QTest::addColumn<bool>("toLab");
    QTest::newRow("relative, into the press") << int(Intent::relativeColorimetric)
                                              << int(Intent::relativeColorimetric) << false;
    QTest::newRow("absolute, into the press") << int(Intent::perceptual) << int(Intent::absoluteColorimetric)
                                              << false;
    QTest::newRow("compensated, into the press") << int(Intent::relativeColorimetricBPC)
                                                 << int(Intent::relativeColorimetricBPC) << false;
    QTest::newRow("absolute, into CIELab") << int(Intent::absoluteColorimetric)
                                           << int(Intent::absoluteColorimetric) << true;
}

// A chain built afresh in another context without cmsFLAGS_NOOPTIMIZE shows a plug-in the
// pipeline the cached exact transform evaluates: its tabulated evaluation gives that
// transform's numbers bit for bit, through the white and black-point steps and the clip of
// a device profile in the middle.
void TestTransformCache::uncachedChainShowsTheExactPipeline()
{
    QFETCH(int, workIntent);
    QFETCH(int, outputIntent);
    QFETCH(bool, toLab);
    Profile adobe(Qv_ColorProfileIF::createAdobeRGBProfile());
    Profile work = srgb();
    Profile cmyk(Qv_ColorProfileIF::createProfile(cmykLutPath()));
    Profile lab(Qv_ColorProfileIF::createLabProfile());
    QVERIFY(cmyk && cmyk->isValid() && lab);
    const Chain chain = chainOf({{adobe.get(), Intent::perceptual},
                                 {work.get(), Intent(workIntent)},
                                 {toLab ? lab.get() : cmyk.get(), Intent(outputIntent)}});
    // CMYK_16 output takes 8 bytes per pixel and the three-double Lab output 24, which sets the
    // byte count compared below.
    const cmsUInt32Number out = toLab ? Qv_ColorWorld_LCMS::doubleFormat(3) : cmsUInt32Number(TYPE_CMYK_16);
    auto exact = Qv_TransformCache::transform(chain, TYPE_RGB_16, out, Precision::exact);
    QVERIFY(exact);
    // capture hands the factory a context of its own. The chain is built there without NOOPTIMIZE
    // in the flags, so the plug-in sees and tabulates the full pipeline.
    auto tabulated = Qv_LcmsTabulatedExact::capture(
        Qv_LcmsWorldContext::context(), TYPE_RGB_16, out, [&](cmsContext context) {
            return Qv_TransformCache::createUncached(chain, TYPE_RGB_16, out, Precision::exact, context,
                                                     cmsFLAGS_NOOPTIMIZE);
        });
    QVERIFY(tabulated);

    const std::vector<cmsUInt16Number> in = rgbGrid(33);
    // 33 levels give 35937 colours; for CMYK_16 that is 287496 bytes compared.
    const size_t n = in.size() / 3, bytes = n * (toLab ? 3 * sizeof(double) : 4 * sizeof(cmsUInt16Number));
    std::vector<unsigned char> expected(bytes), actual(bytes);
    exact->apply(in.data(), expected.data(), unsigned(n));
    tabulated->apply(in.data(), actual.data(), unsigned(n));
    // The raw output bytes must be equal, with no tolerance.
    QVERIFY(expected == actual);
    // A chain it cannot build gives nothing.
    QVERIFY(!Qv_TransformCache::createUncached(chainOf({{adobe.get(), Intent::perceptual}}), TYPE_RGB_16, out,
                                               Precision::exact, Qv_LcmsWorldContext::context(), 0));
}

namespace {

// Row names for intents 0..3, in Little CMS's numbering.
const char* const kIntentNames[4] = {"perceptual", "relative", "saturation", "absolute"};

QString ghostscriptProfile(const char* name)
{
    return QStringLiteral("/usr/share/color/icc/ghostscript/") + QLatin1String(name);
}

} // namespace

void TestTransformCache::workingSpaceChainCompensatesNoBlackByItself_data()
{
    QTest::addColumn<int>("workIntent");
    QTest::addColumn<int>("outputIntent");
    // All 16 pairs of working and output intent, each as its own row.
    for (int work = 0; work < 4; ++work)
        for (int output = 0; output < 4; ++output)
            QTest::newRow(
                qPrintable(QString("working %1, output %2").arg(kIntentNames[work], kIntentNames[output])))
                << work << output;
}

// A version 4 sRGB picture through an Adobe RGB working space into a version 4 press profile:
// whatever the working intent, each step is Little CMS's without the black-point compensation
// it adds by itself at perceptual and saturation intent into a version 4 profile.
void TestTransformCache::workingSpaceChainCompensatesNoBlackByItself()
{
    QFETCH(int, workIntent);
    QFETCH(int, outputIntent);
    const QByteArray v4Srgb = lcmsprofiles::toBytes(cmsCreate_sRGBProfile());
    const QByteArray pressBytes = fileBytes(ghostscriptProfile("ps_cmyk.icc"));
    Profile input(Qv_ColorProfileIF::createProfile(v4Srgb));
    Profile work(Qv_ColorProfileIF::createAdobeRGBProfile());
    Profile press(Qv_ColorProfileIF::createProfile(pressBytes));
    QVERIFY(input && work && press && press->isValid());
    const auto chain = Qv_TransformCache::transform(chainOf({{input.get(), Intent::perceptual},
                                                             {work.get(), Intent(workIntent)},
                                                             {press.get(), Intent(outputIntent)}}),
                                                    Qv_ColorWorld_LCMS::doubleFormat(3),
                                                    Qv_ColorWorld_LCMS::doubleFormat(4), Precision::exact);
    QVERIFY(chain);
    const QByteArray workBytes = work->buffer();
    // toWork and toPress run in the fixture's uncompensated context and form the expected two-step
    // path. stockToPress uses the default context, showing where stock Little CMS departs from
    // that path.
    const BareTransform toWork(v4Srgb, workBytes, workIntent, lcmsprofiles::uncompensatedContext()),
        toPress(workBytes, pressBytes, outputIntent, lcmsprofiles::uncompensatedContext()),
        stockToPress(workBytes, pressBytes, outputIntent);
    QVERIFY(toWork.isValid() && toPress.isValid() && stockToPress.isValid());

    const std::vector<cmsUInt16Number> grid = rgbGrid(17);
    double worst = 0.0, stockApart = 0.0;
    for (size_t i = 0; i < grid.size() / 3; ++i) {
        double rgb[3], mid[3], expected[4], stock[4], actual[4];
        for (int k = 0; k < 3; ++k)
            rgb[k] = grid[3 * i + k] / 65535.0;
        toWork(rgb, mid);
        // The working-space colour is clipped to 0..1 before the press step; the single chain is
        // expected to do the same.
        for (double& v : mid)
            v = qBound(0.0, v, 1.0);
        toPress(mid, expected);
        stockToPress(mid, stock);
        // The chain takes the original colour in one call, with no clipping applied here.
        chain->apply(rgb, actual, 1);
        for (int k = 0; k < 4; ++k) {
            worst = std::max(worst, std::abs(actual[k] - expected[k]));
            stockApart = std::max(stockApart, std::abs(stock[k] - expected[k]));
        }
    }
    // The fixture shows the compensation where Little CMS adds it.
    if (outputIntent == INTENT_PERCEPTUAL || outputIntent == INTENT_SATURATION)
        QVERIFY2(stockApart > 1e-3, qPrintable(QString("stock Little CMS %1 apart").arg(stockApart)));
    // 1e-4 of the range is about 6.6 16-bit levels.
    QVERIFY2(worst < 1e-4,
             qPrintable(QString("%1 apart (%2 16-bit levels)").arg(worst).arg(worst * 65535.0)));
}

void TestTransformCache::absoluteScalesOnlyWhereLittleCmsScales_data()
{
    QTest::addColumn<QString>("output");
    for (const char* name : {"CineonLog_M.icc", "CineonLog_M_Knee_10.icc", "CineonLog_M_Knee_20.icc",
                             "CineonLog_M_Knee_30.icc", "CineonLog_M_Knee_60.icc"})
        QTest::newRow(name) << QStringLiteral("/usr/share/color/icc/") + QLatin1String(name);
}

// Absolute colorimetric from a version 4 sRGB, whose stored D50 white differs from Little CMS's
// own D50 only by its rounding, into version 2 log profiles (whose white is D50): Little CMS
// scales by nothing there, and the exact chain gives its numbers.
void TestTransformCache::absoluteScalesOnlyWhereLittleCmsScales()
{
    QFETCH(QString, output);
    const QByteArray v4Srgb = lcmsprofiles::toBytes(cmsCreate_sRGBProfile());
    const QByteArray outputBytes = fileBytes(output);
    Profile input(Qv_ColorProfileIF::createProfile(v4Srgb));
    Profile log(Qv_ColorProfileIF::createProfile(outputBytes));
    QVERIFY(input && log && log->isValid());
    const auto chain = Qv_TransformCache::transform(
        chainOf({{input.get(), Intent::perceptual}, {log.get(), Intent::absoluteColorimetric}}), TYPE_RGB_16,
        TYPE_RGB_16, Precision::exact);
    QVERIFY(chain);
    // The stock transform uses Little CMS's default flags and the same 16-bit formats, so both
    // sides round to words alike; a difference of one level is allowed.
    const BareTransform stock(v4Srgb, outputBytes, INTENT_ABSOLUTE_COLORIMETRIC, nullptr, TYPE_RGB_16,
                              TYPE_RGB_16);
    QVERIFY(stock.isValid());
    const std::vector<cmsUInt16Number> in = rgbGrid(33);
    std::vector<cmsUInt16Number> expected(in.size()), actual(in.size());
    stock(in.data(), expected.data(), unsigned(in.size() / 3));
    chain->apply(in.data(), actual.data(), unsigned(in.size() / 3));
    int worst = 0;
    // worst is the largest difference, in 16-bit levels, over all 107811 words.
    for (size_t i = 0; i < in.size(); ++i)
        worst = std::max(worst, std::abs(int(actual[i]) - int(expected[i])));
    QVERIFY2(worst <= 1, qPrintable(QString("%1 16-bit levels apart").arg(worst)));
}

void TestTransformCache::absoluteKeepsLittleCmsPrecalculatedPath_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("Adobe RGB") << QStringLiteral("/usr/share/color/icc/colord/AdobeRGB1998.icc");
    QTest::newRow("ProPhoto RGB") << QStringLiteral("/usr/share/color/icc/colord/ProPhotoRGB.icc");
}

// An 8-bit picture large enough for the precalculated transform, absolute colorimetric from
// the program's sRGB (a version 2 display profile, D50 to Little CMS) into version 4 profiles
// that store D50: Little CMS keeps its matrix-shaper path there, and the chain comes no
// farther from Little CMS's exact transform than Little CMS's precalculated one.
void TestTransformCache::absoluteKeepsLittleCmsPrecalculatedPath()
{
    QFETCH(QString, output);
    Profile input = srgb();
    const QByteArray outputBytes = fileBytes(output);
    Profile target(Qv_ColorProfileIF::createProfile(outputBytes));
    QVERIFY(input && target && target->isValid());
    const auto chain = Qv_TransformCache::transform(
        chainOf({{input.get(), Intent::perceptual}, {target.get(), Intent::absoluteColorimetric}}),
        TYPE_RGB_8, TYPE_RGB_8, Precision::precalculated);
    QVERIFY(chain);
    const QByteArray inputBytes = input->buffer();
    // precalculated is Little CMS's own high-resolution 8-bit table transform. exact gives doubles
    // from the same 8-bit inputs and is the yardstick for both.
    const BareTransform precalculated(inputBytes, outputBytes, INTENT_ABSOLUTE_COLORIMETRIC, nullptr,
                                      TYPE_RGB_8, TYPE_RGB_8, cmsFLAGS_NOCACHE | cmsFLAGS_HIGHRESPRECALC),
        exact(inputBytes, outputBytes, INTENT_ABSOLUTE_COLORIMETRIC, nullptr, TYPE_RGB_8, TYPE_RGB_DBL);
    QVERIFY(precalculated.isValid() && exact.isValid());
    // Every fifth level of each channel, the ends included.
    std::vector<cmsUInt8Number> in;
    // 0, 5, …, 255 is 52 levels per channel, 140608 colours in all.
    for (int r = 0; r <= 255; r += 5)
        for (int g = 0; g <= 255; g += 5)
            for (int b = 0; b <= 255; b += 5)
                in.insert(in.end(), {cmsUInt8Number(r), cmsUInt8Number(g), cmsUInt8Number(b)});
    const unsigned n = unsigned(in.size() / 3);
    std::vector<cmsUInt8Number> stock(in.size()), actual(in.size());
    std::vector<double> reference(in.size());
    precalculated(in.data(), stock.data(), n);
    exact(in.data(), reference.data(), n);
    chain->apply(in.data(), actual.data(), n);
    double stockWorst = 0.0, worst = 0.0;
    for (size_t i = 0; i < in.size(); ++i) {
        // The exact result is clipped and scaled to 0..255 so it compares directly with 8-bit
        // output.
        const double r = qBound(0.0, reference[i], 1.0) * 255.0;
        stockWorst = std::max(stockWorst, std::abs(stock[i] - r));
        worst = std::max(worst, std::abs(actual[i] - r));
    }
    QVERIFY2(
        worst <= stockWorst + 1e-9,
        qPrintable(
            QString("%1 8-bit levels from the exact transform, Little CMS %2").arg(worst).arg(stockWorst)));
    // Little CMS's own path gives its own bytes.
    QVERIFY(actual == stock);
}

// The program's own black-point compensation, given the black points Little CMS finds, is
// Little CMS's: both scale towards the one D50 of the connection space.
void TestTransformCache::compensationMeetsLittleCmsCompensation()
{
    // A display profile whose black is lifted to a twentieth of its white, in every channel alike.
    std::vector<float> lifted(4096);
    // Entry i is 0.05 + 0.95 · x^2.2 with x = i / 4095, so entry 0 is 0.05 and entry 4095 is 1.0.
    for (size_t i = 0; i < lifted.size(); ++i)
        lifted[i] = float(0.05 + 0.95 * std::pow(double(i) / double(lifted.size() - 1), 2.2));
    cmsToneCurve* curve =
        cmsBuildTabulatedToneCurveFloat(nullptr, cmsUInt32Number(lifted.size()), lifted.data());
    // The same curve serves all three channels, which keeps the profile's black neutral.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    const QByteArray liftedBytes =
        lcmsprofiles::toBytes(cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves));
    cmsFreeToneCurve(curve);
    const QByteArray srgbBytes = lcmsprofiles::toBytes(cmsCreate_sRGBProfile());
    // Little CMS's own compensation, in the default context, is the reference.
    const BareTransform stock(srgbBytes, liftedBytes, INTENT_RELATIVE_COLORIMETRIC, nullptr, 0, 0,
                              cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE | cmsFLAGS_BLACKPOINTCOMPENSATION);
    QVERIFY(stock.isValid());
    // Returns the black point Little CMS detects at relative colorimetric, as Y scaled by 100. If
    // the bytes do not open, the -1 start value yields -100.
    const auto blackY = [](const QByteArray& bytes) {
        cmsHPROFILE h = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
        cmsCIEXYZ black{-1.0, -1.0, -1.0};
        if (h) {
            cmsDetectBlackPoint(&black, h, INTENT_RELATIVE_COLORIMETRIC, 0);
            cmsCloseProfile(h);
        }
        return black.Y * 100.0;
    };
    Profile from(Qv_ColorProfileIF::createProfile(srgbBytes)),
        to(Qv_ColorProfileIF::createProfile(liftedBytes));
    QVERIFY(from && to);
    Chain links = chainOf({{from.get(), Intent::perceptual}, {to.get(), Intent::relativeColorimetricBPC}});
    links[1].sourceBlackY = blackY(srgbBytes);
    links[1].destinationBlackY = blackY(liftedBytes);
    // The lifted black must exceed 1 on that scale, so the compensation has a visible effect to
    // match.
    QVERIFY2(links[1].destinationBlackY > 1.0, qPrintable(QString::number(links[1].destinationBlackY)));
    // Doubles in and out, so what remains between the two sides is how each compensates.
    const auto chain = Qv_TransformCache::transform(links, Qv_ColorWorld_LCMS::doubleFormat(3),
                                                    Qv_ColorWorld_LCMS::doubleFormat(3), Precision::exact);
    QVERIFY(chain);
    double worst = 0.0;
    const std::vector<cmsUInt16Number> grid = rgbGrid(9);
    for (size_t i = 0; i < grid.size() / 3; ++i) {
        double rgb[3], expected[3], actual[3];
        for (int k = 0; k < 3; ++k)
            rgb[k] = grid[3 * i + k] / 65535.0;
        stock(rgb, expected);
        chain->apply(rgb, actual, 1);
        for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(actual[k] - expected[k]));
    }
    QVERIFY2(worst < 1e-5, qPrintable(QString("%1 apart").arg(worst)));
}

// QTEST_GUILESS_MAIN provides main without a GUI application; the moc include supplies the
// metadata for the slots.
QTEST_GUILESS_MAIN(TestTransformCache)
#include "tst_transformcache.moc"
