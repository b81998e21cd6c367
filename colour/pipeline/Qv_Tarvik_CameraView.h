#pragma once

#include <functional>
#include <memory>
#include <vector>

class Qv_ColorImageIF;
class Qv_ColorProfileIF;
struct Qv_ChainLink;

// A camera's pixels for the screen: converted once through the camera profile, for the white
// balance and temperature of the request, into the device values of the chain's first ICC
// profile after the camera's (an RGB matrix-shaper profile: a working space, or the monitor),
// from where the chain is one of ICC profiles as any other source's, through the transform
// cache's precalculated transform; and, for the gamut-warning map, into 16-bit CIELab (version 2
// encoding) and the profile's 16-bit XYZ words. Bands of rows on up to `threads` threads, each
// band through both steps while its device values are still in the processor's cache: they
// never fill a whole image. See DcpViewTable.
namespace Qv_Tarvik_CameraView {

struct Colours
{
    std::unique_ptr<Qv_ColorImageIF> lab; // only when asked for
    std::unique_ptr<Qv_ColorImageIF> xyz; // only when asked for
};

// `chain` runs from the first ICC profile after the camera's to the screen's; `destination`,
// the camera image's size, is in the last profile's colour space. bandDone(first, end) is
// called for each band of destination rows once written, in the thread that wrote it.
//
// False when the camera profile does not convert the image's three channels, the first profile
// is no RGB matrix-shaper profile, Little CMS has no transform of the chain for these images,
// memory is short or `cancelled` said yes. The camera profile takes the temperature: the
// caller's own copy.
bool convert(const Qv_ColorImageIF& camera, Qv_ColorProfileIF& cameraProfile, double temperature,
             const double* whiteBalance, const std::vector<Qv_ChainLink>& chain, Qv_ColorImageIF& destination,
             bool withMapColours, int threads, Colours& colours, const std::function<bool()>& cancelled = {},
             const std::function<void(int, int)>& bandDone = {});

// Hands the map's colour images on to the next request, which writes over them when it is of
// the same size; one set is kept, the last given.
void keepForNext(Colours&& colours);

} // namespace Qv_Tarvik_CameraView
