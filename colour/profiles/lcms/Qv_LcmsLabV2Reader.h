#pragma once

#include <lcms2_plugin.h>

// Little CMS 2.14 reads 16-bit CIELab of the version 2 encoding (L* 100 at 0xFF00) by OR-ing
// each word with its high byte instead of adding it, which is right only for the words whose
// low byte has no bit in common with the high one: most colours come in up to 0.39 L* and 0.5
// a*, b* off, and a conversion from and back to that encoding is no identity. The program's
// 16-bit CIELab images carry that encoding, so the world context reads it itself: the words
// scaled by 257 / 256, which is what the version 4 encoding holds for the same colour.
namespace Qv_LcmsLabV2Reader {

// The formatter plug-in's record for one context, chained ahead of that context's other
// plug-ins (`next`, may be null). Little CMS follows the record's link to `next` while it
// registers the plug-ins, so each context has a record of its own: one record shared by all
// would be re-linked for every context made, and a context made from it would take the plug-ins
// chained for another. Keep it as long as its context.
class Plugin
{
public:
    explicit Plugin(cmsPluginBase* next = nullptr);
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // What cmsCreateContext or cmsPluginTHR takes.
    cmsPluginBase* base() { return &m_formatters.base; }

private:
    cmsPluginFormatters m_formatters;
};

// A version 2 word in the version 4 encoding, rounded to the nearest (at most 0xFFFF).
inline cmsUInt16Number toVersion4(cmsUInt16Number v2)
{
    const cmsUInt32Number v4 = (cmsUInt32Number(v2) * 257u + 128u) >> 8;
    return cmsUInt16Number(v4 > 0xFFFFu ? 0xFFFFu : v4);
}

} // namespace Qv_LcmsLabV2Reader
