#include "colour/profiles/lcms/Qv_LcmsWorldContext.h"

#include "colour/profiles/lcms/LcmsIntentRecords.h"
#include "colour/profiles/lcms/LcmsOneInputTable.h"
#include "colour/profiles/lcms/LcmsParallelGrid.h"
#include "colour/profiles/lcms/Qv_LcmsLabV2Reader.h"
#include "colour/profiles/lcms/Qv_LcmsTetrahedral16.h"

#include <QByteArray>
#include <QHash>
#include <QLoggingCategory>

#include <lcms2_plugin.h>

#include <cstdlib>
#include <limits>
#include <mutex>
#include <vector>

Q_LOGGING_CATEGORY(lcWorld, "tarvik.lcms.world")

namespace {

// Connection-space XYZ inside Little CMS pipelines is XYZ / (1 + 32767 / 32768).
constexpr double kXyzEncoding = 32768.0 / 65535.0;

// Little CMS turns black-point compensation on by itself at perceptual and saturation intent
// for every step into a version 4 profile, and hands the flags to the handler of the chain's
// first intent. Every intent's handler here clears them, so that a chain starting at any intent
// compensates black only where the program's own step does.
cmsPipeline* linkWithoutAutomaticBpc(cmsContext context, cmsUInt32Number count, cmsUInt32Number intents[],
                                     cmsHPROFILE profiles[], cmsBool[], cmsFloat64Number adaptation[],
                                     cmsUInt32Number flags)
{
    std::vector<cmsBool> off(count, FALSE);
    cmsPipeline* lut = _cmsDefaultICCintents(context, count, intents, profiles, off.data(), adaptation, flags);
    // The tetrahedral plug-in's own note of the intent is not reached: these links come first.
    if (count > 0)
        Qv_LcmsTetrahedral16::noteLink(lut, intents[count - 1]);
    return lut;
}

// The four ICC intents' records, registered after those of the plug-ins before them, so that
// Little CMS finds these first.
struct UncompensatedIntents
{
    explicit UncompensatedIntents(cmsPluginBase* next)
    {
        LcmsIntentRecords::fill(records, linkWithoutAutomaticBpc,
                                " without automatic black-point compensation", next);
    }
    cmsPluginBase* base() { return &records[0].base; }

    cmsPluginRenderingIntent records[4];
};

void logError(cmsContext, cmsUInt32Number code, const char* text)
{
    qCDebug(lcWorld, "Little CMS error %u: %s", code, text);
}

} // namespace

cmsContext Qv_LcmsWorldContext::context()
{
    // The plug-ins' records, this context's own, live as long as the context: for the whole run.
    static UncompensatedIntents intents(nullptr);
    static Qv_LcmsLabV2Reader::Plugin labV2(intents.base());
    static Qv_LcmsTetrahedral16::Plugin tetrahedral(labV2.base());
    // Registered after the grid's, so that Little CMS asks it first.
    static LcmsOneInputTable::Plugin oneInput(tetrahedral.base());
    static LcmsParallelGrid::Plugin grid(oneInput.base());
    static const cmsContext context = [] {
        cmsContext c = cmsCreateContext(grid.base(), nullptr);
        if (c)
            cmsSetLogErrorHandlerTHR(c, logError);
        return c;
    }();
    return context;
}

cmsHPROFILE Qv_LcmsWorldContext::copyProfile(cmsHPROFILE profile)
{
    const QByteArray bytes = profileBytes(profile);
    return openProfile(bytes.constData(), unsigned(bytes.size()));
}

QByteArray Qv_LcmsWorldContext::profileBytes(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile, nullptr, &size) || size == 0 ||
        size > cmsUInt32Number(std::numeric_limits<int>::max()))
        return {};
    QByteArray bytes(int(size), '\0');
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
        return {};
    return bytes;
}

cmsHPROFILE Qv_LcmsWorldContext::openProfile(const char* bytes, unsigned size)
{
    if (!bytes || size == 0 || !context())
        return nullptr;
    return cmsOpenProfileFromMemTHR(context(), bytes, size);
}

cmsHPROFILE Qv_LcmsWorldContext::createPcsStepProfile(const double scale[3], const double offset[3])
{
    cmsContext c = context();
    if (!c)
        return nullptr;
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(c);
    if (!profile)
        return nullptr;
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigAbstractClass);
    cmsSetColorSpace(profile, cmsSigXYZData);
    cmsSetPCS(profile, cmsSigXYZData);
    const double matrix[9] = {scale[0], 0, 0, 0, scale[1], 0, 0, 0, scale[2]};
    const double encodedOffset[3] = {offset[0] * kXyzEncoding, offset[1] * kXyzEncoding, offset[2] * kXyzEncoding};
    cmsPipeline* lut = cmsPipelineAlloc(c, 3, 3);
    cmsStage* step = lut ? cmsStageAllocMatrix(c, 3, 3, matrix, encodedOffset) : nullptr;
    const bool inserted = step && cmsPipelineInsertStage(lut, cmsAT_BEGIN, step);
    if (step && !inserted)
        cmsStageFree(step);
    const bool ok = inserted && cmsWriteTag(profile, cmsSigAToB0Tag, lut) &&
                    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    if (lut)
        cmsPipelineFree(lut);
    if (!ok) {
        cmsCloseProfile(profile);
        return nullptr;
    }
    return profile;
}

namespace {

bool mayBeLabIdentity(cmsHPROFILE profile)
{
    if (!profile || cmsGetColorSpace(profile) != cmsSigLabData || cmsGetPCS(profile) != cmsSigLabData)
        return false;
    const cmsProfileClassSignature cls = cmsGetDeviceClass(profile);
    return cls == cmsSigColorSpaceClass || cls == cmsSigAbstractClass;
}

} // namespace

bool Qv_LcmsWorldContext::isLabIdentity(cmsHPROFILE profile)
{
    if (!mayBeLabIdentity(profile))
        return false;
    cmsHPROFILE exact = exactLabProfile();
    if (!exact)
        return false;
    // Both directions on a 5 x 5 x 5 grid of 16-bit Lab, through Little CMS's own reading
    // of the tables; a profile that moves any point by more than the rounding is not an
    // identity.
    bool identity = true;
    const cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;
    const cmsUInt32Number lab = TYPE_Lab_16;
    for (int direction = 0; direction < 2 && identity; ++direction) {
        cmsHPROFILE from = direction == 0 ? profile : exact;
        cmsHPROFILE to = direction == 0 ? exact : profile;
        cmsHTRANSFORM t =
            cmsCreateTransformTHR(context(), from, lab, to, lab, INTENT_RELATIVE_COLORIMETRIC, flags);
        if (!t) {
            identity = false;
            break;
        }
        for (int i = 0; i < 125 && identity; ++i) {
            const cmsUInt16Number in[3] = {cmsUInt16Number(i % 5 * 65535 / 4),
                                           cmsUInt16Number(i / 5 % 5 * 65535 / 4),
                                           cmsUInt16Number(i / 25 * 65535 / 4)};
            cmsUInt16Number out[3] = {0, 0, 0};
            cmsDoTransform(t, in, out, 1);
            for (int k = 0; k < 3; ++k)
                identity = identity && std::abs(int(out[k]) - int(in[k])) <= 2;
        }
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(exact);
    return identity;
}

cmsHPROFILE Qv_LcmsWorldContext::exactLabInPlaceOf(cmsHPROFILE profile, const QByteArray& identity)
{
    if (!mayBeLabIdentity(profile))
        return nullptr;
    if (identity.isEmpty())
        return isLabIdentity(profile) ? exactLabProfile() : nullptr;
    // Only Lab profiles come this far, and a program meets few of them: the answers are kept
    // for the whole run.
    static std::mutex mutex;
    static QHash<QByteArray, bool> known;
    bool labIdentity = false;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = known.constFind(identity);
        found = it != known.constEnd();
        if (found)
            labIdentity = it.value();
    }
    if (!found) {
        labIdentity = isLabIdentity(profile);
        std::lock_guard<std::mutex> lock(mutex);
        known.insert(identity, labIdentity);
    }
    return labIdentity ? exactLabProfile() : nullptr;
}

cmsHPROFILE Qv_LcmsWorldContext::exactLabProfile()
{
    cmsContext c = context();
    return c ? cmsCreateLab4ProfileTHR(c, nullptr) : nullptr;
}
