/*
 * Converts arrays of RGB, CMYK, XYZ and Lab colours between the match's input and output profiles.
 * Each checking overload first rejects null arrays, a count below one, the wrong pair of profile
 * spaces or a failure of ensureWorlds. It then takes one of two paths: a single direct world when
 * m_direct is set, or m_toXYZ into XYZ, black-point compensation in XYZ, and m_fromXYZ out. A
 * camera-profile input reaches XYZ through cameraToXYZ instead of m_toXYZ. Lab on the connection
 * side is converted to and from XYZ against kD50, and the in-place overloads pass one array as
 * both input and output.
 */
#include "colour/profiles/match/Qv_ColorMatch.h"

#include "colour/profiles/lcms/Qv_ColorWorld_LCMS.h"
#include "colour/profiles/match/ConnectionWhite.h"

#include <new>
#include <vector>

using C = Qv_ColorimetryIF;
using Space = Qv_ColorProfileIF::eColorSpace;

namespace {

constexpr Space kRGB = static_cast<Space>(fourcc("RGB "));
constexpr Space kXYZ = static_cast<Space>(fourcc("XYZ "));
constexpr Space kLab = static_cast<Space>(fourcc("Lab "));
constexpr Space kCMYK = static_cast<Space>(fourcc("CMYK"));

// Fetched once at static initialisation; it is both the white the black is pulled towards and the
// white for every Lab conversion here.
const C::XYZColor kD50 = ConnectionWhite::d50().toXYZ();

// A scratch array of count XYZ colours, or none when memory runs out.
bool scratch(std::vector<C::XYZColor>& v, int count)
{
    try {
        // Zero-filled; every caller has already rejected a count below one, so the size is always
        // positive.
        v.assign(std::size_t(count), C::XYZColor{0.0, 0.0, 0.0});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

bool Qv_ColorMatch::applyBlackPointCompensation(const C::XYZColor* in, C::XYZColor* out, int count) const
{
    // Each component is blended towards the D50 white by weight c. With c = 0.9, X = 0 becomes 0.1
    // × kD50.X, while X equal to kD50.X stays put. With c = 1, colours pass unchanged.
    const double c = blackPointCompensationScaleFactor();
    // The negated comparison also rejects a NaN factor. A zero or negative factor fails the call,
    // and with it every two-stage conversion built on it.
    if (!in || !out || count < 1 || !(c > 0.0))
        return false;
    for (int i = 0; i < count; ++i) {
        // Each component reads only its own input before writing, so in and out may be the same
        // array, as the in-place overload passes.
        out[i].X = in[i].X * c + kD50.X * (1.0 - c);
        out[i].Y = in[i].Y * c + kD50.Y * (1.0 - c);
        out[i].Z = in[i].Z * c + kD50.Z * (1.0 - c);
    }
    return true;
}

bool Qv_ColorMatch::applyBlackPointCompensation(C::XYZColor* colors, int count) const
{
    return applyBlackPointCompensation(colors, colors, count);
}

bool Qv_ColorMatch::matchColors(C::rgbColor* colors, int count) const
{
    return matchColors(colors, colors, count);
}

bool Qv_ColorMatch::matchColors(const C::rgbColor* in, C::rgbColor* out, int count) const
{
    if (!in || !out || count < 1 || !spacesAre(kRGB, kRGB) || !ensureWorlds())
        return false;
    std::vector<C::XYZColor> xyz;
    if (isCameraInput()) {
        // A camera input needs either a direct world or m_fromXYZ; m_toXYZ plays no part, since
        // cameraToXYZ takes its place.
        if (!m_direct && !m_fromXYZ)
            return false;
        if (!scratch(xyz, count) || !cameraToXYZ(in, xyz.data(), count))
            return false;
        // With a direct world, camera XYZ goes straight into it without compensation.
        if (m_direct)
            return m_direct->matchColors(xyz.data(), out, count);
        // Without one, the camera XYZ is compensated in place before leaving through m_fromXYZ.
        return applyBlackPointCompensation(xyz.data(), count) && m_fromXYZ->matchColors(xyz.data(), out, count);
    }
    if (m_direct)
        return m_direct->matchColors(in, out, count);
    return scratch(xyz, count) && m_toXYZ->matchColors(in, xyz.data(), count) &&
           applyBlackPointCompensation(xyz.data(), count) && m_fromXYZ->matchColors(xyz.data(), out, count);
}

bool Qv_ColorMatch::matchColors(const C::rgbColor* in, C::XYZColor* out, int count, bool useChad,
                                bool useLumi) const
{
    if (!in || !out || count < 1 || !spacesAre(kRGB, kXYZ) || !ensureWorlds())
        return false;
    if (isCameraInput()) {
        std::vector<C::XYZColor> xyz;
        if (!scratch(xyz, count) || !cameraToXYZ(in, xyz.data(), count))
            return false;
        // Only a direct world of the LCMS kind takes camera XYZ. Any other direct world fails the
        // call, and with none the compensated camera XYZ is the result.
        if (const auto* direct = dynamic_cast<const Qv_ColorWorld_LCMS*>(m_direct))
            return direct->matchColors(xyz.data(), out, count);
        return !m_direct && applyBlackPointCompensation(xyz.data(), out, count);
    }
    if (!m_direct)
        return m_toXYZ->matchColors(in, out, count) && applyBlackPointCompensation(out, count);
    if (!m_direct->matchColors(in, out, count))
        return false;
    // On the direct path, each XYZ is taken back to the profile's own white by the inverse
    // adaptation matrix, then scaled by the input luminance Y. A luminance of zero or less skips
    // the scaling.
    for (int i = 0; i < count; ++i) {
        double v[3] = {out[i].X, out[i].Y, out[i].Z};
        if (useChad)
            C::mult(m_inputChadInverse, v, v);
        if (useLumi && m_inputLumi.y > 0.0)
            C::mult(m_inputLumi.y, v, v);
        out[i] = {v[0], v[1], v[2]};
    }
    return true;
}

bool Qv_ColorMatch::matchColors(const C::XYZColor* in, C::rgbColor* out, int count, bool useChad,
                                bool useLumi) const
{
    if (!in || !out || count < 1 || !spacesAre(kXYZ, kRGB) || !ensureWorlds())
        return false;
    std::vector<C::XYZColor> xyz;
    // Without a direct world the flags are ignored: the input is compensated into scratch and
    // converted out, leaving in untouched.
    if (!m_direct)
        return scratch(xyz, count) && applyBlackPointCompensation(in, xyz.data(), count) &&
               m_fromXYZ->matchColors(xyz.data(), out, count);
    // With neither flag the caller's XYZ goes in unchanged; otherwise the adjusted values go into
    // a copy.
    if (!useChad && !useLumi)
        return m_direct->matchColors(in, out, count);
    if (!scratch(xyz, count))
        return false;
    for (int i = 0; i < count; ++i) {
        double v[3] = {in[i].X, in[i].Y, in[i].Z};
        // Reverses the RGB-to-XYZ adjustments: luminance is divided out first, so Y = 80 with an
        // output luminance Y of 80 becomes 1, then the adaptation matrix is applied.
        if (useLumi && m_outputLumi.y > 0.0)
            C::mult(1.0 / m_outputLumi.y, v, v);
        if (useChad)
            C::mult(m_outputChad, v, v);
        xyz[std::size_t(i)] = {v[0], v[1], v[2]};
    }
    return m_direct->matchColors(xyz.data(), out, count);
}

bool Qv_ColorMatch::matchColors(const C::rgbColor* in, C::LabColor* out, int count) const
{
    if (!in || !out || count < 1 || !spacesAre(kRGB, kLab) || !ensureWorlds())
        return false;
    std::vector<C::XYZColor> xyz;
    if (!scratch(xyz, count))
        return false;
    if (isCameraInput()) {
        // Camera XYZ relative to D50 goes on to the Lab profile as connection-space XYZ.
        if (!cameraToXYZ(in, xyz.data(), count))
            return false;
        if (const auto* direct = dynamic_cast<const Qv_ColorWorld_LCMS*>(m_direct))
            return direct->matchColors(xyz.data(), out, count);
        // A direct world that is not of the LCMS kind fails here, as in the XYZ overload.
        if (m_direct || !applyBlackPointCompensation(xyz.data(), count))
            return false;
    } else if (m_direct) {
        return m_direct->matchColors(in, out, count);
    } else if (!m_toXYZ->matchColors(in, xyz.data(), count) || !applyBlackPointCompensation(xyz.data(), count)) {
        return false;
    }
    // Reached by the camera path without a direct world and by the two-stage path; both leave
    // compensated XYZ in scratch.
    for (int i = 0; i < count; ++i)
        out[i] = xyz[std::size_t(i)].toLab(kD50);
    return true;
}

bool Qv_ColorMatch::matchColors(const C::cmykColor* in, C::LabColor* out, int count) const
{
    if (!in || !out || count < 1 || !spacesAre(kCMYK, kLab) || !ensureWorlds())
        return false;
    if (m_direct)
        return m_direct->matchColors(in, out, count);
    std::vector<C::XYZColor> xyz;
    if (!scratch(xyz, count) || !m_toXYZ->matchColors(in, xyz.data(), count) ||
        !applyBlackPointCompensation(xyz.data(), count))
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = xyz[std::size_t(i)].toLab(kD50);
    return true;
}

bool Qv_ColorMatch::matchColors(const C::LabColor* in, C::rgbColor* out, int count) const
{
    if (!in || !out || count < 1 || !spacesAre(kLab, kRGB) || !ensureWorlds())
        return false;
    if (m_direct)
        return m_direct->matchColors(in, out, count);
    std::vector<C::XYZColor> xyz;
    if (!scratch(xyz, count))
        return false;
    for (int i = 0; i < count; ++i)
        xyz[std::size_t(i)] = in[i].toXYZ(kD50);
    return applyBlackPointCompensation(xyz.data(), count) && m_fromXYZ->matchColors(xyz.data(), out, count);
}

bool Qv_ColorMatch::matchColors(const C::LabColor* in, C::cmykColor* out, int count) const
{
    if (!in || !out || count < 1 || !spacesAre(kLab, kCMYK) || !ensureWorlds())
        return false;
    if (m_direct)
        return m_direct->matchColors(in, out, count);
    std::vector<C::XYZColor> xyz;
    if (!scratch(xyz, count))
        return false;
    for (int i = 0; i < count; ++i)
        xyz[std::size_t(i)] = in[i].toXYZ(kD50);
    return applyBlackPointCompensation(xyz.data(), count) && m_fromXYZ->matchColors(xyz.data(), out, count);
}
