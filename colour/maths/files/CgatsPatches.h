#pragma once

#include "colour/maths/FourCC.h"
#include "colour/maths/files/CgatsLayout.h"
#include "colour/maths/records/CollectData.h"

#include <cstdint>
#include <string>
#include <string_view>

// Pass 2 of the measurement reader: each data line into its patch, then the set as a whole.
namespace CgatsRead {

constexpr std::uint32_t kNoSpace = fourcc("    ");

// What the data lines carry from one to the next, and what they say about the whole set.
struct ReadState
{
    std::uint32_t device = kNoSpace;
    std::uint32_t meas = kNoSpace;
    int colourNumber = 0;
    double spectralScale = 100.0; // what a spectral value is multiplied by to give percent
    bool zeroBasedIds = false;
    double chromaX = 0.0, chromaY = 0.0; // carried from line to line
    double u = 0.0, v = 0.0;
    CgatsFault fault = CgatsFault::None; // why a data line was refused
    std::string_view faultColumn;         // the column and value that are no number (NotANumber)
    std::string faultValue;
    CgatsRefusal gridRefusal; // why a spectrum's grid was refused (BadFormat)
};

// Fills one patch from a data line; *spectral tells whether the line gave it a spectrum.
// kStatusFileError for a value that is not a number in a numeric column, a chromaticity that
// names no colour, or a spectrum that cannot be weighted (st.fault says which; st.gridRefusal
// why the spectrum's grid was refused).
short fillPatch(const Layout& layout, std::string_view line, int index, G_COLOR& p, ReadState& st, bool* spectral);

// The patches' XYZ and Lab from their spectra, or from each other as the spaces the set will
// take say (spectra weighed under D50, XYZ read against D50 or against the brightest patch),
// and ids counted from 0; done before the patches are the set's. False, with *refusal saying
// why, for absolute XYZ whose brightest patch cannot serve as their white.
bool finishPatches(G_COLOR* patches, int count, const CollectData& set, const Layout& layout, const ReadState& st,
                   bool hasSpectra, CgatsRefusal* refusal);

// The set's spaces and its channel count, once the patches finished are the set's.
void finishSet(CollectData* set, const Layout& layout, const ReadState& st, bool hasSpectra);

} // namespace CgatsRead
