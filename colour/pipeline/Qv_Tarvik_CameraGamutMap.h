#pragma once

#include "colour/profiles/match/Qv_TransformCache.h"

#include <QImage>

#include <functional>
#include <vector>

class Qv_ColorImageIF;
class Qv_ColorProfileIF;

// The gamut-warning map of a camera's pixels, which only the camera profile converts and so
// take their chain one step at a time. The camera's CIE XYZ, taken exactly into CIELab, starts
// a chain that Little CMS can link: CIELab, then the profiles after the camera's. The map then
// follows the rule of Qv_Tarvik_ChainGamutMap to the letter: the exact rendering decides the
// clip, both colours are compared at the last link's intent, and an absolute last link carries
// the white of the profile before it. (The 16-bit images of the steps are for the screen:
// their tables would move colours by more than the threshold, most of all in the shadows of
// linear XYZ.) CIELab rather than XYZ carries the colours on, as the chain map's table needs
// a perceptually even grid; the pixels beyond what 16-bit CIELab holds are judged from XYZ,
// most of them settled first by a table over a wider CIELab of their own.
namespace Qv_Tarvik_CameraGamutMap {

// `after`: the links after the camera's (a working space, say, then the output); their
// intents as in a chain. `temperature` and `neutral` as for the camera profile's conversion.
// Null when a conversion fails or `cancelled` said yes. Every pixel takes the exact
// conversions here: `slow`, when given, is called first.
QImage create(const Qv_ColorImageIF& camera, const Qv_ColorProfileIF& cameraProfile, double temperature,
              const double* neutral, const std::vector<Qv_ChainLink>& after, const Qv_ColorProfileIF& lab,
              double threshold, int threads, const std::function<bool()>& cancelled = {},
              const std::function<void()>& slow = {});

// The same from the camera's colours as a conversion for the screen already gave them: their
// 16-bit CIELab (version 2 encoding) and the camera profile's 16-bit XYZ words, which judge the
// pixels at an end of what CIELab holds. `slow`, when given, is called once before the long
// part of a map that is not quick to make (see Qv_Tarvik_ChainGamutMap::create).
QImage create(const Qv_ColorImageIF& cameraLab, const Qv_ColorImageIF& cameraXyz,
              const std::vector<Qv_ChainLink>& after, const Qv_ColorProfileIF& lab, double threshold, int threads,
              const std::function<bool()>& cancelled = {}, const std::function<void()>& slow = {});

} // namespace Qv_Tarvik_CameraGamutMap
