#pragma once

#include "colour/maths/files/CgatsText.h"

#include <string>
#include <string_view>
#include <vector>

// The lines of measurement text and the values on them, as the measurement reader takes them.
namespace CgatsRead {

// The block and keyword names of cgats_keywords, by what they mark.
enum Keyword {
    kBeginDataFormat,
    kEndDataFormat,
    kBeginSpectrum,
    kSpectrumStart,
    kSpectrumEnd,
    kSpectrumInc,
    kSampleId,
    kKeyword,
    kNumberOfFields,
    kEndData,
    kBeginData,
};

inline std::string_view keyword(Keyword k)
{
    return cgats_keywords[k];
}

inline bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// One line of the text: from the cursor to its line end.
std::string_view lineAt(const char* cursor, long remaining);
bool beginsDataBlock(std::string_view line);
bool endsDataBlock(std::string_view line);
bool isBlankLine(std::string_view line);
// Whether a line inside a data block is a row of values: neither blank nor a comment (a '#'
// before any value). Both
// passes of the reader take their rows from this one test.
bool isDataLine(std::string_view line);

// The values of a data line: blank-separated; a value in double quotes runs to the closing
// quote on the same line (so names may hold blanks), and two quotes within it stand for one.
// A '#' that opens a value outside quotes starts a comment that runs to the line end.
std::vector<std::string> splitValues(std::string_view line);

// A whole value read as a number in the C locale; false for anything that is not one.
bool parseNumber(std::string_view text, double* v);

// A value that reads as a number once its one comma is taken for the decimal point: written
// in a locale that writes numbers so, which this format does not.
bool hasDecimalComma(std::string_view text);

// The wavelength a spectral column name carries, or -1 when the name is none.
int wavelengthOf(std::string_view name);

} // namespace CgatsRead
