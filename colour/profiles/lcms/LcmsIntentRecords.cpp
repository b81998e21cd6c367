/*
 * Builds the chain of four rendering-intent plug-in records that Little CMS follows through each
 * record's next pointer. All four use one link function, and each is described by its intent's
 * name followed by the optional suffix.
 */
#include "colour/profiles/lcms/LcmsIntentRecords.h"

#include <cstdio>

void LcmsIntentRecords::fill(cmsPluginRenderingIntent (&records)[4], cmsIntentFn link, const char* suffix,
                             cmsPluginBase* next)
{
    static const struct
    {
        cmsUInt32Number intent;
        const char* name;
    } intents[4] = {{INTENT_PERCEPTUAL, "Perceptual"},
                    {INTENT_RELATIVE_COLORIMETRIC, "Relative colorimetric"},
                    {INTENT_SATURATION, "Saturation"},
                    {INTENT_ABSOLUTE_COLORIMETRIC, "Absolute colorimetric"}};
    for (int i = 0; i < 4; ++i) {
        records[i] = cmsPluginRenderingIntent{};
        // Records 0 to 2 point at their successor inside this array, so the array must not move
        // while a context holds it. The fourth record points to `next`.
        records[i].base = {cmsPluginMagicNumber, 2060, cmsPluginRenderingIntentSig,
                           i < 3 ? &records[i + 1].base : next};
        records[i].Intent = intents[i].intent;
        records[i].Link = link;
        std::snprintf(records[i].Description, sizeof records[i].Description, "%s%s", intents[i].name,
                      suffix ? suffix : "");
    }
}
