#pragma once

#include "colour/profiles/core/Qv_ColorProfileIF.h"

// The colour spaces as the image set-up, the readouts and the workers pass them: the ICC
// colour-space signature held in an int, as stored collections and signals carry it.
namespace Qv_Tarvik_SpaceNumbers {

constexpr int kNone = int(Qv_ColorProfileIF::csNone);
constexpr int kRGB = int(Qv_ColorProfileIF::csRGB);
constexpr int kCMY = int(Qv_ColorProfileIF::csCMY);
constexpr int kCMYK = int(Qv_ColorProfileIF::csCMYK);
constexpr int kLab = int(Qv_ColorProfileIF::csLab);
constexpr int kGRAY = int(Qv_ColorProfileIF::csGRAY);
constexpr int k1CLR = int(Qv_ColorProfileIF::cs1CLR);
constexpr int kNAME = int(Qv_ColorProfileIF::csNAME);

inline bool isMulti(int space)
{
    return Qv_ColorProfileIF::isMultiChannelSpace(Qv_ColorProfileIF::eColorSpace(space));
}

inline int channelsOf(int space)
{
    return Qv_ColorProfileIF::colorChannelsFromSpace(Qv_ColorProfileIF::eColorSpace(space));
}

} // namespace Qv_Tarvik_SpaceNumbers
