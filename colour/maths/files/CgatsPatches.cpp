#include "colour/maths/files/CgatsPatches.h"

#include "colour/maths/conversions/Chromaticity.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/files/CgatsValues.h"
#include "colour/maths/records/FixedText.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/spectral/SpectralRefinement.h"
#include "colour/maths/spectral/SpectralWeighting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace CgatsRead {

namespace {

constexpr int kMaxTextValue = 63;

using CgatsColumns::colourCode;

void presetPatch(G_COLOR& p)
{
    std::memset(&p, 0, sizeof p);
    p.id = -1;
    for (int k = 0; k < 8; ++k)
        p.work[k] = -1;
    for (float& c : p.channels)
        c = -1.0f;
    p.xyz = {-1.0f, -1.0f, -1.0f};
    p.lab = kNoLab;
    p.lch = {-1.0f, -999.0f, -999.0f};
}

// Whether a column holds numbers (a value that is none refuses the file) or text, ids
// included, which may be labels.
bool isNumericRole(Role r)
{
    switch (r) {
    case Role::None:
    case Role::IdWithLoc:
    case Role::LocAfterId:
    case Role::IdAsName:
    case Role::Extra:
    case Role::ExtraName:
        return false;
    default:
        return true;
    }
}

// XYZ from a chromaticity pair and Y; false for a pair that names no colour (a denominator of
// 0 with Y above 0). A Y of 0 is black whatever the pair.
bool chromaticityToXyz(double x, double y, double Y, XYZCol* out)
{
    if (Y == 0.0) {
        *out = {0.0f, 0.0f, 0.0f};
        return true;
    }
    if (y == 0.0)
        return false;
    xyY2XYZ(float(x), float(y), float(Y), &out->X, &out->Y, &out->Z);
    return std::isfinite(out->X) && std::isfinite(out->Z);
}

bool uvYToXyz(double u, double v, double Y, XYZCol* out)
{
    if (Y == 0.0) {
        *out = {0.0f, 0.0f, 0.0f};
        return true;
    }
    if (v == 0.0)
        return false;
    out->X = static_cast<float>(9.0 * u / (4.0 * v) * Y);
    out->Y = static_cast<float>(Y);
    out->Z = static_cast<float>((12.0 - 3.0 * u - 20.0 * v) / (4.0 * v) * Y);
    return true;
}

// Whether a spectrum is kept as it is: on the weighting tables' 5 or 10 nm, or on 20 nm, which
// is refined to 10 nm when the set is finished, and no wider as held than a writer can write
// again (kMaxWholeSpectrumSamples). A wider one is cut to the range it is weighed over.
bool weighable(const SPECTRUM& s)
{
    if (s.start % 5 != 0 || (s.step != 5 && s.step != 10 && s.step != 20))
        return false;
    const long long samples = (static_cast<long long>(s.end) - s.start) / s.step + 1;
    const long long held = s.step == 20 ? 2 * samples - 1 : samples;
    return held <= kMaxWholeSpectrumSamples;
}

// Other regular steps are brought onto the tables' grid.
bool regridded(SPECTRUM& s)
{
    return (SpectralResample(&s, 5) || SpectralResample(&s, 10)) && weighable(s);
}

// Puts s where the weighting tables take it, in place; a spectrum that would not fit the record
// there is first cut to the range it is weighed over. Otherwise s is unchanged and the fault says
// why: none of its wavelengths is weighed, or even so cut it does not fit.
bool ontoTablesGrid(SPECTRUM& s, CgatsFormatFault* fault)
{
    const ILLUM_COEFFS& ill = *Illuminants[kIlluminantD50];
    const XYZ_COEFFS& obs = *Observers[kObserver2];
    if (s.end < std::max(ill.start, obs.start) || s.start > std::min(ill.end, obs.end)) {
        *fault = CgatsFormatFault::OutsideWeighed;
        return false;
    }
    if (weighable(s))
        return true;
    SPECTRUM onGrid = s;
    if (regridded(onGrid)) {
        s = onGrid;
        return true;
    }
    onGrid = s;
    if (!SpectralCutToWeighed(&onGrid, ill, obs) || !(weighable(onGrid) || regridded(onGrid))) {
        *fault = CgatsFormatFault::Unweighable;
        return false;
    }
    s = onGrid;
    return true;
}

bool hasLabColumns(const Layout& layout)
{
    for (const Field& f : layout.fields)
        if (f.role == Role::LabL || f.role == Role::LabA || f.role == Role::LabB)
            return true;
    return false;
}

// A file that does not say how its XYZ are scaled is taken on the 0–100 scale unless its data
// clearly are not: more than half of the patches above Y 100, or the brightest above Y 115. A
// surface that fluoresces under the measuring light (a fluorescent ink, paper with optical
// brighteners) reflects a little more than the perfect white, Y 100 to about 110, and only a
// few patches of a chart do; a display or a lamp measured in cd/m² has its white anywhere
// (often 80 to 300) and, above 115, is told from such a chart by its brightest patch alone. A
// display measured below that and not said absolute is read on the 0–100 scale: its white
// above 100 reads beyond L* 100, and the chart picture says so.
constexpr float kFluorescentY = 115.0f;

bool looksAbsolute(const G_COLOR* patches, int count, float brightestY)
{
    if (brightestY > kFluorescentY)
        return true;
    int above = 0;
    for (int i = 0; i < count; ++i)
        if (patches[i].xyz.Y > 100.0f)
            ++above;
    return above > count / 2;
}

// Every patch's Lab from its XYZ. XYZ on the 0–100 scale are read against D50; XYZ in absolute
// units against the brightest patch, the first of the largest Y: its XYZ is the white, so it
// reads L* 100, a* 0, b* 0 and the others relative to it (as a display's measurements are read
// relative to its white). Never against a patch for its place in the file. The file's own
// NORMALIZED_TO_Y_100 decides which; where it says nothing, the data do (looksAbsolute). A
// brightest patch with an X, Y or Z of 0 or below is no white (each a* or b* against it would
// be no number): the set is refused, naming that patch.
//
// The Lab is kept as the XYZ give it, beyond L* 100 or a*, b* ±128 included, as a Lab file's
// own values are: what cannot hold it (a chart picture) limits it where it can say so.
bool labFromXyz(G_COLOR* patches, int count, const Layout& layout, CgatsRefusal* refusal)
{
    if (count < 1)
        return true;
    int brightest = 0;
    for (int i = 1; i < count; ++i)
        if (patches[i].xyz.Y > patches[brightest].xyz.Y)
            brightest = i;
    const XYZCol white = patches[brightest].xyz;
    const bool relative = layout.xyzScale == XyzScale::Absolute ||
                          (layout.xyzScale == XyzScale::Unsaid && looksAbsolute(patches, count, white.Y));
    if (relative && !(white.X > 0.0f && white.Y > 0.0f && white.Z > 0.0f)) {
        refusal->fault = CgatsFault::NoWhite;
        refusal->row = brightest + 1;
        refusal->rowId = rowIdOf(layout, static_cast<std::size_t>(brightest));
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (relative)
            XYZ2LabNoLimit(&patches[i].xyz, &patches[i].lab, &white);
        else
            XYZ2LabNoLimit(&patches[i].xyz, &patches[i].lab);
    }
    return true;
}

// The device and measurement spaces a set takes from what its columns set (the set's own
// measurement space stays where the columns give none).
struct Spaces
{
    std::uint32_t device;
    std::uint32_t meas;
};

Spaces spacesOf(const CollectData& set, const ReadState& st, bool hasSpectra)
{
    const std::uint32_t m = hasSpectra ? fourcc("Lab ") : st.meas;
    if (st.device == kNoSpace)
        return {m, set.measSpace};
    return {st.device, m != kNoSpace ? m : set.measSpace};
}

} // namespace

short fillPatch(const Layout& layout, std::string_view line, int index, G_COLOR& p, ReadState& st, bool* spectral)
{
    presetPatch(p);
    *spectral = false;
    const std::vector<std::string> values = splitValues(line);
    SPECTRUM spectrum{};
    int start = layout.specStart, end = layout.specEnd, step = layout.specStep;
    if (layout.formatWavelengths == 0) {
        start = end = step = -1;
    }
    int nextSample = 0;
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        const Field& f = layout.fields[i];
        if (i >= values.size())
            break; // cannot happen: short lines are refused before anything is filled
        const std::string_view text = std::string_view(values[i]).substr(0, kMaxTextValue);
        double number = 0.0;
        const bool numeric = parseNumber(values[i], &number);
        if (!numeric && isNumericRole(f.role)) {
            st.fault = hasDecimalComma(values[i]) ? CgatsFault::DecimalComma : CgatsFault::NotANumber;
            st.faultColumn = f.name;
            st.faultValue = std::string(text);
            return kStatusFileError;
        }
        const float fv = static_cast<float>(number);
        if (f.copiesName)
            copyFixedText(p.name, text);
        if (f.copiesControl)
            copyFixedText(p.control, text);
        if (f.device)
            st.device = f.device;
        if (f.meas)
            st.meas = f.meas;
        if (f.colourNumber)
            st.colourNumber = f.colourNumber;
        auto sample = [&](int at) {
            if (at < 0 || at >= kSpectrumSamples)
                return;
            spectrum.values[at] = number;
            if (number > 2.0)
                st.spectralScale = 1.0;
        };
        switch (f.role) {
        case Role::None:
            break;
        case Role::IdWithLoc:
            if (numeric && std::abs(number) < 2e9) {
                p.id = static_cast<int>(number);
                if (p.id == 0)
                    st.zeroBasedIds = true;
            }
            break;
        case Role::LocAfterId:
        case Role::IdAsName:
            copyFixedText(p.name, text);
            break;
        case Role::Wavelength:
            if (layout.formatWavelengths > 0) {
                sample((f.wavelength - start) / step);
            } else {
                start = layout.seqStart;
                end = layout.seqEnd;
                step = layout.seqStep;
                sample(nextSample++);
            }
            break;
        case Role::Sequential:
            sample(nextSample++);
            break;
        case Role::BlockSample:
            start = static_cast<int>(layout.blockStart);
            end = static_cast<int>(layout.blockEnd);
            step = static_cast<int>(layout.blockInc);
            sample(nextSample++);
            break;
        case Role::Channel:
        case Role::Extra:
            if (numeric && f.channel >= 0 && f.channel < kChannelSlots)
                p.channels[f.channel] = fv;
            break;
        case Role::ExtraName:
            break;
        case Role::XyzX: p.xyz.X = fv; break;
        case Role::XyzY: p.xyz.Y = fv; break;
        case Role::XyzZ: p.xyz.Z = fv; break;
        case Role::ChromaX: st.chromaX = number; break;
        case Role::ChromaY: st.chromaY = number; break;
        case Role::ChromaCapY:
            if (!chromaticityToXyz(st.chromaX, st.chromaY, number, &p.xyz)) {
                st.fault = CgatsFault::NoColour;
                return kStatusFileError;
            }
            break;
        case Role::WriterChromaX: st.chromaX = number; break;
        case Role::WriterChromaY: st.chromaY = number; break;
        case Role::WriterChromaCapY:
            if (!layout.hasXyzColumns && !chromaticityToXyz(st.chromaX, st.chromaY, number, &p.xyz)) {
                st.fault = CgatsFault::NoColour;
                return kStatusFileError;
            }
            break;
        case Role::WriterU: st.u = number; break;
        case Role::WriterV: st.v = number; break;
        case Role::WriterUvY:
            if (!layout.hasXyzColumns && !uvYToXyz(st.u, st.v, number, &p.xyz)) {
                st.fault = CgatsFault::NoColour;
                return kStatusFileError;
            }
            break;
        case Role::DE2000: p.de2000 = fv; break;
        case Role::LabL: p.lab.L = fv; break;
        case Role::LabA: p.lab.a = fv; break;
        case Role::LabB: p.lab.b = fv; break;
        case Role::LchL: p.lch.L = fv; break;
        case Role::LchC: p.lch.C = fv; break;
        case Role::LchH: p.lch.h = fv; break;
        }
    }
    if (p.id < 0) {
        p.id = index;
        st.zeroBasedIds = true;
    }
    if (start < 0)
        return kStatusOk;
    spectrum.start = start;
    spectrum.end = end;
    spectrum.step = step;
    // A spectrum the tables cannot take is refused by its grid, which every row shares; a black
    // result would pass for data.
    CgatsFormatFault fault = CgatsFormatFault::None;
    if (!ontoTablesGrid(spectrum, &fault)) {
        st.gridRefusal = spectrumGridRefusal(spectrum);
        st.fault = CgatsFault::BadFormat;
        return kStatusFileError;
    }
    p.spectrum = spectrum;
    *spectral = true;
    return kStatusOk;
}

bool finishPatches(G_COLOR* patches, int count, const CollectData& set, const Layout& layout, const ReadState& st,
                   bool hasSpectra, CgatsRefusal* refusal)
{
    const Spaces spaces = spacesOf(set, st, hasSpectra);
    if (hasSpectra) {
        for (int i = 0; i < count; ++i) {
            G_COLOR& p = patches[i];
            SPECTRUM& s = p.spectrum;
            if (st.spectralScale != 1.0) {
                const int n = spectrumSampleCount(s);
                for (int k = 0; k < n; ++k)
                    s.values[k] *= st.spectralScale;
            }
            if (s.step == 20)
                Spectral20toSpectral10(&s);
            Spectral2XYZ(&s, &p.xyz, Illuminants, kIlluminantD50, Observers, kObserver2);
            XYZ2LabNoLimit(&p.xyz, &p.lab); // unlimited, as labFromXyz keeps it
        }
    } else if (spaces.device == fourcc("XYZ ") || (spaces.meas == fourcc("XYZ ") && !hasLabColumns(layout))) {
        if (!labFromXyz(patches, count, layout, refusal))
            return false;
    } else if (spaces.device == fourcc("Lab ")) {
        for (int i = 0; i < count; ++i)
            Lab2XYZ(&patches[i].lab, &patches[i].xyz);
    }
    if (!st.zeroBasedIds)
        for (int i = 0; i < count; ++i)
            --patches[i].id;
    return true;
}

void finishSet(CollectData* set, const Layout& layout, const ReadState& st, bool hasSpectra)
{
    const Spaces spaces = spacesOf(*set, st, hasSpectra);
    set->deviceSpace = spaces.device;
    set->measSpace = spaces.meas;
    set->channelCount = static_cast<short>(layout.deviceCount);
    if (set->measSpace != kNoSpace)
        set->pcsCount = 3;
    set->hasSpectra = hasSpectra;
    if (st.colourNumber >= 2 && st.colourNumber <= 8)
        set->deviceSpace = colourCode(st.colourNumber);
}

} // namespace CgatsRead

CgatsRefusal spectrumGridRefusal(const SPECTRUM& s)
{
    CgatsRefusal why;
    const long long samples = s.step >= 1 && s.end >= s.start ? (static_cast<long long>(s.end) - s.start) / s.step + 1 : 0;
    why.formatWavelengths = static_cast<int>(std::min<long long>(samples, std::numeric_limits<int>::max()));
    why.firstWavelength = s.start;
    why.lastWavelength = static_cast<int>(s.start + (samples - 1) * s.step);
    why.wavelengthStep = s.step;
    why.spectrumLimit = kSpectrumSamples;
    why.wavelengthLimit = kMaxSpectrumWavelength;
    why.weighedFrom = std::max(Illuminants[kIlluminantD50]->start, Observers[kObserver2]->start);
    why.weighedTo = std::min(Illuminants[kIlluminantD50]->end, Observers[kObserver2]->end);
    if (samples < 1 || s.start < 0)
        why.format = CgatsFormatFault::None; // no grid of wavelength names
    else if (samples < 2)
        why.format = CgatsFormatFault::SingleWavelength;
    else if (samples > kSpectrumSamples)
        why.format = CgatsFormatFault::TooManyWavelengths;
    else if (why.lastWavelength > kMaxSpectrumWavelength)
        why.format = CgatsFormatFault::BeyondWavelengths;
    else {
        SPECTRUM copy = s;
        if (CgatsRead::ontoTablesGrid(copy, &why.format))
            return CgatsRefusal();
    }
    why.fault = CgatsFault::BadFormat;
    return why;
}
