#pragma once

#include <lcms2_plugin.h>

// Little CMS precalculates a transform of one input channel (a grey picture) as a line of 49
// points at high resolution, joined by straight lines; near black, where a grey tone curve is
// steep, such a line is tens of 8-bit levels from the curve. Yet one input takes at most 65536
// different words, 256 for an 8-bit picture: this optimisation plug-in evaluates the pipeline
// at every word the input format can give and looks each pixel up, so that the precalculated
// transform gives the exact transform's very words (the pipeline it is shown is the one Little
// CMS keeps for cmsFLAGS_NOOPTIMIZE). A word an 8-bit input cannot give (Little CMS widens a
// byte b to b * 257) is evaluated through the pipeline. Integer formats only: floating-point
// pixels take the exact pipeline anyway. A 16-bit table is evaluated on every usable core.
namespace LcmsOneInputTable {

// The plug-in's record, chained ahead of `next` (may be null). Keep it as long as the context
// that holds it; each context needs a record of its own.
class Plugin
{
public:
    explicit Plugin(cmsPluginBase* next = nullptr);
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // What cmsCreateContext or cmsPluginTHR takes.
    cmsPluginBase* base() { return &m_record.base; }
    // The optimiser itself, as Little CMS calls it.
    _cmsOPToptimizeFn optimiser() const { return m_record.OptimizePtr; }

private:
    cmsPluginOptimization m_record;
};

} // namespace LcmsOneInputTable
