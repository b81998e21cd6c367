#pragma once

#include "colour/maths/records/GColor.h"

#include <cstdint>
#include <string_view>

// The columns of measurement files known by name, shared by the reader and the writers: how the
// reader takes each column, and the name, value and format a writer puts down. A new column is
// one row of the table in CgatsColumns.cpp; the round trip of every written row is tested, which
// catches a name that an earlier row takes for itself when it is read back.
namespace CgatsColumns {

// The names of the columns that identify a patch and of the spectral samples, which the reader
// takes by their place among the columns rather than from the table.
constexpr std::string_view kSampleId = "SAMPLE_ID";
constexpr std::string_view kSampleLoc = "SAMPLE_LOC";
constexpr std::string_view kControl = "CONTROL";
constexpr std::string_view kReflectancePrefix = "R_"; // followed by the wavelength
// The header keyword that says the scale of a file's spectral values, as Argyll writes it: the
// value that stands for a reflectance of 1 (100 for percent, 1 for fractions).
constexpr std::string_view kSpectralNorm = "SPECTRAL_NORM";

// The device code of an m-colour set: '2CLR' to '8CLR'.
constexpr std::uint32_t colourCode(int m)
{
    return (std::uint32_t('0' + m) << 24) | (std::uint32_t('C') << 16) | (std::uint32_t('L') << 8) | std::uint32_t('R');
}

// What a column does, decided once from its name and its neighbours.
enum class Role {
    None,
    IdWithLoc,    // SAMPLE_ID followed by SAMPLE_LOC: the id
    LocAfterId,   // SAMPLE_LOC after SAMPLE_ID: the name
    IdAsName,     // SAMPLE_ID alone: the name
    Wavelength,   // a spectral sample at its wavelength
    Sequential,   // the next sample of a sequential spectrum
    Channel,      // a device value
    XyzX, XyzY, XyzZ,
    ChromaX, ChromaY, ChromaCapY,        // xyY
    WriterChromaX, WriterChromaY, WriterChromaCapY, // xyY as the writer names it
    WriterU, WriterV, WriterUvY,         // u'v'Y as the writer names it
    DE2000,
    LabL, LabA, LabB,
    LchL, LchC, LchH,
    BlockSample,  // a sample of the spectrum block's sequential spectrum
    Extra,        // an extra data column
    ExtraName,    // an extra column whose name holds CONTROL: the name only
};

// How a row's name is compared with a column name.
enum class Match {
    Prefix,     // the names agree over the length of the shorter one
    AfterFirst, // so with the column name less its first character ("6CLR_1": "CLR_1")
    Exact,
};

// The writers' groups of columns, each written whole (the general writer chooses them by its
// flags); None for a column that is only read.
enum class Group { None, Cmyk, Cmy, Rgb, MoreChannels, DE2000, Xyz, XyY, UvY, Lab, Lch };

// How a writer puts a column down: the value of a patch, as printf "%<width>.<precision>f".
struct Written
{
    Group group = Group::None;
    float (*value)(const G_COLOR&) = nullptr;
    int width = 0;
    int precision = 0;
};

struct Column
{
    Match match;
    const char* name;
    Role role;
    Written written;
    int slot = -1;                  // device slot of a Channel
    const char* slotName = nullptr; // the name a Channel stores for its slot
    std::uint32_t device = 0;       // device code the column sets
    std::uint32_t meas = 0;         // measurement code the column sets
    int colourNumber = 0;           // n-colour channel number the column sets
    bool measUnlessXyzColumns = false; // meas only for a file without XYZ columns
};

// The table, in the order the reader tries it (the first row that matches decides) and a
// writer puts down a group's columns.
const Column* begin();
const Column* end();

// The row the reader takes a column name by, or null.
const Column* ruleFor(std::string_view name);

// Whether two names agree over the length of the shorter one (an empty name agrees with all).
bool prefixMatch(std::string_view a, std::string_view b);

} // namespace CgatsColumns
