#pragma once

#include <lcms2_plugin.h>

// Little CMS makes a precalculated 16-bit transform by evaluating the whole pipeline, in floating
// point, at every point of its grid (49 a side for three inputs at high resolution), one point
// after the other on the thread that asked for the transform; for a large conversion that is a
// tenth of a second on which every other thread waits. This optimisation plug-in evaluates the
// pipeline at those very points on every usable core first and hands Little CMS, in the
// pipeline's place, one stage that gives those results back: Little CMS then builds its table,
// fixes its white and chooses its interpolation as it always does, from the same values. The
// stage compares each input with the grid's bit for bit and evaluates the original pipeline for
// any other input, so a grid not guessed as Little CMS makes it costs time, never a value. Only
// inputs without pre- or post-linearisation curves are taken: 16-bit ones, and 8-bit ones that
// Little CMS cannot turn into a matrix-shaper or a linearised table instead (three channels into
// three, RGB into RGB); and only where more than one core may be used. The plug-in never
// optimises by itself.
namespace LcmsParallelGrid {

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

// The type of the stage the plug-in puts in place of a pipeline.
constexpr cmsStageSignature kStageType = cmsStageSignature(0x71764752); // 'qvGR'

} // namespace LcmsParallelGrid
