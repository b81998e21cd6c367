/*
 * Holds the table of known column names and the small functions the writers call to get each
 * patch's value for a column. Each row carries a reader role, device and measurement codes, and a
 * writer format. ruleFor walks the rows in table order and returns the first whose name matches by
 * that row's Match kind. begin and end expose the same rows, so the writers and the XYZ-column
 * check in classify see the same order. prefixMatch, used by the Prefix and AfterFirst kinds,
 * compares only the leading part the two names share.
 */
#include "colour/maths/files/CgatsColumns.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/Chromaticity.h"

#include <algorithm>
#include <iterator>

namespace CgatsColumns {

namespace {

// Each group's device or measurement code is set only by its first row (RGB_R, CMYK_C, XYZ_X,
// LAB_L and so on), so a format with only a later row of a group, such as RGB_G alone, sets no
// code for that group.
constexpr std::uint32_t kRGB = fourcc("RGB ");
constexpr std::uint32_t kCMYK = fourcc("CMYK");
constexpr std::uint32_t kCMY = fourcc("CMY ");
constexpr std::uint32_t kXYZ = fourcc("XYZ ");
constexpr std::uint32_t kLab = fourcc("Lab ");
constexpr std::uint32_t kLch = fourcc("Lch ");

// Slot c of the patch's device values; the MCH0 to MCH4 rows read slots 3 to 7 with it.
template <int c>
float channel(const G_COLOR& p)
{
    return p.channels[c];
}

float xyzX(const G_COLOR& p) { return p.xyz.X; }
float xyzY(const G_COLOR& p) { return p.xyz.Y; }
float xyzZ(const G_COLOR& p) { return p.xyz.Z; }

// Black has no chromaticity: it is written as 0, 0 (as its u', v' are), never as a value that is
// no number, which no reader takes; with its Y of 0 it reads back as black whatever the pair.
template <int c>
float chroma(const G_COLOR& p)
{
    float xy[2] = {0, 0}, Y = 0;
    if (p.xyz.X + p.xyz.Y + p.xyz.Z == 0.0f)
        return 0.0f;
    // Index c picks x (0) or y (1) from the pair the conversion fills; the Y it also gives is
    // discarded here.
    XYZ2xyY(p.xyz.X, p.xyz.Y, p.xyz.Z, &xy[0], &xy[1], &Y);
    return xy[c];
}

float chromaX(const G_COLOR& p) { return chroma<0>(p); }
float chromaY(const G_COLOR& p) { return chroma<1>(p); }

// The Y of the xyY conversion, written in the XYY_CAPY column beside chromaX and chromaY.
float chromaCapY(const G_COLOR& p)
{
    float x = 0, y = 0, Y = 0;
    XYZ2xyY(p.xyz.X, p.xyz.Y, p.xyz.Z, &x, &y, &Y);
    return Y;
}

// Each of uvU and uvV runs the full conversion and keeps one coordinate, so writing a patch's pair
// converts twice.
float uvU(const G_COLOR& p)
{
    float u = 0, v = 0;
    XYZ2u1v1(p.xyz.X, p.xyz.Y, p.xyz.Z, &u, &v);
    return u;
}

float uvV(const G_COLOR& p)
{
    float u = 0, v = 0;
    XYZ2u1v1(p.xyz.X, p.xyz.Y, p.xyz.Z, &u, &v);
    return v;
}

float de2000(const G_COLOR& p) { return p.de2000; }
float labL(const G_COLOR& p) { return p.lab.L; }
float labA(const G_COLOR& p) { return p.lab.a; }
float labB(const G_COLOR& p) { return p.lab.b; }
float lchL(const G_COLOR& p) { return p.lch.L; }
float lchC(const G_COLOR& p) { return p.lch.C; }
float lchH(const G_COLOR& p) { return p.lch.h; }

// Group None with a null value: rows that use it are only read, and the writers skip them.
constexpr Written kNotWritten{};

// Names match by prefix, so order matters where one row's name begins another's (a column "RGB"
// takes the first RGB row).
const Column kColumns[] = {
    {Match::Prefix, "SPECTRAL_PCT", Role::Sequential, kNotWritten},
    {Match::Prefix, "RGB_R", Role::Channel, {Group::Rgb, channel<0>, 5, 2}, 0, "RGB_R", kRGB},
    {Match::Prefix, "RGB_G", Role::Channel, {Group::Rgb, channel<1>, 5, 2}, 1, "RGB_G"},
    {Match::Prefix, "RGB_B", Role::Channel, {Group::Rgb, channel<2>, 5, 2}, 2, "RGB_B"},
    {Match::Prefix, "CMYK_C", Role::Channel, {Group::Cmyk, channel<0>, 5, 2}, 0, "CMYK_C", kCMYK},
    {Match::Prefix, "CMYK_M", Role::Channel, {Group::Cmyk, channel<1>, 5, 2}, 1, "CMYK_M"},
    {Match::Prefix, "CMYK_Y", Role::Channel, {Group::Cmyk, channel<2>, 5, 2}, 2, "CMYK_Y"},
    {Match::Prefix, "CMYK_K", Role::Channel, {Group::Cmyk, channel<3>, 5, 2}, 3, "CMYK_K"},
    // n-colour columns: "6CLR_1" and the like set channel m of an m-colour code; MCH0 to MCH4
    // as the writer numbers its further device channels (slot k + 3); MCH5 to MCH8 as
    // channel m - 1.
    {Match::AfterFirst, "CLR_1", Role::Channel, kNotWritten, 0, "CLR1", 0, 0, 1},
    {Match::AfterFirst, "CLR_2", Role::Channel, kNotWritten, 1, "CLR2", colourCode(2), 0, 2},
    {Match::AfterFirst, "CLR_3", Role::Channel, kNotWritten, 2, "CLR3", colourCode(3), 0, 3},
    {Match::AfterFirst, "CLR_4", Role::Channel, kNotWritten, 3, "CLR4", colourCode(4), 0, 4},
    {Match::Prefix, "MCH0", Role::Channel, {Group::MoreChannels, channel<3>, 5, 2}, 3, "CLR4", colourCode(4), 0, 4},
    {Match::Prefix, "MCH1", Role::Channel, {Group::MoreChannels, channel<4>, 5, 2}, 4, "CLR5", colourCode(5), 0, 5},
    {Match::Prefix, "MCH2", Role::Channel, {Group::MoreChannels, channel<5>, 5, 2}, 5, "CLR6", colourCode(6), 0, 6},
    {Match::Prefix, "MCH3", Role::Channel, {Group::MoreChannels, channel<6>, 5, 2}, 6, "CLR7", colourCode(7), 0, 7},
    {Match::Prefix, "MCH4", Role::Channel, {Group::MoreChannels, channel<7>, 5, 2}, 7, "CLR8", colourCode(8), 0, 8},
    {Match::AfterFirst, "CLR_5", Role::Channel, kNotWritten, 4, "CLR5", colourCode(5), 0, 5},
    {Match::Prefix, "MCH5", Role::Channel, kNotWritten, 4, "CLR5", colourCode(5), 0, 5},
    {Match::AfterFirst, "CLR_6", Role::Channel, kNotWritten, 5, "CLR6", colourCode(6), 0, 6},
    {Match::Prefix, "MCH6", Role::Channel, kNotWritten, 5, "CLR6", colourCode(6), 0, 6},
    {Match::AfterFirst, "CLR_7", Role::Channel, kNotWritten, 6, "CLR7", colourCode(7), 0, 7},
    {Match::Prefix, "MCH7", Role::Channel, kNotWritten, 6, "CLR7", colourCode(7), 0, 7},
    {Match::AfterFirst, "CLR_8", Role::Channel, kNotWritten, 7, "CLR8", colourCode(8), 0, 8},
    {Match::Prefix, "MCH8", Role::Channel, kNotWritten, 7, "CLR8", colourCode(8), 0, 8},
    {Match::Prefix, "CMY_C", Role::Channel, {Group::Cmy, channel<0>, 5, 2}, 0, "CMY_C", kCMY},
    {Match::Prefix, "CMY_M", Role::Channel, {Group::Cmy, channel<1>, 5, 2}, 1, "CMY_M", kCMY},
    {Match::Prefix, "CMY_Y", Role::Channel, {Group::Cmy, channel<2>, 5, 2}, 2, "CMY_Y", kCMY},
    {Match::Prefix, "XYZ_X", Role::XyzX, {Group::Xyz, xyzX, 6, 3}, -1, nullptr, 0, kXYZ},
    {Match::Prefix, "XYZ_Y", Role::XyzY, {Group::Xyz, xyzY, 6, 3}},
    {Match::Prefix, "XYZ_Z", Role::XyzZ, {Group::Xyz, xyzZ, 6, 3}},
    {Match::Prefix, "xyY_x", Role::ChromaX, kNotWritten, -1, nullptr, 0, kXYZ},
    {Match::Prefix, "xyY_y", Role::ChromaY, kNotWritten},
    {Match::Prefix, "xyY_Y", Role::ChromaCapY, kNotWritten},
    // The writer's chromaticity columns: XYZ from them when the file has no XYZ.
    {Match::Exact, "XYY_X", Role::WriterChromaX, {Group::XyY, chromaX, 6, 4}, -1, nullptr, 0, kXYZ, 0, true},
    {Match::Exact, "XYY_Y", Role::WriterChromaY, {Group::XyY, chromaY, 6, 4}},
    {Match::Exact, "XYY_CAPY", Role::WriterChromaCapY, {Group::XyY, chromaCapY, 6, 3}},
    {Match::Exact, "UVY_U", Role::WriterU, {Group::UvY, uvU, 6, 4}, -1, nullptr, 0, kXYZ, 0, true},
    {Match::Exact, "UVY_V", Role::WriterV, {Group::UvY, uvV, 6, 4}},
    {Match::Exact, "UVY_Y", Role::WriterUvY, {Group::UvY, xyzY, 6, 3}},
    {Match::Prefix, "DE2000", Role::DE2000, {Group::DE2000, de2000, 5, 2}},
    {Match::Prefix, "LAB_L", Role::LabL, {Group::Lab, labL, 6, 3}, -1, nullptr, 0, kLab},
    {Match::Prefix, "Lab_L", Role::LabL, kNotWritten, -1, nullptr, 0, kLab},
    {Match::Prefix, "LAB_A", Role::LabA, {Group::Lab, labA, 6, 3}},
    {Match::Prefix, "Lab_a", Role::LabA, kNotWritten},
    {Match::Prefix, "LAB_B", Role::LabB, {Group::Lab, labB, 6, 3}},
    {Match::Prefix, "Lab_b", Role::LabB, kNotWritten},
    {Match::Prefix, "LCH_L", Role::LchL, {Group::Lch, lchL, 6, 3}, -1, nullptr, 0, kLch},
    {Match::Prefix, "LCH_C", Role::LchC, {Group::Lch, lchC, 6, 3}},
    {Match::Prefix, "LCH_H", Role::LchH, {Group::Lch, lchH, 6, 3}},
};

// AfterFirst drops the first character, so "8CLR_3" is compared as "CLR_3" and takes the CLR_3
// row's slot 2. An empty name is kept as it is, because substr(1) on an empty view throws
// std::out_of_range.
bool matches(const Column& column, std::string_view name)
{
    switch (column.match) {
    case Match::Prefix:
        return prefixMatch(name, column.name);
    case Match::AfterFirst:
        return prefixMatch(name.empty() ? name : name.substr(1), column.name);
    case Match::Exact:
        return name == column.name;
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

} // namespace

const Column* begin()
{
    return std::begin(kColumns);
}

const Column* end()
{
    return std::end(kColumns);
}

// The rows are tried one by one and the first match wins, so an empty name, which agrees with
// every Prefix row, gets the first row, SPECTRAL_PCT. "CMY_C" passes the CMYK rows because "CMY_C"
// and "CMYK_" differ at their fourth character.
const Column* ruleFor(std::string_view name)
{
    for (const Column& column : kColumns)
        if (matches(column, name))
            return &column;
    return nullptr;
}

// n is the shorter length, capped at 256. For example, "XYZ_X_2" against "XYZ_X" compares 5
// characters and agrees, and two names longer than 256 characters agree when their first 256 do.
bool prefixMatch(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min({a.size(), b.size(), std::size_t(256)});
    return a.substr(0, n) == b.substr(0, n);
}

} // namespace CgatsColumns
