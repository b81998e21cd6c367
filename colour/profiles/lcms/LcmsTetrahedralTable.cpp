#include "colour/profiles/lcms/LcmsTetrahedralTable.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace LcmsTetrahedralTable {

bool Layout::set(cmsUInt32Number format)
{
    const int channels = int(T_CHANNELS(format)), extra = int(T_EXTRA(format));
    const bool reversed = T_DOSWAP(format) != 0, swapFirst = T_SWAPFIRST(format) != 0;
    // Without extra channels, "swap first" rotates the channels: not ours.
    if (channels < 1 || channels > kMaxOutputs || extra > 8 || (extra == 0 && swapFirst))
        return false;
    const bool extraFirst = reversed != swapFirst;
    bytes = int(T_BYTES(format));
    stride = (channels + extra) * bytes;
    for (int k = 0; k < channels; ++k)
        offset[k] = ((extraFirst ? extra : 0) + (reversed ? channels - 1 - k : k)) * bytes;
    packed = extra == 0 && !reversed;
    return true;
}

namespace {

// _cmsToFixedDomain of a sample: its position along the grid in 16.16 fixed point, the last
// point at 65535 + its index.
__attribute__((always_inline)) inline std::uint32_t fixedPosition(std::uint16_t value, std::uint32_t domain)
{
    const std::uint32_t a = std::uint32_t(value) * domain;
    return a + (a + 0x7fffu) / 0xffffu;
}

// Where a pixel falls in the grid, as Little CMS's 16-bit tetrahedral interpolation places it:
// the cell's first point, and the three steps to the tetrahedron's other corners taken in the
// order of falling weight, with those weights. Corners that tie in weight may be visited in
// either order: the sums telescope exactly.
struct Place
{
    std::uint32_t base;
    std::uint32_t step1, step2, step3;
    std::uint32_t weight1, weight2, weight3;
};

__attribute__((always_inline)) inline Place place(const Table& t, const std::uint16_t in[3],
                                                  const std::uint32_t stride[3])
{
    std::uint32_t rest[3], step[3];
    std::uint32_t base = 0;
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t fixed = fixedPosition(in[c], t.domain);
        base += (fixed >> 16) * stride[c];
        rest[c] = fixed & 0xffffu;
        // At the very end of the range the cell has no far side: its corners coincide.
        step[c] = in[c] == 0xffffu ? 0u : stride[c];
    }
    // Falling weights, without branches on the colour (a sorting network of three).
    const auto order = [&](int i, int j) {
        const bool swap = rest[i] < rest[j];
        const std::uint32_t ri = swap ? rest[j] : rest[i], rj = swap ? rest[i] : rest[j];
        const std::uint32_t si = swap ? step[j] : step[i], sj = swap ? step[i] : step[j];
        rest[i] = ri;
        rest[j] = rj;
        step[i] = si;
        step[j] = sj;
    };
    order(0, 1);
    order(1, 2);
    order(0, 1);
    return {base, step[0], step[0] + step[1], step[0] + step[1] + step[2], rest[0], rest[1], rest[2]};
}

// One output channel. The sum is Little CMS's 32-bit sum, wrap included, and so is its rounding
// (t = sum + 0x8001, (t + (t >> 16)) >> 16 with arithmetic shifts).
__attribute__((always_inline)) inline std::uint16_t blend(const std::uint16_t* corner, const Place& p)
{
    const std::uint32_t c0 = corner[0], c1 = corner[p.step1], c2 = corner[p.step2], c3 = corner[p.step3];
    const std::uint32_t sum = (c1 - c0) * p.weight1 + (c2 - c1) * p.weight2 + (c3 - c2) * p.weight3 + 0x8001u;
    const std::uint32_t rounded = sum + std::uint32_t(std::int32_t(sum) >> 16);
    return std::uint16_t(c0 + std::uint32_t(std::int32_t(rounded) >> 16));
}

// A pixel's samples as Little CMS's formatters hand them on. Little CMS widens a byte to a word by
// 257; with three bytes in it interpolates through tables of its own, which come to the same
// positions and weights.
__attribute__((always_inline)) inline void readPixel(const Layout& layout, int channels,
                                                     const unsigned char* in, std::uint16_t* pixel)
{
    for (int c = 0; c < channels; ++c) {
        if (layout.bytes == 1)
            pixel[c] = std::uint16_t(in[layout.offset[c]] * 257u);
        else
            std::memcpy(&pixel[c], in + layout.offset[c], 2);
    }
}

// The results as Little CMS packs them; extra channels keep what they hold.
__attribute__((always_inline)) inline void writePixel(const Layout& layout, int channels,
                                                      const std::uint16_t* result, unsigned char* out)
{
    for (int k = 0; k < channels; ++k) {
        if (layout.bytes == 1)
            out[layout.offset[k]] = toByte(result[k]);
        else
            std::memcpy(out + layout.offset[k], &result[k], 2);
    }
}

template <int Outputs>
void runPixels(const Table& t, const unsigned char* in, unsigned char* out, std::uint32_t count)
{
    const int outputs = Outputs > 0 ? Outputs : t.outputs;
    const std::uint16_t* values = t.values.data();
    std::uint16_t pixel[3];
    std::uint16_t result[kMaxOutputs];
    for (std::uint32_t i = 0; i < count; ++i) {
        readPixel(t.in, 3, in, pixel);
        in += t.in.stride;
        const Place p = place(t, pixel, t.stride);
        const std::uint16_t* corner = values + p.base;
        for (int k = 0; k < outputs; ++k)
            result[k] = blend(corner + k, p);
        writePixel(t.out, outputs, result, out);
        out += t.out.stride;
    }
}

// One output channel of one of the two cubes of a four-input table, with the rounding Little
// CMS gives them: _cmsToFixedDomain of the 32-bit sum (a division that truncates towards zero),
// then rounded to an integer, wrap included.
__attribute__((always_inline)) inline std::uint16_t blendCube(const std::uint16_t* corner, const Place& p)
{
    const std::uint32_t c0 = corner[0], c1 = corner[p.step1], c2 = corner[p.step2], c3 = corner[p.step3];
    const std::uint32_t sum = (c1 - c0) * p.weight1 + (c2 - c1) * p.weight2 + (c3 - c2) * p.weight3;
    const std::int32_t quotient = std::int32_t(sum + 0x7fffu) / 0xffff;
    const std::uint32_t fixed = sum + std::uint32_t(quotient);
    return std::uint16_t(c0 + std::uint32_t(std::int32_t(fixed + 0x8000u) >> 16));
}

// Little CMS's LinearInterp between the two cubes: an unsigned 32-bit product, wrap included.
__attribute__((always_inline)) inline std::uint16_t between(std::uint32_t rest, std::uint32_t low,
                                                            std::uint32_t high)
{
    const std::uint32_t difference = (high - low) * rest + 0x8000u;
    return std::uint16_t((difference >> 16) + low);
}

// Four inputs (CMYK and the like): the first input picks two neighbouring cubes of the other
// three, each interpolated as above, and the result lies between them.
void runPixels4(const Table& t, const unsigned char* in, unsigned char* out, std::uint32_t count)
{
    const int outputs = t.outputs;
    const std::uint16_t* values = t.values.data();
    std::uint16_t pixel[4];
    std::uint16_t result[kMaxOutputs];
    for (std::uint32_t i = 0; i < count; ++i) {
        readPixel(t.in, 4, in, pixel);
        in += t.in.stride;
        const std::uint32_t fixed = fixedPosition(pixel[0], t.domain);
        const std::uint32_t first = (fixed >> 16) * t.stride[0];
        const std::uint32_t second = first + (pixel[0] == 0xffffu ? 0u : t.stride[0]);
        const Place p = place(t, pixel + 1, t.stride + 1);
        for (int k = 0; k < outputs; ++k)
            result[k] = between(fixed & 0xffffu, blendCube(values + first + p.base + k, p),
                                blendCube(values + second + p.base + k, p));
        writePixel(t.out, outputs, result, out);
        out += t.out.stride;
    }
}

void runScalar(const Table& t, const unsigned char* in, unsigned char* out, std::uint32_t count)
{
    if (t.inputs == 4) {
        runPixels4(t, in, out, count);
        return;
    }
    switch (t.outputs) {
    case 3:
        runPixels<3>(t, in, out, count);
        break;
    case 4:
        runPixels<4>(t, in, out, count);
        break;
    default:
        runPixels<0>(t, in, out, count);
        break;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QV_TETRAHEDRAL_WIDE 1

#define QV_WIDE __attribute__((target("avx2"), always_inline)) inline

QV_WIDE void orderLanes(__m256i rest[3], __m256i step[3], int a, int b)
{
    const __m256i swap = _mm256_cmpgt_epi32(rest[b], rest[a]);
    const __m256i ra = _mm256_blendv_epi8(rest[a], rest[b], swap);
    const __m256i rb = _mm256_blendv_epi8(rest[b], rest[a], swap);
    const __m256i sa = _mm256_blendv_epi8(step[a], step[b], swap);
    const __m256i sb = _mm256_blendv_epi8(step[b], step[a], swap);
    rest[a] = ra;
    rest[b] = rb;
    step[a] = sa;
    step[b] = sb;
}

QV_WIDE __m256i blendLanes(const __m256i rest[3], __m256i c0, __m256i c1, __m256i c2, __m256i c3)
{
    __m256i sum = _mm256_mullo_epi32(_mm256_sub_epi32(c1, c0), rest[0]);
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(_mm256_sub_epi32(c2, c1), rest[1]));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(_mm256_sub_epi32(c3, c2), rest[2]));
    sum = _mm256_add_epi32(sum, _mm256_set1_epi32(0x8001));
    const __m256i rounded = _mm256_add_epi32(sum, _mm256_srai_epi32(sum, 16));
    return _mm256_add_epi32(c0, _mm256_srai_epi32(rounded, 16));
}

// blendCube in lanes. The truncating division of a 32-bit value x by 65535 is taken as the
// floor of |x| / 65535, (y + (y >> 16)) >> 16 with y = |x| + 1 (exact for any |x| up to 2^31),
// given the sign of x.
QV_WIDE __m256i cubeLanes(const __m256i rest[3], __m256i c0, __m256i c1, __m256i c2, __m256i c3)
{
    __m256i sum = _mm256_mullo_epi32(_mm256_sub_epi32(c1, c0), rest[0]);
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(_mm256_sub_epi32(c2, c1), rest[1]));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(_mm256_sub_epi32(c3, c2), rest[2]));
    const __m256i x = _mm256_add_epi32(sum, _mm256_set1_epi32(0x7fff));
    const __m256i y = _mm256_add_epi32(_mm256_abs_epi32(x), _mm256_set1_epi32(1));
    const __m256i quotient = _mm256_srli_epi32(_mm256_add_epi32(y, _mm256_srli_epi32(y, 16)), 16);
    const __m256i fixed = _mm256_add_epi32(sum, _mm256_sign_epi32(quotient, x));
    return _mm256_add_epi32(c0, _mm256_srai_epi32(_mm256_add_epi32(fixed, _mm256_set1_epi32(0x8000)), 16));
}

// between in lanes, on the two cubes' 16-bit values.
QV_WIDE __m256i betweenLanes(__m256i rest, __m256i low, __m256i high)
{
    const __m256i mask = _mm256_set1_epi32(0xffff);
    low = _mm256_and_si256(low, mask);
    high = _mm256_and_si256(high, mask);
    const __m256i difference =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(high, low), rest), _mm256_set1_epi32(0x8000));
    return _mm256_add_epi32(_mm256_srli_epi32(difference, 16), low);
}

// Eight pixels at a time in 32-bit lanes, the same sums as the scalar loops; `Four`: a table of
// four inputs.
template <bool Four>
__attribute__((target("avx2"))) void runWide(const Table& t, const unsigned char* in, unsigned char* out,
                                             std::uint32_t count)
{
    constexpr int inputs = Four ? 4 : 3;
    const int outputs = t.outputs;
    const auto* values = reinterpret_cast<const int*>(t.values.data());
    const __m256i low = _mm256_set1_epi32(0xffff);
    const __m256i domain = _mm256_set1_epi32(int(t.domain));
    const __m256i half = _mm256_set1_epi32(0x8000);
    const __m256i lastValue = _mm256_set1_epi32(0xffff);
    const __m256i byte = _mm256_set1_epi32(0xff);
    const int inBytes = t.in.bytes, outBytes = t.out.bytes;
    const __m256i pixelBytes =
        _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(t.in.stride));
    __m256i stride[4];
    for (int c = 0; c < inputs; ++c)
        stride[c] = _mm256_set1_epi32(int(t.stride[c]));

    std::uint32_t i = 0;
    // A lane reads 32 bits where its sample starts: the last pixel of the row is left to the
    // scalar loop, so that no read passes the row's end.
    for (; i + 8 < count; i += 8, in += 8 * t.in.stride) {
        const auto* row = reinterpret_cast<const int*>(in);
        __m256i rest[3], step[3];
        __m256i base = _mm256_setzero_si256();
        // With four inputs, the first picks the two cubes and the weight between them.
        __m256i cube0 = base, cube1 = base, restCube = base;
        for (int c = 0; c < inputs; ++c) {
            const __m256i raw = _mm256_i32gather_epi32(
                row, _mm256_add_epi32(pixelBytes, _mm256_set1_epi32(t.in.offset[c])), 1);
            const __m256i v = inBytes == 1
                                  ? _mm256_mullo_epi32(_mm256_and_si256(raw, byte), _mm256_set1_epi32(257))
                                  : _mm256_and_si256(raw, low);
            const __m256i a = _mm256_mullo_epi32(v, domain);
            // (a + 0x7fff) / 0xffff for a below 2^24, as (y + (y >> 16)) >> 16 with y = a + 0x8000.
            const __m256i y = _mm256_add_epi32(a, half);
            const __m256i fixed =
                _mm256_add_epi32(a, _mm256_srli_epi32(_mm256_add_epi32(y, _mm256_srli_epi32(y, 16)), 16));
            const __m256i cell = _mm256_mullo_epi32(_mm256_srli_epi32(fixed, 16), stride[c]);
            const __m256i far = _mm256_andnot_si256(_mm256_cmpeq_epi32(v, lastValue), stride[c]);
            if (Four && c == 0) {
                cube0 = cell;
                cube1 = _mm256_add_epi32(cell, far);
                restCube = _mm256_and_si256(fixed, low);
                continue;
            }
            const int d = Four ? c - 1 : c;
            base = _mm256_add_epi32(base, cell);
            rest[d] = _mm256_and_si256(fixed, low);
            step[d] = far;
        }
        orderLanes(rest, step, 0, 1);
        orderLanes(rest, step, 1, 2);
        orderLanes(rest, step, 0, 1);
        const __m256i corner1 = _mm256_add_epi32(base, step[0]);
        const __m256i corner2 = _mm256_add_epi32(corner1, step[1]);
        const __m256i corner3 = _mm256_add_epi32(corner2, step[2]);
        // Two channels per read: the channel in the low half, the next in the high one.
        __m256i channel[kMaxOutputs + 1];
        for (int k = 0; k < outputs && Four; k += 2) {
            __m256i g[2][4];
            const __m256i cubes[2] = {cube0, cube1};
            for (int side = 0; side < 2; ++side) {
                const __m256i offset = _mm256_add_epi32(cubes[side], _mm256_set1_epi32(k));
                g[side][0] = _mm256_i32gather_epi32(values, _mm256_add_epi32(base, offset), 2);
                g[side][1] = _mm256_i32gather_epi32(values, _mm256_add_epi32(corner1, offset), 2);
                g[side][2] = _mm256_i32gather_epi32(values, _mm256_add_epi32(corner2, offset), 2);
                g[side][3] = _mm256_i32gather_epi32(values, _mm256_add_epi32(corner3, offset), 2);
            }
            __m256i lowHalf[2], highHalf[2];
            for (int side = 0; side < 2; ++side) {
                lowHalf[side] =
                    cubeLanes(rest, _mm256_and_si256(g[side][0], low), _mm256_and_si256(g[side][1], low),
                              _mm256_and_si256(g[side][2], low), _mm256_and_si256(g[side][3], low));
                highHalf[side] =
                    cubeLanes(rest, _mm256_srli_epi32(g[side][0], 16), _mm256_srli_epi32(g[side][1], 16),
                              _mm256_srli_epi32(g[side][2], 16), _mm256_srli_epi32(g[side][3], 16));
            }
            channel[k] = betweenLanes(restCube, lowHalf[0], lowHalf[1]);
            channel[k + 1] = betweenLanes(restCube, highHalf[0], highHalf[1]);
        }
        for (int k = 0; k < outputs && !Four; k += 2) {
            const __m256i offset = _mm256_set1_epi32(k);
            const __m256i g0 = _mm256_i32gather_epi32(values, _mm256_add_epi32(base, offset), 2);
            const __m256i g1 = _mm256_i32gather_epi32(values, _mm256_add_epi32(corner1, offset), 2);
            const __m256i g2 = _mm256_i32gather_epi32(values, _mm256_add_epi32(corner2, offset), 2);
            const __m256i g3 = _mm256_i32gather_epi32(values, _mm256_add_epi32(corner3, offset), 2);
            channel[k] = blendLanes(rest, _mm256_and_si256(g0, low), _mm256_and_si256(g1, low),
                                    _mm256_and_si256(g2, low), _mm256_and_si256(g3, low));
            channel[k + 1] = blendLanes(rest, _mm256_srli_epi32(g0, 16), _mm256_srli_epi32(g1, 16),
                                        _mm256_srli_epi32(g2, 16), _mm256_srli_epi32(g3, 16));
        }
        if (outBytes == 1) {
            const __m256i scale = _mm256_set1_epi32(65281), round = _mm256_set1_epi32(8388608);
            for (int k = 0; k < outputs; ++k)
                channel[k] = _mm256_srli_epi32(
                    _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(channel[k], low), scale), round),
                    24);
        }
        if (outputs == 4 && outBytes == 1 && t.out.packed) {
            // Each pixel's four bytes in a 32-bit lane.
            const __m256i packed = _mm256_or_si256(
                _mm256_or_si256(channel[0], _mm256_slli_epi32(channel[1], 8)),
                _mm256_or_si256(_mm256_slli_epi32(channel[2], 16), _mm256_slli_epi32(channel[3], 24)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
        } else if (outputs == 4 && t.out.packed) {
            // Each pixel's four words in a 64-bit lane, the lanes in pixel order.
            const __m256i first =
                _mm256_or_si256(_mm256_and_si256(channel[0], low), _mm256_slli_epi32(channel[1], 16));
            const __m256i second =
                _mm256_or_si256(_mm256_and_si256(channel[2], low), _mm256_slli_epi32(channel[3], 16));
            const __m256i lo = _mm256_unpacklo_epi32(first, second); // pixels 0, 1 | 4, 5
            const __m256i hi = _mm256_unpackhi_epi32(first, second); // pixels 2, 3 | 6, 7
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(lo, hi, 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                                _mm256_permute2x128_si256(lo, hi, 0x31));
        } else {
            alignas(32) std::int32_t lanes[kMaxOutputs][8];
            for (int k = 0; k < outputs; ++k)
                _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[k]), channel[k]);
            // Only the channels are written: extra channels keep what they hold.
            for (int p = 0; p < 8; ++p) {
                unsigned char* pixel = out + p * t.out.stride;
                for (int k = 0; k < outputs; ++k) {
                    if (outBytes == 1) {
                        pixel[t.out.offset[k]] = std::uint8_t(lanes[k][p]);
                    } else {
                        const auto word = std::uint16_t(lanes[k][p]);
                        std::memcpy(pixel + t.out.offset[k], &word, 2);
                    }
                }
            }
        }
        out += std::size_t(8 * t.out.stride);
    }
    runScalar(t, in, out, count - i);
}
#endif

} // namespace

namespace {

std::atomic<bool> wideAllowed{true};

} // namespace

void allowWideLoop(bool allowed)
{
    wideAllowed.store(allowed, std::memory_order_relaxed);
}

bool wideLoopAvailable()
{
#ifdef QV_TETRAHEDRAL_WIDE
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

void chooseLoop(Table& t)
{
    t.loop = runScalar;
#ifdef QV_TETRAHEDRAL_WIDE
    if (wideAllowed.load(std::memory_order_relaxed) && wideLoopAvailable())
        t.loop = t.inputs == 4 ? runWide<true> : runWide<false>;
#endif
}

bool runsWide(const Table& t)
{
    return t.loop && t.loop != runScalar;
}

} // namespace LcmsTetrahedralTable
