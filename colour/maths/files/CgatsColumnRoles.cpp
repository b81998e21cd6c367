#include "colour/maths/files/CgatsLayout.h"

#include "colour/maths/files/CgatsValues.h"
#include "colour/maths/records/FixedText.h"
#include "colour/maths/records/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace CgatsRead {

namespace {

using CgatsColumns::prefixMatch;

void setSlotName(Field& f, const char* name)
{
    f.storesSlotName = true;
    copyFixedText(f.slotName, name);
}


// Counts kept over the columns while their roles are decided.
struct ColumnCounts
{
    int device = 0;     // device and extra slots taken
    int sequential = 0; // samples of a sequential spectrum
    std::vector<int> sequentialWavelengths;
};

// Whether a declared keyword names the column: SAMPLE… keywords copy the name, CONTROL… ones
// the control text.
void markCopiedKeywords(Field& f, const std::vector<std::string>& keywords)
{
    for (const std::string& k : keywords) {
        if (!prefixMatch(k, f.name))
            continue;
        if (startsWith(k, "SAMPLE") || startsWith(k, "Sample"))
            f.copiesName = true;
        if (startsWith(k, "CONTROL"))
            f.copiesControl = true;
    }
}

void applyRule(const CgatsColumns::Column& rule, bool hasXyzColumns, Field& f, ColumnCounts& counts)
{
    f.role = rule.role;
    if (!rule.measUnlessXyzColumns || !hasXyzColumns)
        f.meas = rule.meas;
    if (rule.role == Role::Sequential)
        ++counts.sequential;
    if (rule.role != Role::Channel)
        return;
    f.channel = rule.slot;
    f.device = rule.device;
    f.colourNumber = rule.colourNumber;
    setSlotName(f, rule.slotName);
    ++counts.device;
}

// A column no rule names: a sample of the spectrum block, or an extra column while a slot is
// free (one holding CONTROL keeps only its name).
void classifyUnnamed(Layout* layout, Field& f, ColumnCounts& counts)
{
    const std::string_view name = f.name;
    if (layout->hasBlock) {
        f.role = Role::BlockSample;
        ++counts.sequential;
    } else if (name.find("CONTROL") != std::string_view::npos) {
        f.role = counts.device < kChannelSlots ? Role::ExtraName : Role::None;
        f.channel = counts.device;
        if (counts.device < kChannelSlots)
            setSlotName(f, f.name.c_str());
    } else if (counts.device < kChannelSlots) {
        f.role = Role::Extra;
        f.channel = counts.device;
        setSlotName(f, f.name.c_str());
        ++counts.device;
        for (const std::string& d : layout->declared) {
            if (!d.empty() && !prefixMatch(d, CgatsColumns::kSampleLoc) && !prefixMatch(d, "CONTROL") && prefixMatch(d, name)) {
                ++layout->extraDeclared;
                break;
            }
        }
    }
}

void classifyColumn(Layout* layout, int i, ColumnCounts& counts)
{
    std::vector<Field>& fields = layout->fields;
    const int count = static_cast<int>(fields.size());
    Field& f = fields[static_cast<std::size_t>(i)];
    const std::string_view name = f.name;
    markCopiedKeywords(f, layout->keywords);
    const bool copies = f.copiesName || f.copiesControl;
    const bool nextIsLoc = i + 1 < count && prefixMatch(fields[static_cast<std::size_t>(i + 1)].name, CgatsColumns::kSampleLoc);
    const bool prevIsId = i > 0 && prefixMatch(fields[static_cast<std::size_t>(i - 1)].name, CgatsColumns::kSampleId);
    const int wl = wavelengthOf(name);
    if (prefixMatch(name, CgatsColumns::kSampleId) && nextIsLoc) {
        f.role = Role::IdWithLoc;
    } else if (prefixMatch(name, CgatsColumns::kSampleLoc) && prevIsId) {
        f.role = Role::LocAfterId;
    } else if (copies) {
        f.role = Role::None;
    } else if (prefixMatch(name, CgatsColumns::kSampleId)) {
        f.role = Role::IdAsName;
    } else if (wl >= 0) {
        f.role = Role::Wavelength;
        f.wavelength = wl;
        if (layout->formatWavelengths == 0)
            counts.sequentialWavelengths.push_back(wl);
        ++counts.sequential;
    } else if (const CgatsColumns::Column* rule = CgatsColumns::ruleFor(name)) {
        applyRule(*rule, layout->hasXyzColumns, f, counts);
    } else {
        classifyUnnamed(layout, f, counts);
    }
}

// A format whose spectral columns form no spectrum the record can hold: the refusal says why,
// with the count of its wavelengths and their range.
bool refuseGrid(Layout* layout, CgatsFormatFault fault, int wavelengths, int first, int last)
{
    CgatsRefusal& why = layout->refusal;
    why.format = fault;
    why.formatColumns = static_cast<int>(layout->fields.size());
    why.formatWavelengths = wavelengths;
    why.firstWavelength = first;
    why.lastWavelength = last;
    why.spectrumLimit = kSpectrumSamples;
    return false;
}

// Wavelengths named beyond any a spectrum reaches are in another unit: the refusal says so,
// rather than that their steps are uneven.
bool refuseBeyond(Layout* layout, int wavelengths, int first, int last)
{
    refuseGrid(layout, CgatsFormatFault::BeyondWavelengths, wavelengths, first, last);
    layout->refusal.wavelengthLimit = kMaxSpectrumWavelength;
    return false;
}

// The grid of the format's wavelength columns, or of sequential wavelength columns (the first
// is the start, the second gives the step); false when they form none the record can hold.
bool checkWavelengthGrid(Layout* layout, const std::vector<int>& sequentialWavelengths)
{
    if (layout->formatWavelengths > 0) {
        // The range as the columns name it.
        const int count = layout->formatWavelengths;
        int first = 0, last = 0, seen = 0;
        for (const Field& f : layout->fields) {
            if (f.role != Role::Wavelength)
                continue;
            first = seen++ == 0 ? f.wavelength : std::min(first, f.wavelength);
            last = std::max(last, f.wavelength);
        }
        if (count < 2)
            return refuseGrid(layout, CgatsFormatFault::SingleWavelength, count, first, last);
        if (count > kSpectrumSamples)
            return refuseGrid(layout, CgatsFormatFault::TooManyWavelengths, count, first, last);
        if (last > kMaxSpectrumWavelength)
            return refuseBeyond(layout, count, first, last);
        layout->specStart = layout->minWavelength;
        layout->specEnd = layout->maxWavelength;
        layout->specStep = (layout->maxWavelength - layout->minWavelength) / (layout->formatWavelengths - 1);
        if (layout->specStep <= 0)
            return refuseGrid(layout, CgatsFormatFault::UnevenSteps, count, first, last);
        const long long samples = (static_cast<long long>(layout->specEnd) - layout->specStart) / layout->specStep + 1;
        if (samples > kSpectrumSamples)
            return refuseGrid(layout, CgatsFormatFault::UnevenSteps, count, first, last);
        for (const Field& f : layout->fields) {
            if (f.role != Role::Wavelength)
                continue;
            if (f.wavelength < layout->specStart || f.wavelength > layout->specEnd ||
                (f.wavelength - layout->specStart) % layout->specStep != 0)
                return refuseGrid(layout, CgatsFormatFault::UnevenSteps, count, first, last);
        }
    } else if (!sequentialWavelengths.empty()) {
        const int count = static_cast<int>(sequentialWavelengths.size());
        const auto [least, most] = std::minmax_element(sequentialWavelengths.begin(), sequentialWavelengths.end());
        if (count < 2)
            return refuseGrid(layout, CgatsFormatFault::SingleWavelength, count, *least, *most);
        if (*most > kMaxSpectrumWavelength)
            return refuseBeyond(layout, count, *least, *most);
        layout->seqStart = sequentialWavelengths[0];
        layout->seqStep = sequentialWavelengths[1] - sequentialWavelengths[0];
        layout->seqEnd = sequentialWavelengths.back();
        if (layout->seqStep <= 0)
            return refuseGrid(layout, CgatsFormatFault::UnevenSteps, count, *least, *most);
        for (std::size_t k = 0; k < sequentialWavelengths.size(); ++k)
            if (sequentialWavelengths[k] != layout->seqStart + static_cast<long long>(k) * layout->seqStep)
                return refuseGrid(layout, CgatsFormatFault::UnevenSteps, count, *least, *most);
    }
    return true;
}

// The spectrum block, when its samples are used: a range the record can hold.
bool checkSpectrumBlock(const Layout& layout)
{
    bool usesBlock = false;
    for (const Field& f : layout.fields)
        usesBlock = usesBlock || f.role == Role::BlockSample;
    if (!usesBlock)
        return true;
    // The file's numbers are checked before they become integers: converting a value beyond
    // the integer's range (1e34) is undefined. Not-a-number fails every comparison.
    if (!(std::abs(layout.blockStart) <= 1e6) || !(std::abs(layout.blockEnd) <= 1e6) ||
        !(std::abs(layout.blockInc) <= 1e6))
        return false;
    const long long start = static_cast<long long>(layout.blockStart);
    const long long end = static_cast<long long>(layout.blockEnd);
    const long long step = static_cast<long long>(layout.blockInc);
    return step > 0 && end >= start && (end - start) / step + 1 <= kSpectrumSamples;
}

} // namespace

bool classify(Layout* layout)
{
    layout->hasXyzColumns = false;
    for (const Field& f : layout->fields)
        for (const CgatsColumns::Column* c = CgatsColumns::begin(); c != CgatsColumns::end(); ++c)
            if ((c->role == Role::XyzX || c->role == Role::XyzY || c->role == Role::XyzZ) && prefixMatch(f.name, c->name))
                layout->hasXyzColumns = true;

    ColumnCounts counts;
    for (int i = 0; i < static_cast<int>(layout->fields.size()); ++i)
        classifyColumn(layout, i, counts);
    layout->deviceCount = std::min(counts.device, kChannelSlots);
    if (counts.sequential > kSpectrumSamples)
        return refuseGrid(layout, CgatsFormatFault::TooManyWavelengths, counts.sequential, 0, 0);
    return checkWavelengthGrid(layout, counts.sequentialWavelengths) && checkSpectrumBlock(*layout);
}

} // namespace CgatsRead
