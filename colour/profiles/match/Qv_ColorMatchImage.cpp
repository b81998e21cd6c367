/*
 * Runs whole images through a match. The Qv_ColorImageIF overload checks sizes and colour spaces,
 * builds the worlds, and picks the direct world or the compensated image world. For a camera input
 * it first converts the source into a temporary 16-bit XYZ image. The QImage overload wraps both
 * images as RGB colour images and defers to it. A separate routine applies black-point
 * compensation in place to 16-bit XYZ image data.
 */
#include "colour/profiles/match/Qv_ColorMatch.h"

#include "colour/profiles/image/Qv_ColorImage.h"
#include "colour/profiles/match/ConnectionWhite.h"

#include <QImage>

#include <cmath>
#include <memory>

using Space = Qv_ColorProfileIF::eColorSpace;

namespace {

constexpr Space kRGB = static_cast<Space>(fourcc("RGB "));
constexpr Space kXYZ = static_cast<Space>(fourcc("XYZ "));

} // namespace

bool Qv_ColorMatch::applyBlackPointCompensation(Qv_ColorImageIF& image) const
{
    const double c = blackPointCompensationScaleFactor();
    // Only 16-bit XYZ images with at least three channels are touched; channels past the third are
    // left as they are.
    if (!(c > 0.0) || image.colorSpace() != kXYZ || !image.isWordEntry() || image.channels() < 3)
        return false;
    const Qv_ColorimetryIF::XYZColor white = ConnectionWhite::d50().toXYZ();
    const double d50[3] = {white.X, white.Y, white.Z};
    for (int r = 0; r < image.height(); ++r)
        for (int col = 0; col < image.width(); ++col)
            for (int k = 0; k < 3; ++k) {
                unsigned char* p = image.data(r, col, k);
                // Entries are read on the Y = 100 scale: 32768 / 327.68 = 100.
                const double v = Qv_ColorImage::readEntry(p, true) / 327.68;
                const double w = std::round((d50[k] * (1.0 - c) + v * c) * 327.68); // halves away from zero
                // Clamped before the unsigned conversion, because a negative double converted to
                // unsigned is undefined.
                Qv_ColorImage::writeEntry(p, true, unsigned(w < 0.0 ? 0.0 : w > 65535.0 ? 65535.0 : w));
            }
    return true;
}

bool Qv_ColorMatch::matchImage(const Qv_ColorImageIF& src, Qv_ColorImageIF& dst, const double* neutral) const
{
    if (src.width() != dst.width() || src.height() != dst.height() || src.colorSpace() != m_inputSpace ||
        dst.colorSpace() != m_outputSpace)
        return false;
    if (!ensureWorlds())
        return false;
    // A direct world is used as it stands; only the two-stage case needs the compensated image
    // world.
    const Qv_ColorWorldIF* world = m_direct ? m_direct : compensatedImageWorld();
    if (!world)
        return false;
    // Computed in long long: 50000 × 50000 is 2.5e9 pixels, past the int range.
    const long long pixels = m_imagePixels > 0 ? m_imagePixels : static_cast<long long>(src.width()) * src.height();
    if (!isCameraInput())
        return world->matchImagePart(src, dst, pixels);
    std::unique_ptr<Qv_ColorImageIF> xyz(
        Qv_ColorImageIF::createColorImage(src.width(), src.height(), kXYZ, 16, 3, 0, false));
    // The camera profile fills the XYZ image, using neutral if given, and the world converts that
    // to dst.
    return xyz && cameraImageToXYZ(src, *xyz, neutral) && world->matchImagePart(*xyz, dst, pixels);
}

bool Qv_ColorMatch::matchImage(const QImage& src, QImage& dst) const
{
    // The source view is made first: should dst share its pixels with src or other copies
    // (or be src), the writing view detaches dst and the source view keeps reading the
    // pixels the copies still hold.
    std::unique_ptr<Qv_ColorImageIF> in(Qv_ColorImageIF::createColorImage(src, kRGB));
    if (!in)
        return false;
    std::unique_ptr<Qv_ColorImageIF> out(Qv_ColorImageIF::createColorImage(dst, kRGB));
    // Both sides are wrapped as RGB, and no camera neutral is passed.
    return out && matchImage(*in, *out, nullptr);
}
