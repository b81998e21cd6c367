/*
 * Converts colour arrays and images between two ICC profiles with Little CMS. build copies each
 * profile's parsed data, puts a connection-space step profile between them when one is asked for,
 * and creates one double-precision transform; a world whose transform is null is invalid and
 * refuses every call. Colour arrays are encoded into Little CMS's normalised doubles by the Record
 * specialisations, run through that transform and decoded back. Images take either the same
 * transform row by row, or 16-bit precalculated transforms made on first use for each pair of
 * pixel formats and kept in m_precalculated. The destructor frees those transforms before the
 * profiles they were built from.
 */
#include "colour/profiles/lcms/Qv_ColorWorld_LCMS.h"

#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/lcms/Qv_ColorProfile_LCMS.h"
#include "colour/profiles/lcms/Qv_LcmsImageRows.h"
#include "colour/profiles/lcms/Qv_LcmsWorldContext.h"
#include "colour/profiles/match/ConnectionWhite.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <new>

using C = Qv_ColorimetryIF;

namespace {

// Connection-space XYZ inside Little CMS is XYZ (Y = 1) / (1 + 32767 / 32768).
constexpr double kXyzEncoding = 32768.0 / 65535.0;

// Gives the profile only when it is a Little CMS object that is not a DCP and holds a parsed
// profile; a null pointer or any other object gives null, and build then leaves the world invalid.
const Qv_ColorProfile_LCMS* engineProfile(const Qv_ColorProfileIF* profile)
{
    const auto* icc = dynamic_cast<const Qv_ColorProfile_LCMS*>(profile);
    return icc && !icc->isDCP() && icc->lcmsProfile() ? icc : nullptr;
}

// The world's own copy: the parsed profile as it stands (tags changed in memory included),
// or, should Little CMS fail to write it out, the profile's bytes. A Lab identity profile
// becomes the exact Lab connection, so that Lab values are neither clipped nor quantised;
// its media white still comes from the profile object (mediaWhite).
cmsHPROFILE ownCopy(const Qv_ColorProfile_LCMS* profile)
{
    // Tried first so that a Lab identity profile is replaced; when this gives null the parsed
    // profile is copied, and only when that fails too are the bytes opened again.
    if (cmsHPROFILE exact = Qv_LcmsWorldContext::exactLabInPlaceOf(profile->lcmsProfile(), profile->identity()))
        return exact;
    if (cmsHPROFILE copy = Qv_LcmsWorldContext::copyProfile(profile->lcmsProfile()))
        return copy;
    const QByteArray bytes = profile->buffer();
    return Qv_LcmsWorldContext::openProfile(bytes.constData(), unsigned(bytes.size()));
}

// An ICC display profile of a version before 4.
bool isVersion2Display(const Qv_ColorProfileIF* profile)
{
    // The encoded version keeps the major version in the top byte, so any version 2 or 3 profile
    // is below 0x04000000.
    const Qv_ColorProfile_LCMS* icc = engineProfile(profile);
    return icc && cmsGetDeviceClass(icc->lcmsProfile()) == cmsSigDisplayClass &&
           cmsGetEncodedICCversion(icc->lcmsProfile()) < 0x04000000u;
}

} // namespace

void Qv_ColorWorld_LCMS::mediaWhite(const Qv_ColorProfileIF* profile, double white[3])
{
    // Little CMS's own D50, so that between such a profile and one that stores D50 the scale is 1.
    const cmsCIEXYZ* d50 = cmsD50_XYZ();
    white[0] = d50->X, white[1] = d50->Y, white[2] = d50->Z;
    // Version 2 display profiles store the display's own white (D65 for sRGB and Adobe RGB),
    // which their colorants are already adapted from: scaling by it again would tint every
    // untagged picture blue. Little CMS, which the intent otherwise follows, and the ICC's
    // version 4 (which makes display profiles store D50) take D50 for them.
    if (isVersion2Display(profile))
        return;
    // A null profile, an unreadable tag or a white whose Y is not above 0 leaves D50 in place.
    C::xyzColor w{};
    int err = 0;
    if (profile && profile->getXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, w, &err) && w.y > 0.0) {
        white[0] = w.x;
        white[1] = w.y;
        white[2] = w.z;
    }
}

cmsUInt32Number Qv_ColorWorld_LCMS::doubleFormat(int channels)
{
    // With the float flag, a byte count of 0 is Little CMS's code for 64-bit doubles; no
    // colour-space bits are set, so every channel passes as 0..1, which is why Record scales Lab
    // and XYZ by hand.
    return FLOAT_SH(1) | CHANNELS_SH(cmsUInt32Number(channels)) | BYTES_SH(0);
}

cmsColorSpaceSignature Qv_ColorWorld_LCMS::spaceOf(cmsHPROFILE profile, bool output)
{
    const cmsProfileClassSignature cls = cmsGetDeviceClass(profile);
    const bool link = cls == cmsSigLinkClass || cls == cmsSigAbstractClass;
    return output && link ? cmsGetPCS(profile) : cmsGetColorSpace(profile);
}

cmsUInt32Number Qv_ColorWorld_LCMS::whiteFixupFlags(bool absolute)
{
    return absolute ? cmsFLAGS_NOWHITEONWHITEFIXUP : 0;
}

namespace {

// Colour records and the values the transforms take.
template <typename T>
struct Record;
// RGB and CMYK components pass unchanged, so they must already lie in 0..1.
template <>
struct Record<C::rgbColor> {
    static constexpr int n = 3;
    static void encode(const C::rgbColor& c, double* v) { v[0] = c.r, v[1] = c.g, v[2] = c.b; }
    static void decode(const double* v, C::rgbColor& c) { c.r = v[0], c.g = v[1], c.b = v[2]; }
};
template <>
struct Record<C::cmykColor> {
    static constexpr int n = 4;
    static void encode(const C::cmykColor& c, double* v) { v[0] = c.c, v[1] = c.m, v[2] = c.y, v[3] = c.k; }
    static void decode(const double* v, C::cmykColor& c) { c.c = v[0], c.m = v[1], c.y = v[2], c.k = v[3]; }
};
template <>
struct Record<C::XYZColor> {
    static constexpr int n = 3;
    static void encode(const C::XYZColor& c, double* v)
    {
        // For example Y = 100 becomes 1.0 * 32768 / 65535, about 0.500008; decode undoes exactly
        // this.
        v[0] = c.X / 100.0 * kXyzEncoding, v[1] = c.Y / 100.0 * kXyzEncoding, v[2] = c.Z / 100.0 * kXyzEncoding;
    }
    static void decode(const double* v, C::XYZColor& c)
    {
        c.X = v[0] / kXyzEncoding * 100.0, c.Y = v[1] / kXyzEncoding * 100.0, c.Z = v[2] / kXyzEncoding * 100.0;
    }
};
template <>
struct Record<C::LabColor> {
    static constexpr int n = 3;
    static void encode(const C::LabColor& c, double* v)
    {
        // For example L* 50 gives 0.5, a* 0 gives 128 / 255 (about 0.502), a* 127 gives 1.0 and a*
        // -128 gives 0.
        v[0] = c.L / 100.0, v[1] = (c.a + 128.0) / 255.0, v[2] = (c.b + 128.0) / 255.0;
    }
    static void decode(const double* v, C::LabColor& c)
    {
        c.L = v[0] * 100.0, c.a = v[1] * 255.0 - 128.0, c.b = v[2] * 255.0 - 128.0;
    }
};

} // namespace

Qv_ColorWorld_LCMS::Qv_ColorWorld_LCMS(const Qv_ColorProfileIF* src, const Qv_ColorProfileIF* dst,
                                       eRenderingIntent intent)
{
    // Absolute intent is built as relative colorimetric plus a media-white step; when the two
    // whites count as one, absoluteStep gives false and no step profile is inserted. m_absolute is
    // set either way, so precalculated tables keep white off white.
    if (intent == absoluteColorimetric) {
        PcsStep step{};
        build(src, dst, INTENT_RELATIVE_COLORIMETRIC, absoluteStep(src, dst, &step) ? &step : nullptr);
        m_absolute = true;
        return;
    }
    build(src, dst, convertRenderingIntent(intent), nullptr);
}

// m_absolute stays false here, so precalculated tables built for this world keep Little CMS's
// white fixup.
Qv_ColorWorld_LCMS::Qv_ColorWorld_LCMS(const Qv_ColorProfileIF* src, const Qv_ColorProfileIF* dst,
                                       const PcsStep& step)
{
    build(src, dst, INTENT_RELATIVE_COLORIMETRIC, &step);
}

Qv_ColorWorld_LCMS::~Qv_ColorWorld_LCMS()
{
    // Transforms go first because they were built from the profiles closed below; entries of
    // m_profiles can be null after a build that failed part way, hence the check.
    for (const Precalculated& p : m_precalculated)
        cmsDeleteTransform(p.transform);
    if (m_float)
        cmsDeleteTransform(m_float);
    for (cmsHPROFILE p : m_profiles)
        if (p)
            cmsCloseProfile(p);
}

// Every early return leaves m_float null, so isValid is false; any profile already copied stays in
// m_profiles and is closed by the destructor.
void Qv_ColorWorld_LCMS::build(const Qv_ColorProfileIF* src, const Qv_ColorProfileIF* dst, cmsUInt32Number intent,
                               const PcsStep* step)
{
    const Qv_ColorProfile_LCMS* source = engineProfile(src);
    const Qv_ColorProfile_LCMS* destination = engineProfile(dst);
    if (!source || !destination)
        return;
    // Own copies, so that the world does not depend on the profile objects, and the 16-bit
    // transform can be built when the first large image comes.
    m_profiles[0] = ownCopy(source);
    m_profiles[1] = step ? Qv_LcmsWorldContext::createPcsStepProfile(step->scale, step->offset) : nullptr;
    m_profiles[2] = ownCopy(destination);
    // A step that was asked for but could not be made also makes the world invalid, rather than
    // silently dropping the step.
    if (!m_profiles[0] || !m_profiles[2] || (step && !m_profiles[1]))
        return;
    // Without a step m_profiles[1] is null and [2] holds the destination; the swap brings the
    // destination to index 1 so that the first m_profileCount entries form the chain
    // createTransform hands to Little CMS.
    if (!step)
        std::swap(m_profiles[1], m_profiles[2]);
    m_profileCount = step ? 3 : 2;
    m_intent = intent;
    const cmsColorSpaceSignature inputSpace = spaceOf(m_profiles[0], false);
    const cmsColorSpaceSignature outputSpace = spaceOf(m_profiles[m_profileCount - 1], true);
    m_inputChannels = int(cmsChannelsOf(inputSpace));
    m_outputChannels = int(cmsChannelsOf(outputSpace));
    // Clamped at 0, which is PT_ANY, should Little CMS return a negative value for a space it does
    // not know.
    m_inputPixelType = std::max(0, _cmsLCMScolorSpace(inputSpace));
    m_outputPixelType = std::max(0, _cmsLCMScolorSpace(outputSpace));
    // A Little CMS format field holds at most 15 channels.
    if (m_inputChannels < 1 || m_inputChannels > 15 || m_outputChannels < 1 || m_outputChannels > 15)
        return;
    m_float = createTransform(doubleFormat(m_inputChannels), doubleFormat(m_outputChannels), cmsFLAGS_NOCACHE);
}

cmsHTRANSFORM Qv_ColorWorld_LCMS::createTransform(cmsUInt32Number inputFormat, cmsUInt32Number outputFormat,
                                                  cmsUInt32Number flags) const
{
    // No black-point compensation, the same intent for every profile in the chain, full adaptation
    // state and no gamut-check profile; black-point handling is done instead by a step profile
    // from blackPointStep.
    cmsBool bpc[3] = {FALSE, FALSE, FALSE};
    cmsUInt32Number intents[3] = {m_intent, m_intent, m_intent};
    cmsFloat64Number adaptation[3] = {1.0, 1.0, 1.0};
    return cmsCreateExtendedTransform(Qv_LcmsWorldContext::context(), cmsUInt32Number(m_profileCount),
                                      const_cast<cmsHPROFILE*>(m_profiles), bpc, intents, adaptation, nullptr, 0,
                                      inputFormat, outputFormat, flags);
}

cmsHTRANSFORM Qv_ColorWorld_LCMS::precalculated(cmsUInt32Number inputFormat, cmsUInt32Number outputFormat) const
{
    // A linear search; a world sees few pixel-format pairs. The cache is a mutable member grown
    // from a const method, which is why a world is for one thread at a time.
    for (const Precalculated& p : m_precalculated)
        if (p.inputFormat == inputFormat && p.outputFormat == outputFormat)
            return p.transform;
    cmsHTRANSFORM transform =
        createTransform(inputFormat, outputFormat, cmsFLAGS_HIGHRESPRECALC | whiteFixupFlags(m_absolute));
    // A transform that fails to build is not cached, so the next image tries again.
    if (transform)
        m_precalculated.push_back({inputFormat, outputFormat, transform});
    return transform;
}

// The points the precalculated transform is evaluated at: Little CMS's grid (49 points a side
// for two or three channels, 23 for four, 7 beyond), and for one channel every 16-bit word
// (LcmsOneInputTable); below that many pixels the exact transform is cheaper.
long long Qv_ColorWorld_LCMS::precalculationNodes() const
{
    return precalculatedImagePixels(m_inputChannels);
}

// For example three channels give 49^3 = 117649 nodes, four give 23^4 = 279841 and five give 7^5 =
// 16807, so an RGB image needs at least 117649 pixels before the automatic path uses the 16-bit
// table.
long long Qv_ColorWorldIF::precalculatedImagePixels(int inputChannels)
{
    if (inputChannels == 1)
        return 65536;
    const int side = inputChannels <= 3 ? 49 : inputChannels == 4 ? 23 : 7;
    long long nodes = 1;
    // Held below overflow: no image comes near such a grid anyway.
    for (int i = 0; i < inputChannels && nodes < (1LL << 56); ++i)
        nodes *= side;
    return nodes;
}

bool Qv_ColorWorld_LCMS::isValid() const
{
    return m_float != nullptr;
}

cmsUInt32Number Qv_ColorWorld_LCMS::convertRenderingIntent(eRenderingIntent intent)
{
    // Perceptual and any value outside the enum both fall to the default.
    switch (intent) {
    case relativeColorimetric:
    case saturation:
    case absoluteColorimetric:
        return cmsUInt32Number(intent);
    default:
        return INTENT_PERCEPTUAL;
    }
}

// For example c = 0.9 gives scale 0.9 and offset 0.1 * D50: Y = 1 stays 1 and black Y = 0 becomes
// 0.1.
Qv_ColorWorld_LCMS::PcsStep Qv_ColorWorld_LCMS::blackPointStep(double c)
{
    const Qv_ColorimetryIF::xyzColor d50 = ConnectionWhite::d50();
    const double white[3] = {d50.x, d50.y, d50.z};
    PcsStep step{};
    for (int k = 0; k < 3; ++k) {
        step.scale[k] = c;
        step.offset[k] = white[k] * (1.0 - c);
    }
    return step;
}

bool Qv_ColorWorld_LCMS::absoluteStep(const Qv_ColorProfileIF* source, const Qv_ColorProfileIF* destination,
                                      PcsStep* step)
{
    // For example a D50 source (0.9642, 1, 0.8249) and a destination white of (0.9505, 1, 1.0891)
    // give scales of about (1.014, 1, 0.757), far above the 0.002 threshold. A destination
    // component not above 0 gives a scale of 1 for that component.
    double from[3], to[3];
    mediaWhite(source, from);
    mediaWhite(destination, to);
    double apart = 0.0;
    for (int k = 0; k < 3; ++k) {
        step->scale[k] = to[k] > 0.0 ? from[k] / to[k] : 1.0;
        step->offset[k] = 0.0;
        apart += std::abs(step->scale[k] - 1.0);
    }
    // Little CMS's own test of a conversion step that changes nothing.
    return !(apart < 0.002);
}

bool Qv_ColorWorld_LCMS::transformColors(const double* in, double* out, int count) const
{
    // Callers check m_float before they get here.
    cmsDoTransform(m_float, in, out, cmsUInt32Number(count));
    return true;
}

template <typename In, typename Out>
bool Qv_ColorWorld_LCMS::convert(const In* in, Out* out, int count) const
{
    // The record types must match the transform's channel counts exactly; for example RGB to XYZ
    // needs a three-channel source and a three-channel destination space.
    if (!m_float || !in || !out || count < 1 || Record<In>::n != m_inputChannels ||
        Record<Out>::n != m_outputChannels)
        return false;
    std::vector<double> values;
    std::vector<double> results;
    try {
        // Sizes are worked out in size_t so that a large count cannot overflow int, and an
        // allocation failure turns into false instead of an exception.
        values.resize(std::size_t(count) * Record<In>::n);
        results.resize(std::size_t(count) * Record<Out>::n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < count; ++i)
        Record<In>::encode(in[i], &values[std::size_t(i) * Record<In>::n]);
    if (!transformColors(values.data(), results.data(), count))
        return false;
    for (int i = 0; i < count; ++i)
        Record<Out>::decode(&results[std::size_t(i) * Record<Out>::n], out[i]);
    return true;
}

bool Qv_ColorWorld_LCMS::matchColors(C::rgbColor* colors, int count) const
{
    // Converting in place works because every input is encoded into values before any output is
    // written.
    return convert(colors, colors, count);
}

bool Qv_ColorWorld_LCMS::matchColors(const C::rgbColor* in, C::rgbColor* out, int count) const
{
    return convert(in, out, count);
}

bool Qv_ColorWorld_LCMS::matchColors(const C::rgbColor* in, C::XYZColor* out, int count) const
{
    return convert(in, out, count);
}

bool Qv_ColorWorld_LCMS::matchColors(const C::cmykColor* in, C::XYZColor* out, int count) const
{
    return convert(in, out, count);
}

bool Qv_ColorWorld_LCMS::matchColors(const C::XYZColor* in, C::rgbColor* out, int count) const
{
    return convert(in, out, count);
}

bool Qv_ColorWorld_LCMS::matchColors(const C::XYZColor* in, C::cmykColor* out, int count) const
{
    return convert(in, out, count);
}

bool Qv_ColorWorld_LCMS::matchColors(const C::rgbColor* in, C::LabColor* out, int count) const
{
    return convert(in, out, count);
}

bool Qv_ColorWorld_LCMS::matchColors(const C::cmykColor* in, C::LabColor* out, int count) const
{
    return convert(in, out, count);
}

bool Qv_ColorWorld_LCMS::matchColors(const C::LabColor* in, C::rgbColor* out, int count) const
{
    return convert(in, out, count);
}

bool Qv_ColorWorld_LCMS::matchColors(const C::LabColor* in, C::cmykColor* out, int count) const
{
    return convert(in, out, count);
}

bool Qv_ColorWorld_LCMS::matchColors(const C::XYZColor* in, C::LabColor* out, int count) const
{
    return convert(in, out, count);
}

bool Qv_ColorWorld_LCMS::matchColors(const C::XYZColor* in, C::XYZColor* out, int count) const
{
    return convert(in, out, count);
}

bool Qv_ColorWorld_LCMS::matchImage(const Qv_ColorImageIF& src, Qv_ColorImageIF& dst) const
{
    // Multiplied as long long so that a large image cannot overflow int.
    return matchImagePart(src, dst, static_cast<long long>(src.width()) * src.height());
}

// The path is chosen by imagePixels rather than by the size of src, so a caller converting a part
// of an image can pass the pixel count of the whole.
bool Qv_ColorWorld_LCMS::matchImagePart(const Qv_ColorImageIF& src, Qv_ColorImageIF& dst, long long imagePixels) const
{
    if (!isValid() || src.width() != dst.width() || src.height() != dst.height())
        return false;
    // The rows are sized by the transform: an image that offers other channels is refused.
    if (Qv_LcmsImageRows::usableChannels(src) != m_inputChannels ||
        Qv_LcmsImageRows::usableChannels(dst) != m_outputChannels)
        return false;
    // Only 8-bit and 16-bit entries are handled by the row helpers.
    if ((!src.isByteEntry() && !src.isWordEntry()) || (!dst.isByteEntry() && !dst.isWordEntry()))
        return false;
    // An empty image succeeds, but only after every format check has passed.
    if (src.width() == 0 || src.height() == 0)
        return true;
    // XYZ input is linear light: the precalculated grid is far too coarse in the shadows (a
    // dark grey off by several percent), so XYZ images always take the exact transform.
    const bool precalc = m_imagePath == ImagePath::precalculated ||
                         (m_imagePath == ImagePath::automatic && m_inputPixelType != PT_XYZ &&
                          imagePixels >= precalculationNodes());
    bool ok = false;
    try {
        ok = precalc ? matchImagePrecalculated(src, dst) : matchImageFloat(src, dst);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Extra destination channels, such as an alpha channel, are set to 0 after a successful
    // conversion.
    if (ok && dst.channels() > m_outputChannels)
        Qv_LcmsImageRows::clearChannels(dst, m_outputChannels);
    return ok;
}

// readRow and writeRow scale entries to and from 0..1 by entryScale; the buffers are allocated
// here and a bad_alloc is caught by matchImagePart.
bool Qv_ColorWorld_LCMS::matchImageFloat(const Qv_ColorImageIF& src, Qv_ColorImageIF& dst) const
{
    const int width = src.width();
    std::vector<double> in(std::size_t(width) * m_inputChannels);
    std::vector<double> out(std::size_t(width) * m_outputChannels);
    for (int row = 0; row < src.height(); ++row) {
        Qv_LcmsImageRows::readRow(src, row, m_inputChannels, in.data());
        cmsDoTransform(m_float, in.data(), out.data(), cmsUInt32Number(width));
        Qv_LcmsImageRows::writeRow(out.data(), dst, row, m_outputChannels);
    }
    return true;
}

// A direct format lets Little CMS read or write the image's own memory; otherwise rows are copied
// through packed 16-bit buffers. Input and output choose independently, and the pair of formats
// picks the cached transform.
bool Qv_ColorWorld_LCMS::matchImagePrecalculated(const Qv_ColorImageIF& src, Qv_ColorImageIF& dst) const
{
    cmsUInt32Number inputFormat = 0, outputFormat = 0;
    long long inputShift = 0, outputShift = 0;
    const bool directIn =
        Qv_LcmsImageRows::directFormat(src, m_inputChannels, m_inputPixelType, inputFormat, inputShift);
    const bool directOut =
        Qv_LcmsImageRows::directFormat(dst, m_outputChannels, m_outputPixelType, outputFormat, outputShift);
    if (!directIn)
        inputFormat = Qv_LcmsImageRows::packedFormat(src, m_inputChannels, m_inputPixelType);
    if (!directOut)
        outputFormat = Qv_LcmsImageRows::packedFormat(dst, m_outputChannels, m_outputPixelType);
    cmsHTRANSFORM transform = precalculated(inputFormat, outputFormat);
    if (!transform)
        return false;

    const int width = src.width();
    // The packed buffers stay empty on a side that is read or written in place.
    std::vector<std::uint16_t> packedIn(directIn ? 0 : std::size_t(width) * m_inputChannels);
    std::vector<std::uint16_t> packedOut(directOut ? 0 : std::size_t(width) * m_outputChannels);
    for (int row = 0; row < src.height(); ++row) {
        // The shift is negative for reversed channel order, moving the pointer from channel 0 back
        // to the lowest-addressed byte of the pixel.
        const void* in = src.data(row) + inputShift;
        if (!directIn) {
            Qv_LcmsImageRows::gather(src, row, m_inputChannels, packedIn.data());
            in = packedIn.data();
        }
        void* out = directOut ? static_cast<void*>(dst.data(row) + outputShift) : packedOut.data();
        cmsDoTransform(transform, in, out, cmsUInt32Number(width));
        if (!directOut)
            Qv_LcmsImageRows::scatter(packedOut.data(), dst, row, m_outputChannels);
    }
    return true;
}
