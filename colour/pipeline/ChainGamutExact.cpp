/*
 * Builds the exact Little CMS conversions that a chain gamut map judges pixels with. formatsOf
 * accepts a chain only if both ends are ICC profiles, the output space is RGB or CMYK and the
 * source image's space matches the first profile. It then writes the packed 16-bit formats that
 * convertersOf reads, so formatsOf must run first. convertersOf builds three Conversions in
 * parallel into the same Setup. Each Conversion takes the cache's exact transform and, once per
 * chain and format pair, a tabulated capture kept in the cache beside it.
 */
#include "colour/pipeline/ChainGamutExact.h"

#include "colour/maths/FourCC.h"
#include "colour/pipeline/Qv_Tarvik_ChainGamutMap.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/lcms/Qv_ColorProfile_LCMS.h"
#include "colour/profiles/lcms/Qv_ColorWorld_LCMS.h"
#include "colour/profiles/lcms/Qv_LcmsImageRows.h"
#include "colour/profiles/lcms/Qv_LcmsWorldContext.h"

#include <algorithm>

namespace ChainGamut {

namespace {

// Cache kind for the tabulated capture, with the four-character code's top bit cleared.
constexpr std::uint32_t kTabulatedKind = fourcc("tabx") & 0x7fffffffu;

const Qv_ColorProfile_LCMS* iccOf(const Qv_ColorProfileIF* profile)
{
    const auto* icc = dynamic_cast<const Qv_ColorProfile_LCMS*>(profile);
    // Only a non-DCP profile with an lcms handle counts; anything else yields null and formatsOf
    // rejects the chain.
    return icc && !icc->isDCP() && icc->lcmsProfile() ? icc : nullptr;
}

} // namespace

Conversion::Conversion(const std::vector<Qv_ChainLink>& chain, cmsUInt32Number inputFormat, cmsUInt32Number outputFormat)
{
    const auto exact = Qv_TransformCache::Precision::exact;
    plain = Qv_TransformCache::transform(chain, inputFormat, outputFormat, exact);
    // Without a plain transform the conversion stays false and no tabulation is attempted.
    if (!plain)
        return;
    tabulated = std::static_pointer_cast<const Tabulated>(
        Qv_TransformCache::derived(chain, inputFormat, outputFormat, kTabulatedKind, [&] {
            auto t = std::make_shared<Tabulated>();
            // The capture builds its own uncached transform with cmsFLAGS_NOOPTIMIZE, so Little
            // CMS keeps the pipeline unoptimised.
            t->exact = Qv_LcmsTabulatedExact::capture(
                Qv_LcmsWorldContext::context(), inputFormat, outputFormat, [&](cmsContext context) {
                    return Qv_TransformCache::createUncached(chain, inputFormat, outputFormat, exact, context,
                                                             cmsFLAGS_NOOPTIMIZE);
                });
            // Type-erased to suit the cache; the static_pointer_cast above restores it.
            return std::shared_ptr<const void>(t);
        }));
}

// The formats of a chain's conversions for a source image; false when the chain cannot judge it.
bool formatsOf(const Qv_ColorImageIF& source, const std::vector<Qv_ChainLink>& chain, Setup& s,
               cmsColorSpaceSignature* inputSpace)
{
    // Only 8- or 16-bit sources of at least two links are judged.
    if (chain.size() < 2 || (!source.isByteEntry() && !source.isWordEntry()))
        return false;
    const Qv_ColorProfile_LCMS* first = iccOf(chain.front().profile);
    const Qv_ColorProfile_LCMS* last = iccOf(chain.back().profile);
    if (!first || !last)
        return false;
    *inputSpace = Qv_ColorWorld_LCMS::spaceOf(first->lcmsProfile(), false);
    const cmsColorSpaceSignature outputSpace = Qv_ColorWorld_LCMS::spaceOf(last->lcmsProfile(), true);
    if ((outputSpace != cmsSigRgbData && outputSpace != cmsSigCmykData) ||
        std::uint32_t(source.colorSpace()) != std::uint32_t(*inputSpace))
        return false;
    s.inputs = int(cmsChannelsOf(*inputSpace));
    s.outputs = int(cmsChannelsOf(outputSpace));
    // For example, an RGB space gives three inputs, so a source of fewer than three channels is
    // refused.
    if (s.inputs < 1 || s.inputs > 15 || source.channels() < s.inputs)
        return false;
    // max(0, …) keeps a negative, unknown space from reaching the format's colour-space field.
    s.sourceFormat =
        Qv_LcmsImageRows::packedFormat(source, s.inputs, std::max(0, _cmsLCMScolorSpace(*inputSpace)));
    s.targetFormat = COLORSPACE_SH(cmsUInt32Number(_cmsLCMScolorSpace(outputSpace))) |
                     CHANNELS_SH(cmsUInt32Number(s.outputs)) | BYTES_SH(2);
    return true;
}

// The three exact conversions of a chain; the first request of a chain builds them side by side.
bool convertersOf(const std::vector<Qv_ChainLink>& chain, const Qv_ColorProfileIF& lab, int threads, Setup& s)
{
    const cmsUInt32Number labFormat = Qv_ColorWorld_LCMS::doubleFormat(3);
    // Device values go to CIELab through the last profile's perceptual intent, then the chain's
    // final intent.
    const Qv_ChainLink targetLink{chain.back().profile, Qv_ColorWorldIF::perceptual, -1.0, -1.0};
    const Qv_ChainLink labLink{&lab, chain.back().intent, -1.0, -1.0};
    // One item per conversion, each writing only its own member of s.
    Qv_TransformCache::forEachItem(3, threads, {}, [&](int item, int) {
        if (item == 0)
            s.render.reset(new Conversion(chain, s.sourceFormat, s.targetFormat));
        else if (item == 1)
            s.sourceLab.reset(new Conversion(Qv_Tarvik_ChainGamutMap::sourceToLab(chain, lab), s.sourceFormat,
                                             labFormat));
        else
            s.targetLab.reset(new Conversion({targetLink, labLink}, s.targetFormat, labFormat));
    });
    // Any missing conversion, or one without a plain transform, fails the setup.
    return s.render && s.sourceLab && s.targetLab && *s.render && *s.sourceLab && *s.targetLab;
}

} // namespace ChainGamut
