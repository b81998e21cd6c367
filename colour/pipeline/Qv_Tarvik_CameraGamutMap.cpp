#include "colour/pipeline/Qv_Tarvik_CameraGamutMap.h"

#include "colour/pipeline/Qv_Tarvik_ChainGamutMap.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/lcms/LcmsXyzWordLab.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"
#include "colour/maths/toolkit/RowBands.h"

#include <QByteArray>
#include <QPoint>

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

Qv_ChainLink relativeLink(const Qv_ColorProfileIF* profile)
{
    return {profile, Qv_ColorWorldIF::relativeColorimetric, Qv_ColorMatchIF::c_blackPointComp_auto,
            Qv_ColorMatchIF::c_blackPointComp_auto};
}

std::vector<Qv_ChainLink> chainFrom(const Qv_ColorProfileIF* first, const std::vector<Qv_ChainLink>& after)
{
    std::vector<Qv_ChainLink> chain{relativeLink(first)};
    chain.insert(chain.end(), after.begin(), after.end());
    return chain;
}

// Rows [first, last) of an image, over its memory.
std::unique_ptr<Qv_ColorImageIF> rowsOf(const Qv_ColorImageIF& image, int first, int last)
{
    return std::unique_ptr<Qv_ColorImageIF>(Qv_ColorImageIF::createColorImage(
        const_cast<unsigned char*>(image.data(first)), image.width(), last - first, image.colorSpace(),
        image.bytesPerChannel() * 8, image.channels(), image.rowOffset(), image.columnOffset(),
        image.channelOffset()));
}

// The camera profile's own conversion into 16-bit XYZ, on bands of rows.
bool cameraToXyz(const Qv_ColorImageIF& camera, const Qv_ColorProfileIF& cameraProfile, double temperature,
                 const double* neutral, Qv_ColorImageIF& xyz, int threads)
{
    const std::unique_ptr<Qv_ColorProfileIF> profile(Qv_ColorProfileIF::createProfile(cameraProfile));
    const auto* dcp = dynamic_cast<const Qv_ColorProfileDCPIF*>(profile.get());
    if (!dcp)
        return false;
    profile->setTemperature(temperature);
    std::atomic<bool> ok{true};
    inBands(camera.height(), camera.width(), std::max(1, threads), [&](int first, int last) {
        const std::unique_ptr<Qv_ColorImageIF> in = rowsOf(camera, first, last),
                                               out = rowsOf(xyz, first, last);
        if (!in || !out || !dcp->matchImage(*in, *out, neutral))
            ok = false;
    });
    return ok;
}

quint16 wordAt(const unsigned char* p)
{
    quint16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// CIELab wide enough for every colour a 16-bit XYZ word holds (X, Y and Z below 2: L* up to
// 130, a* from -561 to 569, b* from -241 to 224), on three 16-bit channels: the colours beyond
// what 16-bit CIELab holds get a table of their own over it. The ranges of L*, a* and b*, and
// the profile that takes the channels into CIELab.
constexpr double kWideL = 131.0, kWideA = 570.0, kWideB = 245.0;

// What a colour's CIELab in the wide encoding may differ by from the colour of its XYZ word
// (CIEDE2000): half a step of each channel, and the profile's matrix stored in s15Fixed16
// numbers, are about 0.015 in CIELab, and CIEDE2000 counts at most sqrt(4.5) times that for
// the colour and as much for a rendering that follows it. Held generously: it only sends more
// pixels to the exact conversions.
constexpr double kWideEncodingError = 0.1;

// A colour-space profile (three channels, PCS CIELab, version 4) whose A2B0 is the wide
// encoding's scale: channel k / 65535 runs over its range. Null when Little CMS cannot write it.
QByteArray wideLabBytes()
{
    cmsContext context = cmsCreateContext(nullptr, nullptr);
    if (!context)
        return QByteArray();
    QByteArray bytes;
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(context);
    cmsPipeline* lut = cmsPipelineAlloc(context, 3, 3);
    cmsToneCurve* identity = cmsBuildGamma(context, 1.0);
    if (profile && lut && identity) {
        cmsSetProfileVersion(profile, 4.3);
        cmsSetDeviceClass(profile, cmsSigColorSpaceClass);
        cmsSetColorSpace(profile, cmsSig3colorData);
        cmsSetPCS(profile, cmsSigLabData);
        // The version 4 PCS encoding of CIELab: L* / 100, (a* + 128) / 255, (b* + 128) / 255.
        const cmsFloat64Number scale[9] = {kWideL / 100.0, 0, 0, 0, 2.0 * kWideA / 255.0, 0,
                                           0, 0, 2.0 * kWideB / 255.0};
        const cmsFloat64Number offset[3] = {0.0, (128.0 - kWideA) / 255.0, (128.0 - kWideB) / 255.0};
        cmsToneCurve* curves[3] = {identity, identity, identity};
        cmsMLU* description = cmsMLUalloc(context, 1);
        const bool ok = description && cmsMLUsetASCII(description, "en", "US", "Wide CIELab") &&
                        cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(context, 3, curves)) &&
                        cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocMatrix(context, 3, 3, scale, offset)) &&
                        cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(context, 3, curves)) &&
                        cmsWriteTag(profile, cmsSigAToB0Tag, lut) &&
                        cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ()) &&
                        cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
        cmsUInt32Number size = 0;
        if (ok && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
            bytes.resize(int(size));
            if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
                bytes.clear();
        }
        if (description)
            cmsMLUfree(description);
    }
    if (identity)
        cmsFreeToneCurve(identity);
    if (lut)
        cmsPipelineFree(lut);
    if (profile)
        cmsCloseProfile(profile);
    cmsDeleteContext(context);
    return bytes;
}

// The wide encoding's profile; each map its own copy (a profile is used by one thread at a
// time while transforms are built), its bytes made once.
std::unique_ptr<Qv_ColorProfileIF> wideLabProfile()
{
    static const QByteArray bytes = wideLabBytes();
    if (bytes.isEmpty())
        return nullptr;
    std::unique_ptr<Qv_ColorProfileIF> profile(Qv_ColorProfileIF::createProfile(bytes));
    return profile && profile->isValid() ? std::move(profile) : nullptr;
}

quint16 wideWord(double v, double low, double high)
{
    return quint16(std::lround(std::min(65535.0, std::max(0.0, (v - low) / (high - low) * 65535.0))));
}

// The pixels whose CIELab words lie at an end of what the conversion writes (L* 100, a* and
// b* -128 and 127: Little CMS stops the version 2 encoding there), where a colour beyond was
// clipped. Black's L* of 0 is no end: XYZ has no darker colour.
std::vector<QPoint> atTheEnds(const Qv_ColorImageIF& lab, int threads)
{
    constexpr quint16 top = 0xFF00;
    const long long column = lab.columnOffset(), channel = lab.channelOffset();
    const int width = lab.width(), height = lab.height();
    // Bands of rows on the threads, joined in the image's order.
    std::vector<std::vector<QPoint>> found(std::size_t(std::max(1, threads)));
    std::atomic<int> next{0};
    inBands(height, width, std::max(1, threads), [&](int first, int last) {
        std::vector<QPoint>& points = found[std::size_t(next++)];
        points.clear();
        for (int y = first; y < last; ++y) {
            const unsigned char* p = lab.data(y);
            for (int x = 0; x < width; ++x, p += column) {
                const quint16 l = wordAt(p), a = wordAt(p + channel), b = wordAt(p + 2 * channel);
                if (l >= top || a == 0 || a >= top || b == 0 || b >= top)
                    points.push_back(QPoint(x, y));
            }
        }
    });
    std::sort(found.begin(), found.end(), [](const std::vector<QPoint>& a, const std::vector<QPoint>& b) {
        return !a.empty() && (b.empty() || a.front().y() < b.front().y());
    });
    std::vector<QPoint> points;
    for (const std::vector<QPoint>& band : found)
        points.insert(points.end(), band.begin(), band.end());
    return points;
}

// The map's verdicts for `points` judged again from their XYZ, gathered into rows of an image:
// a table over their CIELab in the wide encoding settles most of them, and the rest take the
// exact conversions from XYZ. The map's bands of rows spread the work over the threads, where
// one long row would leave it to one. The last row is filled up with its last point. A link
// at relative colorimetric intent with black-point compensation would compensate from the
// wide encoding's black, not from XYZ's: such a chain judges every point from XYZ.
bool judgeFromXyz(QImage& map, const std::vector<QPoint>& points, const Qv_ColorImageIF& xyz,
                  const Qv_ColorProfileIF& xyzProfile, const std::vector<Qv_ChainLink>& after,
                  const Qv_ColorProfileIF& lab, double threshold, int threads,
                  const std::function<bool()>& cancelled, const std::function<void()>& slow)
{
    constexpr int kWidth = 256;
    const int n = int(points.size());
    const int width = std::min(n, kWidth);
    const int height = (n + width - 1) / width;
    const bool compensated = after.front().intent == Qv_ColorWorldIF::relativeColorimetricBPC;
    const std::unique_ptr<Qv_ColorProfileIF> wideProfile = compensated ? nullptr : wideLabProfile();
    std::unique_ptr<Qv_ColorImageIF> gathered(
        Qv_ColorImageIF::createColorImage(width, height, Qv_ColorProfileIF::csXYZ, 16, 3, 0, false));
    std::unique_ptr<Qv_ColorImageIF> wide(
        wideProfile ? Qv_ColorImageIF::createColorImage(width, height, Qv_ColorProfileIF::cs3CLR, 16, 3, 0, false)
                    : nullptr);
    if (!gathered || (wideProfile && !wide))
        return false;
    const float* const f[3] = {LcmsXyzWordLab::f(0), LcmsXyzWordLab::f(1), LcmsXyzWordLab::f(2)};
    const long long fromColumn = xyz.columnOffset(), fromChannel = xyz.channelOffset();
    const long long toColumn = gathered->columnOffset(), toChannel = gathered->channelOffset();
    const long long wideColumn = wide ? wide->columnOffset() : 0, wideChannel = wide ? wide->channelOffset() : 0;
    for (int i = 0; i < width * height; ++i) {
        const QPoint p = points[size_t(std::min(i, n - 1))];
        const unsigned char* from = xyz.data(p.y()) + p.x() * fromColumn;
        unsigned char* to = gathered->data(i / width) + (i % width) * toColumn;
        quint16 words[3];
        for (int k = 0; k < 3; ++k) {
            words[k] = wordAt(from + k * fromChannel);
            std::memcpy(to + k * toChannel, &words[k], 2);
        }
        if (!wide)
            continue;
        const double fx = f[0][words[0]], fy = f[1][words[1]], fz = f[2][words[2]];
        const quint16 encoded[3] = {wideWord(116.0 * fy - 16.0, 0.0, kWideL),
                                    wideWord(500.0 * (fx - fy), -kWideA, kWideA),
                                    wideWord(200.0 * (fy - fz), -kWideB, kWideB)};
        unsigned char* toWide = wide->data(i / width) + (i % width) * wideColumn;
        for (int k = 0; k < 3; ++k)
            std::memcpy(toWide + k * wideChannel, &encoded[k], 2);
    }
    const std::vector<Qv_ChainLink> exactChain = chainFrom(&xyzProfile, after);
    const QImage verdicts =
        wide ? Qv_Tarvik_ChainGamutMap::create(*wide, chainFrom(wideProfile.get(), after), *gathered, exactChain,
                                               kWideEncodingError, lab, threshold, threads, cancelled, slow)
             : Qv_Tarvik_ChainGamutMap::create(*gathered, exactChain, lab, threshold, threads, cancelled, slow);
    if (verdicts.isNull())
        return false;
    for (int i = 0; i < n; ++i) {
        const QPoint p = points[size_t(i)];
        uchar& byte = map.scanLine(p.y())[p.x() >> 3];
        const auto bit = uchar(1u << (p.x() & 7));
        const int column = i % width;
        const bool marked = (verdicts.constScanLine(i / width)[column >> 3] >> (column & 7)) & 1;
        byte = marked ? uchar(byte | bit) : uchar(byte & ~bit);
    }
    return true;
}

} // namespace

QImage Qv_Tarvik_CameraGamutMap::create(const Qv_ColorImageIF& camera, const Qv_ColorProfileIF& cameraProfile,
                                        double temperature, const double* neutral,
                                        const std::vector<Qv_ChainLink>& after, const Qv_ColorProfileIF& lab,
                                        double threshold, int threads, const std::function<bool()>& cancelled,
                                        const std::function<void()>& slow)
{
    if (after.empty())
        return QImage();
    if (slow)
        slow();
    const int w = camera.width();
    const int h = camera.height();
    std::unique_ptr<Qv_ColorProfileIF> xyzProfile(Qv_ColorProfileIF::createXYZProfile());
    std::unique_ptr<Qv_ColorImageIF> xyz(
        Qv_ColorImageIF::createColorImage(w, h, Qv_ColorProfileIF::csXYZ, 16, 3, 0, false));
    std::unique_ptr<Qv_ColorImageIF> labImage(
        Qv_ColorImageIF::createColorImage(w, h, Qv_ColorProfileIF::csLab, 16, 3, 0, false));
    if (!xyzProfile || !xyz || !labImage)
        return QImage();
    // A camera profile's colours are relative to D50 whatever the intent; the intents begin
    // with the next link.
    const auto stop = [&cancelled] { return cancelled && cancelled(); };
    if (!cameraToXyz(camera, cameraProfile, temperature, neutral, *xyz, threads) || stop() ||
        !Qv_TransformCache::convertImage({relativeLink(xyzProfile.get()), relativeLink(&lab)}, *xyz,
                                         *labImage, Qv_TransformCache::Precision::exact, threads, cancelled))
        return QImage();
    return create(*labImage, *xyz, after, lab, threshold, threads, cancelled);
}

QImage Qv_Tarvik_CameraGamutMap::create(const Qv_ColorImageIF& cameraLab, const Qv_ColorImageIF& cameraXyz,
                                        const std::vector<Qv_ChainLink>& after, const Qv_ColorProfileIF& lab,
                                        double threshold, int threads, const std::function<bool()>& cancelled,
                                        const std::function<void()>& slow)
{
    if (after.empty() || cameraLab.width() != cameraXyz.width() || cameraLab.height() != cameraXyz.height())
        return QImage();
    std::unique_ptr<Qv_ColorProfileIF> xyzProfile(Qv_ColorProfileIF::createXYZProfile());
    if (!xyzProfile)
        return QImage();
    // Either of the two passes may be the slow one; the caller hears of it once.
    bool told = false;
    const std::function<void()> once = [&] {
        if (slow && !told) {
            told = true;
            slow();
        }
    };
    QImage map = Qv_Tarvik_ChainGamutMap::create(cameraLab, chainFrom(&lab, after), lab, threshold, threads,
                                                 cancelled, once);
    if (map.isNull())
        return QImage();
    const std::vector<QPoint> ends = atTheEnds(cameraLab, threads);
    if (!ends.empty() &&
        !judgeFromXyz(map, ends, cameraXyz, *xyzProfile, after, lab, threshold, threads, cancelled, once))
        return QImage();
    return map;
}
