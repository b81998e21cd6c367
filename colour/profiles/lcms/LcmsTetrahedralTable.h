#pragma once

#include <lcms2.h>

#include <cstdint>
#include <vector>

// Little CMS's 16-bit tetrahedral interpolation through a table of 16-bit values with three
// inputs, value for value, in loops of our own: one pixel at a time, or eight at a time where
// the processor has AVX2. Tables of four inputs go as Little CMS takes them, through two cubes
// of the last three. Pixels are read and written as Little CMS's formatters read and write
// packed 8- and 16-bit samples.
namespace LcmsTetrahedralTable {

constexpr int kMaxOutputs = cmsMAXCHANNELS;

// Where a pixel's samples lie, as Little CMS's formatters place them: the channels in order or
// reversed, extra channels (never written) before or after them.
struct Layout
{
    int bytes = 2;             // a sample: 1 or 2
    int stride = 0;            // bytes from one pixel to the next
    int offset[kMaxOutputs]{}; // bytes from a pixel's start to each channel
    bool packed = true;        // the channels in order, nothing else

    // False for what Little CMS's formatters would not read so simply.
    bool set(cmsUInt32Number format);
};

struct Table;
using Loop = void (*)(const Table&, const unsigned char*, unsigned char*, std::uint32_t);

struct Table
{
    int inputs = 3; // 3, or 4 (the first picks two cubes of the other three)
    int outputs = 0;
    std::uint32_t domain = 0;  // points a side, less one
    std::uint32_t stride[4]{}; // words from one point to the next along each input
    // The grid in Little CMS's layout (the first input slowest), and two words more: the wide
    // loop reads each value as the low half of a 32-bit word.
    std::vector<std::uint16_t> values;
    Layout in, out;
    Loop loop = nullptr;
};

// Little CMS's packing of a word into a byte.
inline std::uint8_t toByte(std::uint32_t word)
{
    return std::uint8_t((word * 65281u + 8388608u) >> 24);
}

// The loop for this processor, once the table's values and layouts are set.
void chooseLoop(Table& t);

// Whether chooseLoop may take the wide loop (it may, from the start). With it, the one-pixel
// loop runs only for the last pixels of a row; the tests turn it off to check that loop over
// whole rows. Tables already made keep their loop.
void allowWideLoop(bool allowed);
// Whether this processor has the wide loop.
bool wideLoopAvailable();
// Whether the table runs through the wide loop.
bool runsWide(const Table& t);

// `count` pixels from `in` to `out`.
inline void run(const Table& t, const unsigned char* in, unsigned char* out, std::uint32_t count)
{
    t.loop(t, in, out, count);
}

} // namespace LcmsTetrahedralTable
