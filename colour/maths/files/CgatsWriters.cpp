#include "colour/maths/records/CollectData.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/ChromaHue.h"
#include "colour/maths/conversions/Chromaticity.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/files/AtomicTextFile.h"
#include "colour/maths/files/CgatsColumns.h"
#include "colour/maths/files/CgatsNumbers.h"
#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/files/CgatsText.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/spectral/SpectralRefinement.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

// Flag bits of the general writer, in the order their columns are written.
namespace {

constexpr int kSaveName = 0x1;
constexpr int kSaveId = 0x2;
constexpr int kSaveSpectra = 0x4;
constexpr int kSaveXYZ = 0x8;
constexpr int kSaveXyY = 0x10;
constexpr int kSaveUvY = 0x20;
constexpr int kSaveLab = 0x40;
constexpr int kSaveRGB = 0x80;
constexpr int kSaveCMYK = 0x100;
constexpr int kSaveCMY = 0x200;
constexpr int kSaveMoreChannels = 0x400;
constexpr int kSaveLch = 0x800;
constexpr int kSaveControl = 0x1000;
constexpr int kSaveDE2000 = 0x2000;
constexpr int kSaveExtraColumns = 0x4000;
constexpr int kSkipIgnored = 0x8000;

// Writes the whole text atomically: 0, or -1 when it cannot be written.
short writeFile(const char* path, const std::string& text)
{
    AtomicTextFile file(path);
    if (!file.isOpen() || !file.write(text) || !file.commit())
        return kStatusFileError;
    return kStatusOk;
}

std::string_view fixedText(const char* field, std::size_t size)
{
    return std::string_view(field, strnlen(field, size));
}

// The declaration and value of the keyword that says the spectra are in percent, as Argyll
// writes it (the value that stands for a reflectance of 1). Little CMS keeps a declared keyword
// it does not use as a property and reads on.
void appendSpectralNorm(std::string& out)
{
    out += "KEYWORD\t";
    out += CgatsColumns::kSpectralNorm;
    out += '\n';
    out += CgatsColumns::kSpectralNorm;
    out += "\t\"100\"\n";
}

// Whether a name must go in double quotes to read back as itself: an empty one, one holding
// blanks or quotes, one the reader would take for a comment or a block line.
bool needsQuotes(std::string_view name)
{
    if (name.empty() || name[0] == '#' || name.find_first_of(" \t\"") != std::string_view::npos)
        return true;
    for (const char* keyword : cgats_keywords)
        if (name.compare(0, std::strlen(keyword), keyword) == 0)
            return true;
    return false;
}

// A name as a data value, quoted where needed, a quote inside it doubled.
void appendName(std::string& out, std::string_view name)
{
    if (!needsQuotes(name)) {
        out += name;
        return;
    }
    out += '"';
    for (const char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// A line end inside a text value cannot be written in any form the reader takes back.
bool writableText(std::string_view text)
{
    return text.find_first_of("\r\n") == std::string_view::npos;
}

// Whether every name and control of the patches can be written.
bool writableLabels(const G_COLOR* patches, int count)
{
    for (int i = 0; i < count; ++i)
        if (!writableText(fixedText(patches[i].name, sizeof patches[i].name)) ||
            !writableText(fixedText(patches[i].control, sizeof patches[i].control)))
            return false;
    return true;
}

void cell(std::string& line, double v, int width, int precision)
{
    appendFixed(line, v, width, precision);
    line += '\t';
}

// The number of spectral samples the writers put down for the first patch, or -1 when the
// reader would refuse spectra on its grid (a step below 1, more samples than a spectrum holds,
// wavelengths it does not weigh): the writers and the reader keep one rule.
int writableSamples(const SPECTRUM& s)
{
    if (spectrumGridRefusal(s).fault != CgatsFault::None)
        return -1;
    return spectrumSampleCount(s);
}

// Whether the reader takes a data format of this many columns.
bool readableColumns(long long columns)
{
    return columns <= kMaxMeasurementColumns;
}

// The values a patch gives under the file's wavelength columns, which name the first patch's
// grid: its own where its spectrum lies on that grid, else its spectrum resampled onto it (a
// batch measured at 380-730 nm beside a standard at 400-700 nm is not shifted by 20 nm, nor cut
// to zeros). A patch without a spectrum gives what it holds.
const double* valuesOnGrid(const SPECTRUM& s, const SPECTRUM& grid, int samples, SPECTRUM* buffer)
{
    if (s.start == grid.start && s.step == grid.step && spectrumSampleCount(s) >= samples)
        return s.values;
    return SpectralOntoGrid(s, grid, buffer) ? buffer->values : s.values;
}

// Channel slots [first, last) that exist in a patch.
int slot(int c)
{
    return std::clamp(c, 0, kChannelSlots);
}

using CgatsColumns::Column;
using CgatsColumns::Group;

// Calls f with each column of a group, in the table's order.
template <typename F>
void forGroup(Group group, F f)
{
    for (const Column* c = CgatsColumns::begin(); c != CgatsColumns::end(); ++c)
        if (c->written.group == group)
            f(*c);
}

// The general writer's groups chosen by a flag each, in the order they are written: the device
// values before the further channels, the colorimetry after the spectra.
struct FlagGroup
{
    int flag;
    Group group;
};
constexpr FlagGroup kDeviceGroups[] = {{kSaveCMYK, Group::Cmyk}, {kSaveCMY, Group::Cmy}, {kSaveRGB, Group::Rgb}};
constexpr FlagGroup kColorimetryGroups[] = {
    {kSaveXYZ, Group::Xyz}, {kSaveXyY, Group::XyY}, {kSaveUvY, Group::UvY}, {kSaveLab, Group::Lab}, {kSaveLch, Group::Lch}};

// The names of a group's columns, each followed by sep.
void appendNames(std::string& out, Group group, char sep)
{
    forGroup(group, [&](const Column& c) {
        out += c.name;
        out += sep;
    });
}

} // namespace

short CollectData::mSave(const char* path, int flags, int columns, const char* text)
{
    if (count < 1 || !patches)
        return kStatusNoPatches;
    if (!writableLabels(patches, count))
        return kStatusUnusableData;
    const SPECTRUM& first = patches[0].spectrum;
    const bool spectra = (flags & kSaveSpectra) && first.end > 0;
    const int samples = spectra ? writableSamples(first) : 0;
    if (samples < 0)
        return kStatusUnusableData;
    const int extraFrom = slot(channelCount - customCount), extraTo = slot(channelCount);
    // Further device channels end where the extra columns begin: those go under their own names.
    const int moreFrom = (flags & (kSaveCMY | kSaveRGB)) ? 3 : 4, moreTo = extraFrom;

    std::string out = "Reference File\n\nKEYWORD\tCONTROL\nKEYWORD\tSAMPLE_LOC\n";
    if (samples > 0)
        appendSpectralNorm(out);
    if (flags & kSaveExtraColumns) {
        for (int c = extraFrom; c < extraTo; ++c) {
            out += "KEYWORD\t";
            out += fixedText(fieldNames[c], kFieldNameSize);
            out += '\n';
        }
        out += '\n';
    }
    out += "PATCHES ";
    appendInt(out, count);
    out += "\n\n";
    if (columns >= 1) {
        out += "\nBEGIN_COMMENT\n";
        appendInt(out, columns);
        out += "\nEND_COMMENT\n";
    }
    if (text) {
        out += '\n';
        out += text;
        out += '\n';
    }
    out += "\nBEGIN_DATA_FORMAT\n";
    long long named = 0; // every column the format names counts against what the reader takes
    auto name = [&](std::string_view n) {
        out += n;
        out += '\t';
        ++named;
    };
    if (flags & kSaveId)
        name(CgatsColumns::kSampleId);
    if (flags & kSaveName)
        name(CgatsColumns::kSampleLoc);
    if (flags & kSaveControl)
        name(CgatsColumns::kControl);
    auto names = [&](Group group) { forGroup(group, [&](const Column& c) { name(c.name); }); };
    for (const FlagGroup& g : kDeviceGroups)
        if (flags & g.flag)
            names(g.group);
    if (flags & kSaveMoreChannels)
        forGroup(Group::MoreChannels, [&](const Column& c) {
            if (c.slot >= moreFrom && c.slot < moreTo)
                name(c.name);
        });
    if (flags & kSaveDE2000)
        names(Group::DE2000);
    if (flags & kSaveExtraColumns)
        for (int c = extraFrom; c < extraTo; ++c)
            name(fixedText(fieldNames[c], kFieldNameSize));
    for (int k = 0; k < samples; ++k)
        name(std::string(CgatsColumns::kReflectancePrefix) + std::to_string(first.start + k * first.step));
    for (const FlagGroup& g : kColorimetryGroups)
        if (flags & g.flag)
            names(g.group);
    if (!readableColumns(named))
        return kStatusTooManyColumns;
    out += "\nEND_DATA_FORMAT\n\nBEGIN_DATA\n";

    SPECTRUM regridded;
    for (int i = 0; i < count; ++i) {
        const G_COLOR& p = patches[i];
        if ((flags & kSkipIgnored) && p.control[0] == 'I')
            continue;
        std::string line;
        if (flags & kSaveId) {
            appendZeroPadded(line, p.id, 4);
            line += '\t';
        }
        if (flags & kSaveName) {
            appendName(line, fixedText(p.name, sizeof p.name));
            line += '\t';
        }
        if (flags & kSaveControl) {
            appendName(line, p.control[0] ? fixedText(p.control, sizeof p.control) : std::string_view("N"));
            line += '\t';
        }
        auto cells = [&](Group group) {
            forGroup(group, [&](const Column& c) { cell(line, c.written.value(p), c.written.width, c.written.precision); });
        };
        for (const FlagGroup& g : kDeviceGroups)
            if (flags & g.flag)
                cells(g.group);
        if (flags & kSaveMoreChannels)
            forGroup(Group::MoreChannels, [&](const Column& c) {
                if (c.slot >= moreFrom && c.slot < moreTo)
                    cell(line, c.written.value(p), c.written.width, c.written.precision);
            });
        if (flags & kSaveDE2000)
            cells(Group::DE2000);
        if (flags & kSaveExtraColumns)
            for (int c = extraFrom; c < extraTo; ++c)
                cell(line, p.channels[c], 5, 2);
        const double* values = samples > 0 ? valuesOnGrid(p.spectrum, first, samples, &regridded) : nullptr;
        for (int k = 0; k < samples; ++k)
            cell(line, values[k], 7, 4);
        for (const FlagGroup& g : kColorimetryGroups)
            if (flags & g.flag)
                cells(g.group);
        line += '\n';
        out += line;
    }
    out += "END_DATA\n";
    return writeFile(path, out);
}

short CollectData::mSave(const char* path, bool)
{
    if (count < 1 || !patches)
        return kStatusNoPatches;
    if (!writableLabels(patches, count))
        return kStatusUnusableData;
    const SPECTRUM& first = patches[0].spectrum;
    const bool spectra = first.end > 0;
    const int samples = spectra ? writableSamples(first) : 0;
    if (samples < 0)
        return kStatusUnusableData;

    std::string out = "Reference File\n\nKEYWORD\tSAMPLE_LOC\nKEYWORD\tCONTROL\n";
    if (samples > 0)
        appendSpectralNorm(out);
    out += "PATCHES ";
    appendInt(out, count);
    out += "\n\n";
    std::string format;
    for (std::string_view n : {CgatsColumns::kSampleId, CgatsColumns::kSampleLoc, CgatsColumns::kControl}) {
        format += n;
        format += '\t';
    }
    appendNames(format, Group::Cmyk, '\t');
    for (int k = 0; k < samples; ++k) {
        format += CgatsColumns::kReflectancePrefix;
        appendInt(format, first.start + static_cast<long long>(k) * first.step);
        format += '\t';
    }
    appendNames(format, Group::Xyz, '\t');
    appendNames(format, Group::Lab, '\t');
    format.back() = '\n';
    const long long columns = static_cast<long long>(std::count(format.begin(), format.end(), '\t')) + 1;
    if (!readableColumns(columns))
        return kStatusTooManyColumns;
    if (spectra) {
        out += "\nBEGIN_DATA_FORMAT\n";
    } else {
        out += "NUMBER_OF_FIELDS\t";
        appendInt(out, columns);
        out += "\nBEGIN_DATA_FORMAT\n";
    }
    out += format;
    out += "END_DATA_FORMAT\n\n";
    out += "BEGIN_DATA\n";
    SPECTRUM regridded;
    for (int i = 0; i < count; ++i) {
        G_COLOR& p = patches[i];
        if (!p.control[0])
            std::memcpy(p.control, "N", 2);
        const std::string_view control = fixedText(p.control, sizeof p.control);
        std::string line;
        if (p.name[0]) {
            appendInt(line, i + 1);
            line += '\t';
            appendName(line, fixedText(p.name, sizeof p.name));
        } else {
            appendHex(line, static_cast<unsigned long long>(i), 4);
            line += '\t';
            appendInt(line, i);
        }
        line += '\t';
        appendName(line, control);
        // Device values as whole numbers, the colorimetry with two decimals.
        forGroup(Group::Cmyk, [&](const Column& c) {
            line += '\t';
            appendFixed(line, c.written.value(p), 3, 0);
        });
        const double* values = samples > 0 ? valuesOnGrid(p.spectrum, first, samples, &regridded) : nullptr;
        for (int k = 0; k < samples; ++k) {
            line += '\t';
            appendFixed(line, values[k], 7, 4);
        }
        for (Group g : {Group::Xyz, Group::Lab})
            forGroup(g, [&](const Column& c) {
                line += '\t';
                appendFixed(line, c.written.value(p), 5, 2);
            });
        line += '\n';
        out += line;
    }
    out += "END_DATA\n";
    return writeFile(path, out);
}

short CollectData::mSave(const char* path)
{
    if (count < 1 || !patches)
        return kStatusNoPatches;
    const std::uint32_t xyz = fourcc("XYZ "), lab = fourcc("Lab ");
    std::string out = "Reference File\n";
    if (deviceSpace == fourcc("RGB ")) {
        std::string format(CgatsColumns::kSampleId);
        format += '\t';
        appendNames(format, Group::Rgb, '\t');
        // This layout has always ended its format line in a carriage return alone; the reader
        // takes it as a line end.
        format.back() = '\r';
        out += "NUMBER_OF_FIELDS\t";
        appendInt(out, static_cast<long long>(std::count(format.begin(), format.end(), '\t')) + 1);
        out += "\nBEGIN_DATA_FORMAT\n";
        out += format;
        out += "END_DATA_FORMAT\n\nBEGIN_DATA\n";
        for (int i = 0; i < count; ++i) {
            out += 'C';
            appendInt(out, i);
            forGroup(Group::Rgb, [&](const Column& c) {
                out += '\t';
                appendFixed(out, c.written.value(patches[i]), 5, 2);
            });
            out += '\n';
        }
    } else if (deviceSpace == xyz || deviceSpace == lab || measSpace == xyz || measSpace == lab) {
        std::string format(CgatsColumns::kSampleId);
        format += '\t';
        appendNames(format, Group::Xyz, '\t');
        appendNames(format, Group::Lab, '\t');
        format.back() = '\n';
        out += "NUMBER_OF_FIELDS\t";
        appendInt(out, static_cast<long long>(std::count(format.begin(), format.end(), '\t')) + 1);
        out += "\nBEGIN_DATA_FORMAT\n";
        out += format;
        out += "END_DATA_FORMAT\n\nBEGIN_DATA\n";
        for (int i = 0; i < count; ++i) {
            // The colorimetry written is that of a copy whose Lab follows from its XYZ.
            G_COLOR p = patches[i];
            if (!hasSpectra && deviceSpace != xyz && (deviceSpace == lab || measSpace == lab))
                Lab2XYZ(&patches[i].lab, &p.xyz);
            XYZ2Lab(&p.xyz, &p.lab);
            out += 'C';
            appendInt(out, i);
            for (Group g : {Group::Xyz, Group::Lab})
                forGroup(g, [&](const Column& c) {
                    out += '\t';
                    appendFixed(out, c.written.value(p), 5, 2);
                });
            out += '\n';
        }
    } else {
        return kStatusWrongSpace;
    }
    out += "END_DATA\n";
    return writeFile(path, out);
}

short CollectData::mSaveForVelmoColorWeb(const char* path)
{
    if (count < 1 || !patches)
        return kStatusNoPatches;
    // Device values as integers: truncated, and for the colour number held to 0..255.
    auto truncated = [](float v) {
        return static_cast<long long>(std::clamp(static_cast<double>(v), -1e15, 1e15));
    };
    std::string out;
    appendInt(out, count);
    out += '\n';
    for (int i = 0; i < count; ++i) {
        const G_COLOR& p = patches[i];
        unsigned long long colour = 0;
        for (int c = 0; c < 3; ++c)
            colour = (colour << 8) | static_cast<unsigned long long>(std::clamp<long long>(truncated(p.channels[c]), 0, 255));
        appendHex(out, colour, 1);
        for (int c = 0; c < 3; ++c) {
            out += ',';
            appendInt(out, truncated(p.channels[c] * 257.0f));
        }
        float C = 0, h = 0;
        ab2ch_360(p.lab.a, p.lab.b, &C, &h);
        for (float v : {p.lab.L, p.lab.a, p.lab.b, C, h}) {
            out += ',';
            appendFixed(out, v, 5, 2);
        }
        out += '\n';
    }
    return writeFile(path, out);
}

short CollectData::mSaveNamedColorsForGS(const char* path)
{
    if (count < 1 || !patches)
        return kStatusNoPatches;
    std::string out;
    appendInt(out, count);
    out += ";\n";
    for (int i = 0; i < count; ++i) {
        G_COLOR& p = patches[i];
        for (int k = 0; k < kPatchNameSize - 1 && p.name[k]; ++k)
            if (p.name[k] == '^')
                p.name[k] = ' ';
        out += fixedText(p.name, sizeof p.name);
        for (float v : {p.lab.L, p.lab.a, p.lab.b}) {
            out += ',';
            appendFixed(out, v, 5, 2);
        }
        out += ";\n";
    }
    return writeFile(path, out);
}
