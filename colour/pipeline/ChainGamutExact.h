#pragma once

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/lcms/Qv_LcmsTabulatedExact.h"
#include "colour/profiles/match/Qv_TransformCache.h"

#include <QtGlobal>

#include <lcms2.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Qv_ColorImageIF;
class Qv_ColorProfileIF;

// The exact side of the chain gamut map (Qv_Tarvik_ChainGamutMap.cpp): Little CMS's
// floating-point conversions of a chain, the rule that judges a pixel from them, and the
// verdicts they gave, kept for colours that come again. The table only settles ahead of them
// what they would say.
namespace ChainGamut {

using Transform = std::shared_ptr<const Qv_SharedTransform>;

// Little CMS's normalised CIELab doubles (L* / 100, (a* + 128) / 255) as CIELab.
inline Qv_ColorimetryIF::LabColor labOf(const double* v)
{
    return {v[0] * 100.0, v[1] * 255.0 - 128.0, v[2] * 255.0 - 128.0};
}

inline float difference(const double* a, const double* b)
{
    return float(Qv_ColorimetryIF::deltaE(labOf(a), labOf(b), Qv_ColorimetryIF::dE_CIEDE2000, nullptr,
                                          nullptr, nullptr));
}

// Whether the colours lie more than the threshold apart (CIEDE2000). CIEDE2000 never exceeds
// sqrt(4.5) times the Euclidean difference (its weights are at least 1, a* is stretched by at
// most 1.5, the rotation term at most doubles the chroma-hue product): pairs that close are
// settled without the full formula.
inline bool apart(const double* a, const double* b, double threshold)
{
    const Qv_ColorimetryIF::LabColor p = labOf(a), q = labOf(b);
    const double dL = p.L - q.L, da = p.a - q.a, db = p.b - q.b;
    if (4.5 * (dL * dL + da * da + db * db) * 1.0001 <= threshold * threshold)
        return false;
    return difference(a, b) > threshold;
}

// Channel k at 0 sets bit k, at full bit 16 + k.
inline std::uint32_t clipMask(const quint16* device, int channels)
{
    std::uint32_t mask = 0;
    for (int k = 0; k < channels; ++k) {
        if (device[k] == 0)
            mask |= 1u << k;
        else if (device[k] == 65535)
            mask |= 1u << (16 + k);
    }
    return mask;
}

// An exact conversion of packed 16-bit pixels: the transform from the cache, and where its
// first stage could be tabulated, the same numbers in less time.
struct Conversion
{
    // Whether the chain's exact transform could be tabulated is found out once per chain.
    struct Tabulated
    {
        std::unique_ptr<Qv_LcmsTabulatedExact> exact;
    };
    Transform plain;
    std::shared_ptr<const Tabulated> tabulated;

    Conversion(const std::vector<Qv_ChainLink>& chain, cmsUInt32Number inputFormat, cmsUInt32Number outputFormat);
    explicit operator bool() const { return plain != nullptr; }
    void apply(const quint16* in, void* out, std::size_t count) const
    {
        if (tabulated && tabulated->exact)
            tabulated->exact->apply(in, out, unsigned(count));
        else
            plain->apply(in, out, unsigned(count));
    }
};

// The exact conversions of one chain and the formats of the packed 16-bit pixels they take.
struct Setup
{
    int inputs = 0;
    int outputs = 0;
    cmsUInt32Number sourceFormat = 0;
    cmsUInt32Number targetFormat = 0;
    std::unique_ptr<Conversion> render;    // source to the last profile
    std::unique_ptr<Conversion> sourceLab; // source to CIELab as the rendering is compared with it
    std::unique_ptr<Conversion> targetLab; // the last profile's device values to CIELab
    // The least margin a cell's interpolated difference is trusted to (kMarginFloor, and what
    // the source's encoding adds); the map sets it.
    float marginFloor = 0.0f;
};

// The exact rule for `count` packed 16-bit source pixels: the rendering's clip mask and the
// difference of the two colours in CIELab. Scratch is grown as needed.
struct Exact
{
    std::vector<quint16> device;
    std::vector<double> labS, labT;

    void render(const Setup& s, const quint16* in, std::size_t count)
    {
        device.resize(count * std::size_t(s.outputs));
        s.render->apply(in, device.data(), count);
    }
    // Both colours in CIELab, of the first `count` pixels rendered.
    void lab(const Setup& s, const quint16* in, std::size_t count)
    {
        labS.resize(count * 3);
        labT.resize(count * 3);
        s.sourceLab->apply(in, labS.data(), count);
        s.targetLab->apply(device.data(), labT.data(), count);
    }
    void run(const Setup& s, const quint16* in, std::size_t count)
    {
        render(s, in, count);
        lab(s, in, count);
    }
    std::uint32_t clips(const Setup& s, std::size_t i) const
    {
        return clipMask(&device[i * std::size_t(s.outputs)], s.outputs);
    }
    float difference(std::size_t i) const { return ChainGamut::difference(&labS[i * 3], &labT[i * 3]); }
};

// The verdicts the exact conversions gave, by the pixel's 16-bit source values (three channels
// at most), kept with a chain's table: a view shows the same colours again at every zoom and
// scroll, and a colour the table cannot settle costs some thousand times more than one it can.
// Open addressing over a fixed number of slots, each one word that holds the values, the verdict
// and that it is taken, written once by compare-and-swap: threads look up and add at once without
// a lock. Once three quarters of the slots are taken nothing more is added; a colour not found
// takes the exact conversions as before.
class ExactVerdicts
{
public:
    static constexpr int kMaxChannels = 3;

    // The key of a pixel's values, or 0 for a pixel of more channels.
    static std::uint64_t keyOf(const quint16* values, int channels)
    {
        if (channels > kMaxChannels)
            return 0;
        std::uint64_t key = 0;
        for (int k = 0; k < channels; ++k)
            key |= std::uint64_t(values[k]) << (16 * k);
        return (key << 2) | 1u; // bit 0: taken, bit 1: marked
    }
    // Whether the colour of `key` was judged; its verdict in `marked`.
    bool find(std::uint64_t key, bool* marked) const
    {
        if (!m_slots)
            return false;
        for (std::size_t i = slotOf(key), probe = 0; probe < kProbes; ++probe, i = (i + 1) & (kSlots - 1)) {
            const std::uint64_t slot = m_slots[i].load(std::memory_order_relaxed);
            if (slot == 0)
                return false;
            if ((slot & ~std::uint64_t(2)) == key) {
                *marked = (slot & 2u) != 0;
                return true;
            }
        }
        return false;
    }
    void add(std::uint64_t key, bool marked)
    {
        if (!m_slots || m_taken.load(std::memory_order_relaxed) >= kSlots / 4 * 3)
            return;
        const std::uint64_t value = key | (marked ? 2u : 0u);
        for (std::size_t i = slotOf(key), probe = 0; probe < kProbes; ++probe, i = (i + 1) & (kSlots - 1)) {
            std::uint64_t expected = 0;
            if (m_slots[i].compare_exchange_strong(expected, value, std::memory_order_relaxed)) {
                m_taken.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            if ((expected & ~std::uint64_t(2)) == key)
                return; // another thread judged the same colour
        }
    }
    // The slots are made for a table whose pixels have three channels at most.
    void allocate()
    {
        m_slots.reset(new std::atomic<std::uint64_t>[kSlots]);
        for (std::size_t i = 0; i < kSlots; ++i)
            m_slots[i].store(0, std::memory_order_relaxed);
    }

private:
    // 4 MB: some 390,000 colours, several times what a screenful leaves to the exact conversions.
    static constexpr std::size_t kSlots = std::size_t(1) << 19;
    static constexpr std::size_t kProbes = 32;
    static std::size_t slotOf(std::uint64_t key)
    {
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 45) & (kSlots - 1);
    }
    std::unique_ptr<std::atomic<std::uint64_t>[]> m_slots;
    std::atomic<std::size_t> m_taken{0};
};

// The formats of a chain's conversions for a source image; false when the chain cannot judge it.
bool formatsOf(const Qv_ColorImageIF& source, const std::vector<Qv_ChainLink>& chain, Setup& s,
               cmsColorSpaceSignature* inputSpace);

// The three exact conversions of a chain; the first request of a chain builds them side by side.
bool convertersOf(const std::vector<Qv_ChainLink>& chain, const Qv_ColorProfileIF& lab, int threads, Setup& s);

} // namespace ChainGamut
