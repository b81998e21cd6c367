#pragma once

#include "colour/maths/files/CgatsReader.h"

#include <cstdint>
#include <string>

// A chart description is a short text: a file larger than this is refused as too large to hold.
constexpr std::uint64_t cMaxChartDescriptionBytes = 64 * 1024 * 1024;

// Most points a record may have: the converted file holds a name column and one column per
// point, and is read back within the columns a measurement file may name.
constexpr int kMaxChartDescriptionPoints = kMaxMeasurementColumns - 1;
static_assert(kMaxChartDescriptionPoints <= kSpectrumSamples, "a record's points fit a spectrum");

// A record of a chart description (a STD_R= or BAT_R= line) that cannot be taken as a spectrum,
// or a wavelength key that cannot be read, so that the refusal names it and says why.
struct QtxRefusal
{
    enum class Fault
    {
        None,
        TooFewValues,   // fewer values than its REFLPOINTS (a record cut short)
        TooManyValues,  // more values than its REFLPOINTS
        NotANumber,     // a value that is no number ("x80")
        BeyondSpectrum, // a last wavelength beyond kMaxSpectrumWavelength
        TooManyPoints,  // more points than kMaxChartDescriptionPoints
        NoGrid,         // met before its section's REFLPOINTS, REFLLOW or REFLINTERVAL (named in key)
        BadGridKey,     // a REFLPOINTS, REFLLOW or REFLINTERVAL that is no whole number ("10.5", "abc")
        GridKeyOutOfRange, // such a key that is a whole number below 1 or beyond the largest int
        SpectrumRefused,   // wavelengths the measurement reader refuses (spectrum says why)
    };
    Fault fault = Fault::None;
    int record = 0;    // counted from 1 over the file's STD_R= and BAT_R= lines
    std::string name;  // its STD_NAME or BAT_NAME as read (its first word), cut to 64 bytes; may be empty
    int values = 0;    // the values it holds; for NotANumber, the place (from 1) of the one that is none
    int points = 0;    // the values its REFLPOINTS gives
    std::string value; // the value that is no number, or the key's value as written, cut to 64 bytes
    std::string key;   // BadGridKey, GridKeyOutOfRange: the key as written (BAT_REFLLOW); NoGrid: the keys not yet given,
                       // or, where an earlier section's were in force, its section's key after it
    int line = 0;      // BadGridKey, GridKeyOutOfRange: the key's line, counted from 1
    CgatsRefusal spectrum; // SpectrumRefused: why, as spectrumGridRefusal() gives it
};

// Converts a QTX spectral measurement file into a CGATS file with names and spectra. A record
// is taken whole or the file is refused: it holds one number for each of its REFLPOINTS,
// separators (blanks, commas, '=') between and after them, at most kMaxChartDescriptionPoints,
// on wavelengths up to kMaxSpectrumWavelength that the measurement reader takes and weighs
// (spectrumGridRefusal(), the one rule of both);
// its REFLPOINTS, REFLLOW and REFLINTERVAL (of either prefix, in force until given again) come
// before it and are whole numbers from 1 up (a zero fraction, "400.0" or "4.0e2", names the
// whole number). Every record is written on the first one's grid,
// each resampled onto it. 0 on success; -1 when the input
// cannot be opened or is no regular file (a FIFO is not waited on), -108 when it is too large
// to hold (beyond cMaxChartDescriptionBytes, or beyond memory) or has more than
// kMaxMeasurementPatches records, -3 when it gave fewer bytes than its size (cut while it was
// read), -32761 when it holds no record with its wavelengths (no chart description, nor any
// wavelength key), -32756 for a record or a key that cannot be taken (QtxRefusal says which and
// why), otherwise the CGATS writer's
// result (-1 when the CGATS file cannot be written).
int QTX2Target(const char* inPath, const char* outPath);

class OpenedFile;
// The same for a file the caller opened (and checked): it is read through that descriptor, never
// opened again by its name. -1 when it did not open.
int QTX2Target(OpenedFile& in, const char* outPath);
// The same; *why (when given) names the record behind -32756, and is None otherwise.
int QTX2Target(OpenedFile& in, const char* outPath, QtxRefusal* why);
