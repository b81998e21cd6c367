#pragma once

#include "colour/profiles/match/Qv_ColorWorldIF.h"

#include <QByteArray>

#include <lcms2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Qv_ColorImageIF;
class Qv_ColorProfileIF;

// One link of a chain of profiles: the profile the colours go to, and how they get there from
// the previous link's profile. The first link's intent and black points are not used.
//
// Intents are those of the colour match: absolute colorimetric scales by the two media whites
// (Qv_ColorWorld_LCMS::mediaWhite); relativeColorimetricBPC compensates between the black
// points given here (Y of the profile's black on the Y = 100 scale; a negative value:
// estimated from the profile).
struct Qv_ChainLink
{
    const Qv_ColorProfileIF* profile = nullptr;
    Qv_ColorWorldIF::eRenderingIntent intent = Qv_ColorWorldIF::perceptual;
    double sourceBlackY = -1.0;
    double destinationBlackY = -1.0;
    // Absolute colorimetric: the profile whose media white the colours leave from, when not
    // the previous link's (a comparison with what a longer chain made of the same colours).
    const Qv_ColorProfileIF* whiteFrom = nullptr;
};

// A transform from the cache: immutable, and safe to use from many threads at once.
class Qv_SharedTransform
{
public:
    Qv_SharedTransform(cmsHTRANSFORM transform, int inputChannels, int outputChannels);
    ~Qv_SharedTransform();
    Qv_SharedTransform(const Qv_SharedTransform&) = delete;
    Qv_SharedTransform& operator=(const Qv_SharedTransform&) = delete;

    cmsHTRANSFORM handle() const { return m_transform; }
    cmsUInt32Number inputFormat() const;
    cmsUInt32Number outputFormat() const;
    // Channels of the chain's first and last colour spaces.
    int inputChannels() const { return m_inputChannels; }
    int outputChannels() const { return m_outputChannels; }

    // Converts count pixels in the transform's formats.
    void apply(const void* in, void* out, unsigned count) const;
    // Converts rows of width pixels, given as start and bytes per row on each side, in bands
    // on up to `threads` threads (the calling thread among them). `cancelled`, when given, is
    // asked between bands, from any of the threads; once it says yes no more bands start.
    // `bandDone`, when given, is called with each band's first row and the row after its last
    // in the thread that converted it, right after. False when it was cancelled.
    bool applyRows(const void* in, std::ptrdiff_t inStride, void* out, std::ptrdiff_t outStride, int width,
                   int height, int threads, const std::function<bool()>& cancelled = {},
                   const std::function<void(int, int)>& bandDone = {}) const;

private:
    cmsHTRANSFORM m_transform;
    int m_inputChannels;
    int m_outputChannels;
};

// Transforms of profile chains, built once per set-up and shared by every conversion path.
// An entry is keyed by the profiles' identities (their bytes, tags changed in memory
// included), the intents, the black points and whites, the pixel formats and the precision; the cache
// keeps the most recently used entries up to its capacity. Safe to use from many threads: a
// set-up asked for by several threads at once is built once, the others wait for it.
class Qv_TransformCache
{
public:
    enum class Precision
    {
        exact,         // Little CMS's floating-point pipeline, unoptimised (cmsFLAGS_NOOPTIMIZE)
        precalculated, // one 16-bit precalculated table (cmsFLAGS_HIGHRESPRECALC)
    };

    // The transform of the chain for the formats, from the cache or built now; null when a
    // profile is missing, invalid or not an ICC profile (camera profiles are not), when the
    // colour spaces of neighbouring links do not meet, or when Little CMS refuses the chain.
    //
    // Between two profiles every link converts through the connection space; a profile in
    // the middle of the chain holds its device values to their range (0..1), as an image in
    // that space would.
    static std::shared_ptr<const Qv_SharedTransform> transform(const std::vector<Qv_ChainLink>& chain,
                                                               cmsUInt32Number inputFormat,
                                                               cmsUInt32Number outputFormat,
                                                               Precision precision);

    // Converts a whole colour image through the chain in place of its rows, on up to `threads`
    // threads (see Qv_SharedTransform::applyRows): the source's channels beyond its profile's
    // are skipped, the destination's beyond the last profile's are left as they are. False
    // when there is no transform, an image is not in its profile's colour space (the
    // destination of a chain ending in a device link or abstract profile: in that profile's
    // output space), the images differ in size, their layouts are none Little CMS reads in
    // place, or the conversion was cancelled.
    static bool convertImage(const std::vector<Qv_ChainLink>& chain, const Qv_ColorImageIF& source,
                             Qv_ColorImageIF& destination, Precision precision, int threads,
                             const std::function<bool()>& cancelled = {},
                             const std::function<void(int, int)>& bandDone = {});

    // The chain's transform at `precision` built afresh and kept by no cache, in `context` (one
    // made from the world context, Qv_LcmsWorldContext::context(), so that it links the
    // profiles alike) and without `dropFlags` among the precision's flags. The caller deletes
    // it; null as for transform().
    static cmsHTRANSFORM createUncached(const std::vector<Qv_ChainLink>& chain, cmsUInt32Number inputFormat,
                                        cmsUInt32Number outputFormat, Precision precision, cmsContext context,
                                        cmsUInt32Number dropFlags);

    // An object made from a chain once and kept with the transforms (a table derived from
    // the chain's colours, say), keyed like a transform: the formats and `kind` tell such
    // objects of one chain apart; `make` builds the object when the cache holds none (null:
    // nothing is kept). Null when a profile is missing, invalid or not an ICC profile.
    static std::shared_ptr<const void> derived(const std::vector<Qv_ChainLink>& chain, cmsUInt32Number inputFormat,
                                               cmsUInt32Number outputFormat, std::uint32_t kind,
                                               const std::function<std::shared_ptr<const void>()>& make);

    // Runs work(item, worker) for item 0 .. count - 1 on up to `threads` threads (the caller
    // among them; worker 0 .. threads - 1 names the thread, so per-thread scratch can be kept),
    // each thread taking the next item not yet taken; threads that cannot be started leave
    // their share to the others. `cancelled`, when given, is asked before each item, from any
    // of the threads; false when it said yes.
    static bool forEachItem(int count, int threads, const std::function<bool()>& cancelled,
                            const std::function<void(int item, int worker)>& work);

    // Transforms built since the program started (entries found in the cache are not counted).
    static std::uint64_t builtCount();
    static int size();
    static int capacity();
    // At least 1; entries beyond the new capacity are dropped, the least recently used first.
    static void setCapacity(int entries);
    static void clear();
};
