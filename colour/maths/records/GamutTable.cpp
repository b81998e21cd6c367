/*
 * Builds and queries a saturation table of the colours an RGB or CMYK set reaches. Each patch's
 * device values go to 16-bit RGB and then to HSL, and the HSL values pick a cell. A cell keeps the
 * saturation of the last patch that lands in it. The gaps inside each row are then interpolated.
 * mOutOfGamut measures a colour against the same cells, and mAddGamut copies a table between sets.
 * The file also converts device values between CMY and RGB.
 */
#include "colour/maths/records/CollectData.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/IntegerHls.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kGamutRows = 21;
constexpr int kGamutColumns = 51;
constexpr int kGamutEntries = kGamutRows * kGamutColumns;

// Device values that are absent (-1), out of range or not numbers land on the nearest end.
unsigned short to16(double v)
{
    // The negated test also sends NaN to 0, and the cast truncates the value.
    if (!(v > 0))
        return 0;
    return static_cast<unsigned short>(std::min(v, 65535.0));
}

struct GamutCell
{
    long long index;
    double saturation; // percent
};

// Table cell and saturation of a 16-bit RGB colour.
GamutCell cellOf(const unsigned short rgb[3])
{
    unsigned short hsl[3];
    RGB2HSLa(rgb, hsl);
    // Each 16-bit component becomes a percentage. Row = round(L / 5) and column = round(hue / 2),
    // so L 52 % gives row 10, hue 99 % gives column 50, and the largest index is 20 x 51 + 50 =
    // 1070.
    const float hue = static_cast<float>(hsl[0] / 65535.0 * 100.0);
    const float saturation = static_cast<float>(hsl[1] / 65535.0 * 100.0);
    const float lightness = static_cast<float>(hsl[2] / 65535.0 * 100.0);
    const long long row = static_cast<long long>(lightness * 0.2 + 0.5);
    const long long column = static_cast<long long>(hue * 0.5 + 0.5);
    return GamutCell{row * kGamutColumns + column, saturation};
}

// Fills the empty cells between two filled cells of each row linearly.
void fillRows(float* table)
{
    for (int r = 0; r < kGamutRows; ++r) {
        float* row = table + r * kGamutColumns;
        int previous = -1;
        for (int c = 0; c < kGamutColumns; ++c) {
            // Cells before a row's first filled cell and after its last stay -1, and nothing is
            // interpolated across columns 50 and 0.
            if (row[c] == -1.0f)
                continue;
            if (previous >= 0 && c - previous > 1) {
                const float from = row[previous], to = row[c];
                for (int k = previous + 1; k < c; ++k)
                    row[k] = from + (to - from) * static_cast<float>(k - previous) / static_cast<float>(c - previous);
            }
            previous = c;
        }
    }
}

} // namespace

short CollectData::mComputeGamut()
{
    if (count <= 0 || !patches)
        return kStatusNoPatches;
    const bool rgb = deviceSpace == fourcc("RGB ");
    if (!rgb && deviceSpace != fourcc("CMYK"))
        return kStatusWrongSpace;
    // The old table is freed first, so a failed allocation leaves the set with no table.
    std::free(gamut);
    gamut = static_cast<float*>(std::malloc(sizeof(float) * kGamutEntries));
    if (!gamut)
        return kStatusOutOfMemory;
    std::fill(gamut, gamut + kGamutEntries, -1.0f);

    for (int i = 0; i < count; ++i) {
        const float* ch = patches[i].channels;
        unsigned short rgb16[3];
        for (int c = 0; c < 3; ++c) {
            // v x 257 maps 0 to 255 onto 0 to 65535, because 255 x 257 = 65535.
            if (rgb)
                rgb16[c] = to16(static_cast<double>(ch[c]) * 256 + ch[c]);
            else
                rgb16[c] = to16((100.0 - ch[c]) * (100.0 - ch[3]) / 100.0 * 65535.0 / 100.0);
        }
        const GamutCell cell = cellOf(rgb16);
        if (cell.index >= 0 && cell.index < kGamutEntries)
            gamut[cell.index] = static_cast<float>(static_cast<long long>(cell.saturation + 0.5));
    }
    fillRows(gamut);
    return kStatusOk;
}

float CollectData::mOutOfGamut(RGBCol* rgb) const
{
    if (!gamut)
        return -1.0f;
    const unsigned short rgb16[3] = {to16(static_cast<double>(rgb->R) * 256 + rgb->R),
                                     to16(static_cast<double>(rgb->G) * 256 + rgb->G),
                                     to16(static_cast<double>(rgb->B) * 256 + rgb->B)};
    const GamutCell cell = cellOf(rgb16);
    if (cell.index < 0 || cell.index >= kGamutEntries)
        return 0.0f;
    const float entry = gamut[cell.index];
    // A cell still at -1 compares as saturation -1, so saturation 30 there gives 0.31; against an
    // entry of 40, saturation 55 gives 0.15.
    if (cell.saturation <= entry)
        return 0.0f;
    return static_cast<float>((cell.saturation - entry) / 100.0);
}

short CollectData::mAddGamut(CollectData* other)
{
    if (!other || !other->gamut)
        return kStatusNoPatches;
    // The copy is taken before this set's table is freed, so other may be this set, and a failed
    // allocation keeps the old table.
    float* fresh = static_cast<float*>(std::malloc(sizeof(float) * kGamutEntries));
    if (!fresh)
        return kStatusOutOfMemory;
    std::memcpy(fresh, other->gamut, sizeof(float) * kGamutEntries);
    std::free(gamut);
    gamut = fresh;
    return kStatusOk;
}

short CollectData::mCMYtoRGB()
{
    if (deviceSpace != fourcc("CMY "))
        return kStatusWrongSpace;
    for (int i = 0; patches && i < count; ++i)
        for (int c = 0; c < 3; ++c)
            patches[i].channels[c] = static_cast<float>((100.0 - patches[i].channels[c]) * 2.55);
    deviceSpace = fourcc("RGB ");
    return kStatusOk;
}

short CollectData::mRGBtoCMY()
{
    if (deviceSpace != fourcc("RGB "))
        return kStatusWrongSpace;
    for (int i = 0; patches && i < count; ++i) {
        float* ch = patches[i].channels;
        for (int c = 0; c < 3; ++c)
            ch[c] = static_cast<float>(100.0 - ch[c] / 2.55);
        // Channel 3 is set to 0 here, so the converted patches carry no ink in it; for example, 51
        // becomes 80.
        ch[3] = 0.0f;
    }
    deviceSpace = fourcc("CMY ");
    return kStatusOk;
}
