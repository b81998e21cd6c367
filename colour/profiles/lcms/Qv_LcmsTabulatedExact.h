#pragma once

#include <lcms2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// An unoptimised (cmsFLAGS_NOOPTIMIZE) Little CMS transform of packed 16-bit pixels, into
// packed 16-bit values or into doubles, giving the very same numbers in less time.
//
// Such a transform takes each sample to a float (v / 65535) and runs the pipeline's stages on
// it one after the other. When the first stage is a set of per-channel curves (the tone
// curves of a matrix-shaper or a table profile), that stage sees at most 65536 inputs per
// channel: its outputs are computed once, by that very stage, and looked up per pixel, and
// only the stages after it are run per pixel. The parametric curves of the common RGB
// profiles cost a power function each, most of such a transform's time. Later in the
// pipeline, curves of 16-bit tables (a table profile's, reversed tone curves) see the value
// Little CMS rounds their input to, also at most 65536 per channel: they are looked up too.
class Qv_LcmsTabulatedExact
{
public:
    // The pipeline is taken from the transform that `create` builds in the context it is
    // given (a copy of `base` with its plug-ins): `create` must build it as the exact transform
    // is built, but without cmsFLAGS_NOOPTIMIZE, so that Little CMS shows the context's
    // optimisation plug-ins the pipeline it evaluates, identities and joined matrices already
    // taken out as they are for the exact transform. Null when the formats are not plain
    // packed 16-bit input and packed 16-bit or double output without extra channels, when
    // Little CMS shows no pipeline (it keeps a linear RGB input profile unoptimised itself)
    // or when its first stage is not a set of curves: the exact transform is then the way.
    static std::unique_ptr<Qv_LcmsTabulatedExact> capture(cmsContext base, cmsUInt32Number inputFormat,
                                                          cmsUInt32Number outputFormat,
                                                          const std::function<cmsHTRANSFORM(cmsContext)>& create);

    ~Qv_LcmsTabulatedExact();
    Qv_LcmsTabulatedExact(const Qv_LcmsTabulatedExact&) = delete;
    Qv_LcmsTabulatedExact& operator=(const Qv_LcmsTabulatedExact&) = delete;

    int inputChannels() const { return m_inputs; }
    int outputChannels() const { return m_outputs; }

    // Converts `count` pixels as the exact transform of the formats does. Safe to call from
    // many threads at once.
    void apply(const std::uint16_t* in, void* out, unsigned count) const;

private:
    struct Step;
    Qv_LcmsTabulatedExact();

    cmsContext m_context = nullptr;  // owns the pipelines' memory: freed after them
    cmsPipeline* m_caught = nullptr; // where the context's plug-in leaves the pipeline it is shown
    std::vector<Step> m_steps;       // the first a table indexed by the source's values
    int m_inputs = 0;
    int m_outputs = 0;
    bool m_doubles = false;
};
