#include "app/collection/Qv_Tarvik_CameraView.h"

#include "colour/maths/FourCC.h"
#include "colour/profiles/dcp/DcpViewTable.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCP.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/lcms/LcmsMatrixShaperEncoder.h"
#include "colour/profiles/match/Qv_TransformCache.h"
#include "image/core/RowBands.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace {

std::unique_ptr<Qv_ColorImageIF> wordImage(int width, int height, Qv_ColorProfileIF::eColorSpace space)
{
    try {
        return std::unique_ptr<Qv_ColorImageIF>(Qv_ColorImageIF::createColorImage(width, height, space, 16, 3, 0, false));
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
            return std::shared_ptr<const void>(std::shared_ptr<const LcmsMatrixShaperEncoder>(
                LcmsMatrixShaperEncoder::create(first)));
        }));
}

} // namespace

bool Qv_Tarvik_CameraView::convert(const Qv_ColorImageIF& camera, Qv_ColorProfileIF& cameraProfile,
                                   double temperature, const double* whiteBalance, const Qv_ColorProfileIF& first,
                                   bool withMapColours, int threads, Colours& colours,
                                   const std::function<bool()>& cancelled)
{
    auto* dcp = dynamic_cast<Qv_ColorProfileDCP*>(&cameraProfile);
    if (!dcp || camera.channels() != 3)
        return false;
    const std::shared_ptr<const LcmsMatrixShaperEncoder> encoder = encoderOf(first);
    if (!encoder)
        return false;
    dcp->setTemperature(temperature);
    const std::unique_ptr<DcpViewTable> table = DcpViewTable::create(*dcp, whiteBalance);
    if (!table)
        return false;
    const int w = camera.width(), h = camera.height();
    colours.device = wordImage(w, h, Qv_ColorProfileIF::csRGB);
    if (withMapColours) {
        colours.lab = wordImage(w, h, Qv_ColorProfileIF::csLab);
        colours.xyz = wordImage(w, h, Qv_ColorProfileIF::csXYZ);
    }
    if (!colours.device || (withMapColours && (!colours.lab || !colours.xyz)))
        return false;
    const DcpViewTable::Outputs outputs{colours.lab.get(), colours.xyz.get(), colours.device.get(), encoder.get()};
    std::atomic<bool> ok{true};
    inBands(h, w, std::max(1, threads), [&](int from, int to) {
        // A few hundred thousand pixels at a time, so that a cancel is heard soon.
        constexpr long long pixelsPerStep = 1 << 18;
        const int rows = int(std::max(1LL, pixelsPerStep / std::max(1, w)));
        for (int y = from; y < to && ok; y += rows) {
            if (cancelled && cancelled()) {
                ok = false;
                return;
            }
            if (!table->convert(camera, y, std::min(to, y + rows), outputs))
                ok = false;
        }
    });
    return ok;
}
