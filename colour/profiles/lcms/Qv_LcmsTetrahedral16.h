#pragma once

#include <lcms2_plugin.h>

#include <cstdint>

// Little CMS turns a transform of pixels of three or four channels into one table of 16-bit
// values (its precalculated, optimised form) and runs each pixel through it by tetrahedral
// interpolation, one pixel at a time through its formatters and function pointers. This
// transform plug-in takes such a transform over when its pixels are packed bytes or words,
// channels in order or reversed, extra channels before or after them: it lets Little CMS build
// the very table it would build, reads it, checks that its own interpolation gives what Little
// CMS's gives for that table, and then runs the pixels in tight loops. Every value is the one
// Little CMS computes, including the wrap of its 32-bit sums. Any other transform (other
// formats, exact transforms with cmsFLAGS_NOOPTIMIZE, gamut checks, copied extra channels, a
// pipeline that does not end as one table, a table that depends on an intent not known to it)
// stays Little CMS's own.
namespace Qv_LcmsTetrahedral16 {

// The plug-in's records for one context, chained ahead of that context's other plug-ins
// (`next`, may be null): the transform plug-in and intent plug-ins of its own for the four ICC
// intents, which link as Little CMS does and note the intent (see noteLink). Records are linked
// to one another and to `next`, so each context has its own: one set shared by all would be
// re-linked for every context made, under a context being made on another thread at the time.
// Keep it as long as its context.
class Plugin
{
public:
    explicit Plugin(cmsPluginBase* next = nullptr);
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // What cmsCreateContext or cmsPluginTHR takes.
    cmsPluginBase* base() { return &m_transform.base; }

private:
    cmsPluginTransform m_transform;
    cmsPluginRenderingIntent m_intents[4];
};

// Little CMS does not tell a transform plug-in the intent, and the table it makes depends on it:
// it leaves the fix-up of white on white out at absolute colorimetric intent. So every intent
// plug-in of a context that has this plug-in notes the pipeline it made and the intent of its
// last profile, on the thread that made it: a transform whose pipeline was noted so is optimised
// at its own intent; of any other the plug-in takes only a table that comes out the same at
// absolute intent as at the others.
void noteLink(const cmsPipeline* lut, cmsUInt32Number intent);

// Whether the transform runs through this plug-in's loop: whether its user data is one this
// plug-in made and Little CMS has not yet freed. The user data of any other transform (another
// plug-in's, of any size, or none) is never read.
bool isOurs(cmsHTRANSFORM transform);

// Whether a transform of ours runs eight pixels at a time (LcmsTetrahedralTable::allowWideLoop).
bool runsWide(cmsHTRANSFORM transform);

} // namespace Qv_LcmsTetrahedral16
