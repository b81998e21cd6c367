#pragma once

#include <lcms2_plugin.h>

// The records of an intent plug-in for Little CMS's four ICC intents (perceptual, relative
// colorimetric, saturation, absolute colorimetric, in that order), as the plug-ins of the world
// context register them.
namespace LcmsIntentRecords {

// Fills `records` so that each intent links through `link` and is described by its own name
// followed by `suffix`; each record leads to the next, the last to `next` (may be null).
void fill(cmsPluginRenderingIntent (&records)[4], cmsIntentFn link, const char* suffix, cmsPluginBase* next);

} // namespace LcmsIntentRecords
