#pragma once

#include <functional>
#include <memory>

class Qv_ColorImageIF;
class Qv_ColorProfileIF;

// A camera's pixels for the screen: converted once through the camera profile, for the white
// balance and temperature of the request, into the device values of the chain's first ICC
// profile after the camera's (an RGB matrix-shaper profile: a working space, or the monitor),
// from where the chain is one of ICC profiles as any other source's; and, for the
// gamut-warning map, into 16-bit CIELab (version 2 encoding) and the profile's 16-bit XYZ words.
// Bands of rows on up to `threads` threads. See DcpViewTable.
namespace Qv_Tarvik_CameraView {

struct Colours
{
    std::unique_ptr<Qv_ColorImageIF> device; // 16-bit RGB in the first profile's space
    std::unique_ptr<Qv_ColorImageIF> lab;    // only when asked for
    std::unique_ptr<Qv_ColorImageIF> xyz;    // only when asked for
};

// False when the camera profile does not convert the image's three channels, the first profile
// is no RGB matrix-shaper profile, memory is short or `cancelled` said yes. The camera profile
// takes the temperature: the caller's own copy.
bool convert(const Qv_ColorImageIF& camera, Qv_ColorProfileIF& cameraProfile, double temperature,
             const double* whiteBalance, const Qv_ColorProfileIF& first, bool withMapColours, int threads,
             Colours& colours, const std::function<bool()>& cancelled = {});

} // namespace Qv_Tarvik_CameraView
