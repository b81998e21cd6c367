#include "colour/profiles/match/Qv_ColorMatch.h"

#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"

#include <new>
#include <vector>

using C = Qv_ColorimetryIF;

// Camera values reach XYZ only through the camera profile's own conversion, never through the
// XYZ profile as though they were XYZ already.
bool Qv_ColorMatch::cameraToXYZ(const C::rgbColor* in, C::XYZColor* out, int count) const
{
    const auto* camera = dynamic_cast<const Qv_ColorProfileDCPIF*>(m_input);
    if (!camera || !in || !out || count < 1)
        return false;
    std::vector<C::xyzColor> xyz;
    try {
        xyz.resize(std::size_t(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!camera->matchColors(in, xyz.data(), count, nullptr))
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = xyz[std::size_t(i)].toXYZ();
    return true;
}

bool Qv_ColorMatch::cameraImageToXYZ(const Qv_ColorImageIF& src, Qv_ColorImageIF& xyz, const double* neutral) const
{
    const auto* camera = dynamic_cast<const Qv_ColorProfileDCPIF*>(m_input);
    return camera && camera->matchImage(src, xyz, neutral);
}
