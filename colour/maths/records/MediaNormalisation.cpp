/*
 * Finds the media white and black of a measured set and rescales its colorimetry against them.
 * mGetMediaWhiteBlack picks the white and black patches: by lightness for RGB, and by ink sum for
 * ink spaces. mNormalizeToWhite and mGetBlackOffset build on that result. mExpandBlack stretches
 * every patch so that a given black maps to zero while the D50 white stays where it is.
 * mTranslateL remaps each patch's L through a curve whose control axes are swapped; Lab is read
 * from whichever of the device or measurement space holds colorimetry, with spectra taking
 * precedence.
 */
#include "colour/maths/records/CollectData.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/curves/Curves.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <climits>
#include <cmath>

namespace {

constexpr std::uint32_t kXYZ = fourcc("XYZ ");
constexpr std::uint32_t kLab = fourcc("Lab ");

// Truncating sum of the first n device values, held at the ends of int: a file may hold any
// value (1e10), and converting a float beyond int is undefined. False when a value is not a
// number, which says nothing about the ink.
bool inkSum(const float* channels, int n, int* out)
{
    int sum = 0;
    for (int c = 0; c < n; ++c) {
        // Each step is truncated before the next channel is added, so {50.7, 30.6} sums to 80, not
        // 81; a NaN in any channel makes the running value NaN and ends the loop.
        const float next = float(sum) + channels[c];
        if (std::isnan(next))
            return false;
        if (next >= 2147483648.0f)
            sum = INT_MAX;
        else if (next <= -2147483648.0f)
            sum = INT_MIN;
        else
            sum = static_cast<int>(next);
    }
    *out = sum;
    return true;
}

// Channels counted by the ink sum of a device space; 0 for spaces without media analysis.
int inkChannels(std::uint32_t space)
{
    if (space == fourcc("CMY "))
        return 3;
    if (space == fourcc("CMYK") || space == fourcc("4CLR"))
        return 4;
    // Spaces 5CLR to 8CLR count as many channels as their leading digit.
    for (int n = 5; n <= 8; ++n) {
        const char code[5] = {char('0' + n), 'C', 'L', 'R', '\0'};
        if (space == fourcc(code))
            return n;
    }
    return 0;
}

// Lab of patch i as the media functions read it; false when the set holds no colorimetry.
bool patchLab(const CollectData& set, int i, LABCol* lab)
{
    const G_COLOR& p = set.patches[i];
    // Precedence: a set with spectra or a Lab device space uses the stored Lab, then an XYZ device
    // space, then the measurement space; only XYZ sources are converted.
    if (set.hasSpectra || set.deviceSpace == kLab)
        *lab = p.lab;
    else if (set.deviceSpace == kXYZ)
        XYZ2Lab(&p.xyz, lab);
    else if (set.measSpace == kLab)
        *lab = p.lab;
    else if (set.measSpace == kXYZ)
        XYZ2Lab(&p.xyz, lab);
    else
        return false;
    return true;
}

} // namespace

short CollectData::mGetMediaWhiteBlack(XYZCol* white, XYZCol* black, LABCol* whiteLab, LABCol* blackLab,
                                       CMYKCol* blackDevice)
{
    *whiteLab = LABCol{-1, 0, 0};
    *blackLab = LABCol{999, 0, 0};
    if (count <= 0 || !patches)
        return kStatusNoPatches;
    const bool rgb = deviceSpace == fourcc("RGB ");
    const bool cmy = deviceSpace == fourcc("CMY ");
    const int inks = inkChannels(deviceSpace);
    if (!rgb && inks == 0)
        return kStatusWrongSpace;

    // mostInk matters only for CMY, where the black is the patch with the largest ink sum;
    // starting at 0 means a patch needs some ink to qualify, and ties keep the earlier patch.
    int mostInk = 0;
    for (int i = 0; i < count; ++i) {
        LABCol lab;
        if (!patchLab(*this, i, &lab))
            return kStatusNoColorimetry;
        const float* ch = patches[i].channels;
        if (rgb) {
            if (lab.L > whiteLab->L)
                *whiteLab = lab;
            if (lab.L < blackLab->L)
                *blackLab = lab;
            continue;
        }
        int sum = 0;
        const bool known = inkSum(ch, inks, &sum);
        // Every unprinted patch overwrites the white, so the last one with zero ink wins; a patch
        // whose sum is NaN is never taken as white.
        if (known && sum == 0)
            *whiteLab = lab;
        // Four-ink and n-colour spaces pick the black as the darkest patch by L rather than by
        // ink.
        const bool blacker = cmy ? known && sum > mostInk : lab.L < blackLab->L;
        if (blacker) {
            mostInk = sum > mostInk ? sum : mostInk;
            *blackLab = lab;
            *blackDevice = CMYKCol{ch[0], ch[1], ch[2], ch[3]};
        }
    }
    // When no white or black was found, the sentinels (L -1 and 999) are converted too; callers
    // test whiteLab.L to tell.
    Lab2XYZ(whiteLab, white);
    Lab2XYZ(blackLab, black);
    return kStatusOk;
}

short CollectData::mNormalizeToWhite(bool averaged)
{
    XYZCol white, black;
    LABCol whiteLab, blackLab;
    CMYKCol blackDevice{};
    const short status = mGetMediaWhiteBlack(&white, &black, &whiteLab, &blackLab, &blackDevice);
    if (status != kStatusOk)
        return status;
    // Without a white patch (or with a white of no luminance) there is nothing to scale to.
    if (whiteLab.L < 0 || !(white.X > 0) || !(white.Y > 0) || !(white.Z > 0))
        return kStatusNoPatches;
    const bool xyz = deviceSpace == kXYZ || measSpace == kXYZ;
    const bool lab = deviceSpace == kLab || measSpace == kLab;
    if (!xyz && !lab)
        return kStatusNoColorimetry;

    // Example: a white with Y 80 gives fY 1.25, so the white ends with Y 100; with averaged set, X
    // and Z use the mean of their D50 factor and fY, keeping part of the white's tint.
    const double fY = 100.0 / white.Y;
    const double fX = averaged ? (kD50X / white.X + fY) / 2 : kD50X / white.X;
    const double fZ = averaged ? (kD50Z / white.Z + fY) / 2 : kD50Z / white.Z;
    for (int i = 0; i < count; ++i) {
        G_COLOR& p = patches[i];
        if (xyz) {
            // XYZ sets are clamped at zero after scaling; Lab sets go through XYZ and back and are
            // not clamped.
            const double scaled[3] = {p.xyz.X * fX, p.xyz.Y * fY, p.xyz.Z * fZ};
            p.xyz = XYZCol{scaled[0] > 0 ? float(scaled[0]) : 0.0f, scaled[1] > 0 ? float(scaled[1]) : 0.0f,
                           scaled[2] > 0 ? float(scaled[2]) : 0.0f};
            XYZ2Lab(&p.xyz, &p.lab);
        } else {
            XYZCol v;
            Lab2XYZ(&p.lab, &v);
            v = XYZCol{float(v.X * fX), float(v.Y * fY), float(v.Z * fZ)};
            XYZ2Lab(&v, &p.lab);
            p.xyz = v;
        }
        if (hasSpectra) {
            // Spectra scale by the Y factor only.
            const int n = spectrumSampleCount(p.spectrum);
            for (int k = 0; k < n; ++k)
                p.spectrum.values[k] *= fY;
        }
    }
    return kStatusOk;
}

short CollectData::mGetBlackOffset(XYZCol* offset)
{
    XYZCol white, black;
    LABCol whiteLab, blackLab;
    CMYKCol blackDevice{};
    const short status = mGetMediaWhiteBlack(&white, &black, &whiteLab, &blackLab, &blackDevice);
    if (status != kStatusOk)
        return status;
    if (whiteLab.L < 0 || !(white.Y > 0))
        return kStatusNoPatches;
    // Example: white Y 90 and black Y 4.5 give Y 5, and the offset is the D50 white scaled to 5
    // percent, a neutral of the black's relative luminance.
    const float Y = 100.0f / white.Y * black.Y;
    *offset = XYZCol{kD50X * Y / 100.0f, Y, kD50Z * Y / 100.0f};
    return kStatusOk;
}

short CollectData::mExpandBlack(XYZCol black)
{
    // Each component of the black must lie below the D50 white, which keeps the denominators below
    // positive; a NaN fails these tests too.
    if (!(black.X < kD50X) || !(black.Y < kD50Y) || !(black.Z < kD50Z))
        return kStatusUnusableData;
    const bool xyz = deviceSpace == kXYZ || measSpace == kXYZ;
    const bool lab = deviceSpace == kLab || measSpace == kLab;
    if (!xyz && !lab)
        return kStatusNoColorimetry;
    for (int i = 0; patches && i < count; ++i) {
        G_COLOR& p = patches[i];
        XYZCol v = p.xyz;
        if (!xyz)
            Lab2XYZ(&p.lab, &v);
        // Per axis v' = (v - b) * W / (W - b): a patch equal to the black goes to 0, one at the
        // D50 white stays there, and patches darker than the black come out negative.
        p.xyz = XYZCol{(v.X - black.X) * kD50X / (kD50X - black.X), (v.Y - black.Y) * kD50Y / (kD50Y - black.Y),
                       (v.Z - black.Z) * kD50Z / (kD50Z - black.Z)};
        XYZ2Lab(&p.xyz, &p.lab);
    }
    return kStatusOk;
}

short CollectData::mTranslateL(Curves* curve)
{
    if (!curve || curve->length < 1)
        return kStatusUnusableData;
    short status = kStatusOk;
    // The curve is copied into a new one of the same shape, which is then given the original
    // control points with X and Y exchanged.
    Curves inverse(curve->curveType, curve->power, curve->length, static_cast<long>(curve->outMax), &status);
    if (status != kStatusOk)
        return status;
    status = curve->mCopy(&inverse);
    if (status != kStatusOk)
        return status;
    inverse.mControls(curve->ctrlY, curve->ctrlX, curve->ctrlCount);

    const float top = inverse.outMax / 100.0f;
    const float n = static_cast<float>(inverse.length);
    for (int i = 0; patches && i < count; ++i) {
        LABCol lab;
        if (!patchLab(*this, i, &lab))
            return kStatusNoColorimetry;
        // L in 0..100 becomes the table position L * (n - 1) / 100, e.g. 127.5 for L 50 in a
        // 256-entry curve, and the result is divided by outMax / 100 to return to the 0..100
        // range.
        lab.L = inverse.mInterpolate(lab.L * (n - 1) / 100.0f) / top;
        mPut_LAB_Entry(i, &lab);
    }
    return kStatusOk;
}
