/*
 * Builds and applies the little CMS transforms that a spot list mixes through. Each profile is
 * read from its file in full and parsed from memory. Each transform is made from a freshly created
 * D50 Lab profile and the device profile, and both profiles are closed afterwards, since the
 * transform keeps what it needs. setTarget and setProcess replace any transform they held, and the
 * destructor deletes both.
 */
#include "colour/spots/SpotTransforms.h"

#include "colour/maths/files/OpenedFile.h"
#include "colour/maths/files/ProfileLimit.h"

#include <lcms2.h>

#include <string>

namespace {

// Read through the descriptor that was checked: a regular file within the profile limit.
cmsHPROFILE openProfile(const char* path)
{
    // A null or empty path opens nothing, which setTarget answers with sRGB.
    if (!path || !*path)
        return nullptr;
    OpenedFile file(path);
    std::string bytes;
    if (!file.isOpen() || !file.readAll(&bytes, cMaxProfileBytes) || bytes.empty())
        return nullptr;
    return cmsOpenProfileFromMemTHR(nullptr, bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
}

// Converts Lab doubles to 16-bit RGB at relative colorimetric intent; returns null when the Lab
// profile or the transform cannot be made.
cmsHTRANSFORM labToRgbTransform(cmsHPROFILE rgb)
{
    cmsHPROFILE lab = cmsCreateLab4ProfileTHR(nullptr, nullptr);
    if (!lab)
        return nullptr;
    // Four words a pixel: R, G, B and one extra word that is left alone.
    const cmsUInt32Number out = COLORSPACE_SH(PT_RGB) | CHANNELS_SH(3) | EXTRA_SH(1) | BYTES_SH(2);
    cmsHTRANSFORM t = cmsCreateTransformTHR(nullptr, lab, TYPE_Lab_DBL, rgb, out, INTENT_RELATIVE_COLORIMETRIC,
                                            cmsFLAGS_NOCACHE);
    cmsCloseProfile(lab);
    return t;
}

} // namespace

SpotTransforms::~SpotTransforms()
{
    if (target)
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(target));
    clearProcess();
}

bool SpotTransforms::setTarget(const char* path)
{
    if (target)
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(target));
    target = nullptr;
    cmsHPROFILE rgb = openProfile(path);
    // A profile that parses but is not RGB, or whose transform fails, falls back to the built-in
    // sRGB in the same way as a missing file.
    if (rgb && cmsGetColorSpace(rgb) == cmsSigRgbData)
        target = labToRgbTransform(rgb);
    if (rgb)
        cmsCloseProfile(rgb);
    if (!target) {
        cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(nullptr);
        if (srgb) {
            target = labToRgbTransform(srgb);
            cmsCloseProfile(srgb);
        }
    }
    return target != nullptr;
}

void SpotTransforms::clearProcess()
{
    if (process)
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(process));
    process = nullptr;
    channels = 0;
}

bool SpotTransforms::setProcess(const char* path, short intent)
{
    clearProcess();
    cmsHPROFILE device = openProfile(path);
    if (!device)
        return false;
    const cmsColorSpaceSignature space = cmsGetColorSpace(device);
    const int n = static_cast<int>(cmsChannelsOf(space));
    const cmsProfileClassSignature cls = cmsGetDeviceClass(device);
    // A usable profile has 1 to 15 device channels, a colour space other than Lab or XYZ, and an
    // input, output, display or colour-space class; link, abstract and named-colour profiles are
    // refused.
    const bool usable = n >= 1 && n <= 15 && space != cmsSigLabData && space != cmsSigXYZData &&
                        (cls == cmsSigOutputClass || cls == cmsSigInputClass || cls == cmsSigDisplayClass ||
                         cls == cmsSigColorSpaceClass);
    cmsHPROFILE lab = usable ? cmsCreateLab4ProfileTHR(nullptr, nullptr) : nullptr;
    if (lab) {
        cmsUInt32Number flags = cmsFLAGS_NOCACHE;
        cmsUInt32Number lcmsIntent = INTENT_RELATIVE_COLORIMETRIC;
        // Intents 0..3 go to little CMS as they are; 4 becomes relative colorimetric with
        // black-point compensation, and any other value becomes relative colorimetric.
        if (intent >= 0 && intent <= 3)
            lcmsIntent = static_cast<cmsUInt32Number>(intent);
        if (intent == 4)
            flags |= cmsFLAGS_BLACKPOINTCOMPENSATION;
        // Device values 0..1 whatever the space, so no ink space turns them into percent.
        const cmsUInt32Number in = FLOAT_SH(1) | CHANNELS_SH(static_cast<cmsUInt32Number>(n)) | BYTES_SH(4);
        process = cmsCreateTransformTHR(nullptr, device, in, lab, TYPE_Lab_DBL, lcmsIntent, flags);
        cmsCloseProfile(lab);
    }
    cmsCloseProfile(device);
    // channels is set only when there is a transform, so processChannels() is 0 after any failure.
    if (process)
        channels = n;
    return process != nullptr;
}

void SpotTransforms::labToRgb(const double* lab, std::uint16_t* rgb, int n) const
{
    // Without a transform, or for n of 0 or less, the output buffer is left untouched.
    if (target && n > 0)
        cmsDoTransform(static_cast<cmsHTRANSFORM>(target), lab, rgb, static_cast<cmsUInt32Number>(n));
}

void SpotTransforms::processToLab(const float* values, double* lab, int n) const
{
    if (process && n > 0)
        cmsDoTransform(static_cast<cmsHTRANSFORM>(process), values, lab, static_cast<cmsUInt32Number>(n));
}
