#include "app/collection/Qv_Tarvik_CameraGamutMap.h"

#include "app/collection/Qv_Tarvik_ChainGamutMap.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"
#include "image/core/RowBands.h"

#include <QPoint>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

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

// The pixels whose CIELab words lie at an end of what the conversion writes (L* 100, a* and
// b* -128 and 127: Little CMS stops the version 2 encoding there), where a colour beyond was
// clipped. Black's L* of 0 is no end: XYZ has no darker colour.
std::vector<QPoint> atTheEnds(const Qv_ColorImageIF& lab)
{
    constexpr quint16 top = 0xFF00;
    const long long column = lab.columnOffset(), channel = lab.channelOffset();
    std::vector<QPoint> points;
    for (int y = 0; y < lab.height(); ++y) {
        const unsigned char* p = lab.data(y);
        for (int x = 0; x < lab.width(); ++x, p += column) {
            const quint16 l = wordAt(p), a = wordAt(p + channel), b = wordAt(p + 2 * channel);
            if (l >= top || a == 0 || a >= top || b == 0 || b >= top)
                points.push_back(QPoint(x, y));
        }
    }
    return points;
}

// The map's verdicts for `points` judged again from their XYZ, gathered into rows of an image:
// every pixel of an XYZ source takes the exact conversions, which the map's bands of rows
// spread over the threads, where one long row would leave them to one. The last row is filled
// up with its last point.
bool judgeFromXyz(QImage& map, const std::vector<QPoint>& points, const Qv_ColorImageIF& xyz,
                  const Qv_ColorProfileIF& xyzProfile, const std::vector<Qv_ChainLink>& after,
                  const Qv_ColorProfileIF& lab, double threshold, int threads,
                  const std::function<bool()>& cancelled, const std::function<void()>& slow)
{
    constexpr int kWidth = 256;
    const int n = int(points.size());
    const int width = std::min(n, kWidth);
    const int height = (n + width - 1) / width;
    std::unique_ptr<Qv_ColorImageIF> gathered(
        Qv_ColorImageIF::createColorImage(width, height, Qv_ColorProfileIF::csXYZ, 16, 3, 0, false));
    if (!gathered)
        return false;
    for (int i = 0; i < width * height; ++i) {
        const QPoint p = points[size_t(std::min(i, n - 1))];
        for (int k = 0; k < 3; ++k)
            std::memcpy(gathered->data(i / width, i % width, k), xyz.data(p.y(), p.x(), k), 2);
    }
    const QImage verdicts = Qv_Tarvik_ChainGamutMap::create(*gathered, chainFrom(&xyzProfile, after), lab,
                                                            threshold, threads, cancelled, slow);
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
    const std::vector<QPoint> ends = atTheEnds(cameraLab);
    if (!ends.empty() &&
        !judgeFromXyz(map, ends, cameraXyz, *xyzProfile, after, lab, threshold, threads, cancelled, once))
        return QImage();
    return map;
}
