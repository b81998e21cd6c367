#pragma once

#include "colour/maths/files/CgatsColumns.h"
#include "colour/maths/files/CgatsReader.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// What the measurement reader learns of a text before it fills a patch: the columns and their
// roles, the keywords and the spectrum block, and how many data lines there are.
namespace CgatsRead {

using CgatsColumns::Role;

struct Field
{
    std::string name;
    bool copiesName = false;    // a declared keyword beginning with SAMPLE or Sample
    bool copiesControl = false; // a declared keyword beginning with CONTROL
    Role role = Role::None;
    int wavelength = -1;
    int channel = -1;       // device or extra slot
    std::uint32_t device = 0; // device code this column sets (0: none)
    std::uint32_t meas = 0;   // measurement code this column sets
    int colourNumber = 0;     // n-colour channel number this column sets
    bool storesSlotName = false;
    char slotName[kFieldNameSize] = {};
};

// What a file says of the scale of its XYZ (NORMALIZED_TO_Y_100): "YES" puts them on the
// 0–100 scale, "NO" in absolute units (cd/m² or others); most files say nothing.
enum class XyzScale { Unsaid, Normalized, Absolute };

struct Layout
{
    std::vector<Field> fields;
    std::vector<std::string> keywords{"SAMPLE_NAME"};
    std::vector<std::string> declared; // KEYWORD names (for the extra-column count)
    int formatWavelengths = 0;
    int minWavelength = std::numeric_limits<int>::max(), maxWavelength = 0;
    double blockStart = 0, blockEnd = 0, blockInc = 0;
    bool hasBlock = false;
    // The data rows of the table read, in order (views into the scanned text): the pass that
    // fills the patches reads these and no other lines.
    std::vector<std::string_view> rows;
    XyzScale xyzScale = XyzScale::Unsaid;
    // The file's SPECTRAL_NORM; 0 where it gives none, or none that can be used.
    double spectralNorm = 0.0;
    // Derived:
    int specStart = -1, specEnd = -1, specStep = -1; // grid of the format's wavelength columns
    int seqStart = -1, seqEnd = -1, seqStep = -1;    // grid of sequential wavelength columns
    int deviceCount = 0;
    int extraDeclared = 0;
    bool hasXyzColumns = false;
    CgatsRefusal refusal; // why the scan refused the text
};

// Field names of the data-format block up to its end marker; false when the text ends first
// or the list is longer than a set can use. Each block starts a new list.
bool readFormatBlock(char** cursor, long* remaining, Layout* layout);

// Pass 1: the field list, the keyword list, the spectrum block and the data rows. Every data
// row must hold one value for every field, no fewer and no more. A file may carry several tables (a
// format and its data blocks each); only the first is read: a format that follows a finished
// data block ends the read, and so do the keyword declarations of the later tables.
// kStatusFileError, with layout->fault, for a text the reader refuses.
short scan(std::string& text, Layout* layout);

// The SAMPLE_ID (or SAMPLE_LOC) value of data row `row` (from 0), as a refusal names the row;
// empty where the format has neither.
std::string rowIdOf(const Layout& layout, std::size_t row);

// Decides each column's role once; false when the spectral columns do not form a grid the
// record can hold.
bool classify(Layout* layout);

} // namespace CgatsRead
