#include "colour/pipeline/Qv_Tarvik_CameraView.h"

#include "colour/maths/FourCC.h"
#include "colour/profiles/dcp/DcpViewTable.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCP.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/lcms/LcmsMatrixShaperEncoder.h"
#include "colour/profiles/lcms/Qv_LcmsImageRows.h"
#include "colour/profiles/match/Qv_TransformCache.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

namespace {

std::unique_ptr<Qv_ColorImageIF> wordImage(int width, int height, Qv_ColorProfileIF::eColorSpace space)
{
    try {
        return std::unique_ptr<Qv_ColorImageIF>(
            Qv_ColorImageIF::createColorImage(width, height, space, 16, 3, 0, false));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The encoder into the first profile, built once per profile and kept with the transforms:
// inverting its tone curves takes some 65536 evaluations each, which would otherwise hold up
// every request before its threads start.
std::shared_ptr<const LcmsMatrixShaperEncoder> encoderOf(const Qv_ColorProfileIF& first)
{
    constexpr std::uint32_t kKind = fourcc("mse1") & 0x7fffffffu;
    return std::static_pointer_cast<const LcmsMatrixShaperEncoder>(
        Qv_TransformCache::derived({Qv_ChainLink{&first}}, 0, 0, kKind, [&first] {
            return std::shared_ptr<const void>(
                std::shared_ptr<const LcmsMatrixShaperEncoder>(LcmsMatrixShaperEncoder::create(first)));
        }));
}

// One set of the map's colour images, handed on from request to request: fresh memory of a whole
// image's size costs a fault per page, a good part of what the map adds to a view on two threads.
std::mutex spareMutex;
Qv_Tarvik_CameraView::Colours spare;

Qv_Tarvik_CameraView::Colours takeSpare(int width, int height)
{
    std::lock_guard<std::mutex> lock(spareMutex);
    Qv_Tarvik_CameraView::Colours taken;
    if (spare.lab && spare.xyz && spare.lab->width() == width && spare.lab->height() == height &&
        spare.xyz->width() == width && spare.xyz->height() == height)
        taken = std::move(spare);
    spare = Qv_Tarvik_CameraView::Colours();
    return taken;
}

} // namespace

void Qv_Tarvik_CameraView::keepForNext(Colours&& colours)
{
    std::lock_guard<std::mutex> lock(spareMutex);
    spare = std::move(colours);
}

bool Qv_Tarvik_CameraView::convert(const Qv_ColorImageIF& camera, Qv_ColorProfileIF& cameraProfile,
                                   double temperature, const double* whiteBalance,
                                   const std::vector<Qv_ChainLink>& chain, Qv_ColorImageIF& destination,
                                   bool withMapColours, int threads, Colours& colours,
                                   const std::function<bool()>& cancelled,
                                   const std::function<void(int, int)>& bandDone)
{
    auto* dcp = dynamic_cast<Qv_ColorProfileDCP*>(&cameraProfile);
    const int w = camera.width(), h = camera.height();
    if (!dcp || camera.channels() != 3 || chain.size() < 2 || !chain.front().profile ||
        !chain.back().profile || destination.width() != w || destination.height() != h)
        return false;
    const std::shared_ptr<const LcmsMatrixShaperEncoder> encoder = encoderOf(*chain.front().profile);
    if (!encoder)
        return false;
    dcp->setTemperature(temperature);
    const std::unique_ptr<DcpViewTable> table = DcpViewTable::create(*dcp, whiteBalance);
    if (!table)
        return false;

    // A band of a few thousand pixels: its device values stay in the nearest caches between
    // the two steps, and there are bands enough to share among the threads and to hear a
    // cancel soon.
    constexpr int pixelsPerBand = 1 << 14;
    const int rowsPerBand = std::max(1, pixelsPerBand / std::max(1, w));
    const int workers = std::max(1, threads);
    std::vector<std::unique_ptr<Qv_ColorImageIF>> bands(static_cast<std::size_t>(workers));
    for (std::unique_ptr<Qv_ColorImageIF>& band : bands)
        if (!(band =
                  wordImage(std::max(1, w), std::max(1, std::min(h, rowsPerBand)), Qv_ColorProfileIF::csRGB)))
            return false;

    // The rest of the chain reads the band as Little CMS reads a 16-bit image in the first
    // profile's space, and writes the destination in place.
    const auto space = [](const Qv_ColorProfileIF& p) { return cmsColorSpaceSignature(p.dataColorSpace()); };
    const cmsColorSpaceSignature outputSpace = space(*chain.back().profile);
    if (std::uint32_t(destination.colorSpace()) != std::uint32_t(outputSpace))
        return false;
    cmsUInt32Number inputFormat = 0, outputFormat = 0;
    long long inputShift = 0, outputShift = 0;
    if (!Qv_LcmsImageRows::directFormat(*bands.front(), 3, PT_RGB, inputFormat, inputShift) ||
        !Qv_LcmsImageRows::directFormat(destination, int(cmsChannelsOf(outputSpace)),
                                        std::max(0, _cmsLCMScolorSpace(outputSpace)), outputFormat,
                                        outputShift))
        return false;
    const std::shared_ptr<const Qv_SharedTransform> rest = Qv_TransformCache::transform(
        chain, inputFormat, outputFormat, Qv_TransformCache::Precision::precalculated);
    if (!rest)
        return false;

    if (withMapColours) {
        colours = takeSpare(w, h);
        if (!colours.lab)
            colours.lab = wordImage(w, h, Qv_ColorProfileIF::csLab);
        if (!colours.xyz)
            colours.xyz = wordImage(w, h, Qv_ColorProfileIF::csXYZ);
        if (!colours.lab || !colours.xyz)
            return false;
    }
    std::atomic<bool> ok{true};
    const int bandCount = (h + rowsPerBand - 1) / rowsPerBand;
    const bool whole =
        Qv_TransformCache::forEachItem(bandCount, workers, cancelled, [&](int item, int worker) {
            const int first = item * rowsPerBand;
            const int end = std::min(h, first + rowsPerBand);
            Qv_ColorImageIF& band = *bands[std::size_t(worker)];
            const DcpViewTable::Outputs outputs{colours.lab.get(), colours.xyz.get(), &band, encoder.get(),
                                                first};
            if (!table->convert(camera, first, end, outputs)) {
                ok = false;
                return;
            }
            for (int y = first; y < end; ++y)
                rest->apply(band.data(y - first) + inputShift, destination.data(y) + outputShift,
                            unsigned(w));
            if (bandDone)
                bandDone(first, end);
        });
    return whole && ok;
}
