#pragma once

#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/Spectrum.h"

#include <string>
#include <string_view>

class OpenedFile;

// Most patches a measurement file may hold: far above any real chart (the largest have a few
// thousand), and low enough that the patch records (about 1.1 KB each) stay near 100 MB. A file
// with more data lines is refused with -1 before any patch is allocated.
constexpr int kMaxMeasurementPatches = 100000;

// Most columns a data format may name (a set's values): a file whose format names more is
// refused (TooManyColumns). What the program converts into a measurement file stays within it.
constexpr int kMaxMeasurementColumns = 119;

// Most samples a spectrum is read with whole, as it is held (a 20 nm spectrum refined to 10 nm):
// as many as the writers put down beside a patch's name and control text (a spot list's rows)
// within kMaxMeasurementColumns. A wider spectrum is cut to the wavelengths colour is weighed
// over as it is read, which gives it the same colour, so that whatever is read can be written.
constexpr int kColumnsBesideSpectra = 2;
constexpr int kMaxWholeSpectrumSamples = kMaxMeasurementColumns - kColumnsBesideSpectra;

// What kept the reader from a file, so that the program can say it in the user's words.
enum class CgatsFault
{
    None,
    Unreadable,     // the file cannot be opened or read, or is empty
    OutOfMemory,    // the file or its patches do not fit in memory
    TooManyPatches, // more data lines than kMaxMeasurementPatches
    BadFormat,      // the data format names no usable columns, or its spectral columns no grid
    ShortLine,      // a data line holds fewer values than the format names (a file cut short)
    LongLine,       // a data line holds more values than the format names
    DecimalComma,   // a number written with a decimal comma where the format wants a point
    NotANumber,     // a value that is no number in a column of numbers
    NoColour,       // a chromaticity or a spectrum that gives no colour
    NoData,         // no data lines where they are required
    CutShort,       // the data block ends without END_DATA, or holds fewer rows than its NUMBER_OF_SETS
    ExtraSets,      // the data block holds more rows than its NUMBER_OF_SETS
    TooLarge,       // the file is larger than kMaxMeasurementBytes (MeasurementText.h)
    NoWhite,        // absolute XYZ whose brightest patch (row) has an X, Y or Z of 0 or less
};

// Why a data format (BadFormat) names no columns the reader can hold, where its spectral
// columns or its count of columns are the cause.
enum class CgatsFormatFault
{
    None,               // another cause, or none of these
    SingleWavelength,   // one spectral column is no spectrum
    UnevenSteps,        // the wavelengths lie on no equal step of whole nanometres (3.33 nm spectra)
    TooManyWavelengths, // more wavelengths than a spectrum holds (kSpectrumSamples; 1 nm spectra)
    TooManyColumns,     // more columns than a set holds
    BeyondWavelengths,  // wavelengths beyond kMaxSpectrumWavelength (names in picometres)
    OutsideWeighed,     // no wavelength within the range colour is weighed over (weighedFrom to weighedTo)
    Unweighable,        // steps that cannot be brought onto 5 or 10 nm within a spectrum, even cut to that range
};

// A refusal and, for a data block of the wrong length, how long it was: a file cut short says
// how short ("2 of 24 sets"); for a row of the wrong length, which row it is.
struct CgatsRefusal
{
    CgatsFault fault = CgatsFault::None;
    int setsFound = 0;     // whole rows of the refused block (a row the text ends inside is none)
    int setsDeclared = -1; // its NUMBER_OF_SETS; -1 where the file gives none
    bool unended = false;  // the text ends inside the data block, or before it
    int row = 0;           // the refused row (ShortLine, LongLine, NotANumber), counted from 1 over the data rows; 0 for none
    std::string rowId;     // its SAMPLE_ID (or SAMPLE_LOC) value; empty where it has none
    int rowValues = 0;     // the values the row holds
    int fieldCount = 0;    // the values the data format names
    std::string column;    // for NotANumber: the column of the value, as the format names it
    std::string value;     // and the value (both cut to 63 bytes)
    // For BadFormat: what of the format is the cause, with the format's columns, its spectral
    // columns among them, and their least and greatest wavelength (as their names give them).
    CgatsFormatFault format = CgatsFormatFault::None;
    int formatColumns = 0;
    int formatWavelengths = 0;
    int firstWavelength = 0;
    int lastWavelength = 0;
    int columnLimit = 0;   // the columns a set holds (TooManyColumns)
    int spectrumLimit = 0; // the wavelengths a spectrum holds (TooManyWavelengths)
    int wavelengthLimit = 0; // the longest wavelength a spectrum reaches, in nm (BeyondWavelengths)
    int wavelengthStep = 0;  // the step of the wavelengths (OutsideWeighed, Unweighable)
    int weighedFrom = 0;     // the range colour is weighed over, in nm (OutsideWeighed, Unweighable)
    int weighedTo = 0;
};

// Why the reader would refuse spectra on the grid of s (its start, end and step; its values do
// not matter): fault None where it takes them, else BadFormat with the format's fault and the
// grid's wavelengths, as a refused file says them. The reader weighs a spectrum over the range
// that D50 and the 2° observer both cover; what lies beyond carries no weight. 5 and 10 nm
// spectra are kept as they are, 20 nm ones refined to 10 nm (cut to that range first where they
// would not fit the record refined), other steps re-gridded onto 5 or 10 nm (cut first where they
// would not fit otherwise). What converts or writes spectra into a measurement file asks the same
// before it writes.
CgatsRefusal spectrumGridRefusal(const SPECTRUM& s);

// How the reader took the spectral values of a file. Argyll's targets (CTI1, CTI2 or CTI3 as
// their first word) hold them in percent whatever their SPECTRAL_NORM keyword says, as Argyll's
// own tools read them. Every other file is read as its SPECTRAL_NORM says (the value that stands
// for a reflectance of 1: 100 for percent, 1 for fractions), which the program writes into every
// file of spectra it makes; else as percent where it is one of the program's own files (first
// line "Reference File"), which wrote them so before they said it; else by a guess over the
// file's values (percent where any lies above 2, else fractions of 1), which the user is told of.
enum class SpectralScale
{
    None,            // the file has no spectra
    Percent,         // percent, as the file's type says
    GuessedPercent,  // percent: some value lies above 2
    GuessedFraction, // fractions of 1: no value lies above 2
    Stated,          // as the file's SPECTRAL_NORM says
};

// Whether the text is one of Argyll's own targets: CTI1, CTI2 or CTI3 as its first word (after a
// UTF-8 byte-order mark and blank lines). They write every device value and every spectral value
// in percent.
bool isArgyllTarget(std::string_view text);

// Whether the text is one of the program's own measurement files: "Reference File" as its first
// line (after a UTF-8 byte-order mark and blank lines, as a copy saved by an editor may begin).
// Those written before they said the scale of their spectra hold them in percent.
bool isOwnReferenceFile(std::string_view text);

// Reads a CGATS measurement file (".CIEX" files are undone first) into *set, which must be a
// constructed set without patches; its patch array is allocated here. Spectral columns give
// each patch its spectrum (in percent, the file's values taken as SpectralScale says; 20 nm
// data refined to 10 nm; see spectrumGridRefusal()) with XYZ and Lab under D50 and the 2°
// observer, weighed over the range both cover. A file is read whole or refused: its data block ends with END_DATA, and
// where the header before it gives NUMBER_OF_SETS (a count; another value is passed over), the
// block holds that many rows. XYZ on the 0-100 scale are read against D50; absolute XYZ against
// their brightest patch. NORMALIZED_TO_Y_100 says which; where the file says nothing, its XYZ
// are absolute when the brightest Y lies above 115 or most patches above 100 (a fluorescent
// patch a little above 100 leaves a chart on the 0-100 scale). The Lab derived from XYZ or
// spectra is not limited to a picture's range. 0; -1 when the file cannot be read,
// is cut short, its format cannot be used, its XYZ are absolute and their brightest patch is no
// white (an X, Y or Z of 0 or less), it is larger than kMaxMeasurementBytes or it holds more
// than kMaxMeasurementPatches patches (the set is then unchanged); -108 out of memory.
short CollectTheData(const char* path, CollectData** set);
// The same; *why (when given) says what refused the file, None after a read that succeeded.
short CollectTheData(const char* path, CollectData** set, CgatsRefusal* why);
// The same over the text of a measurement file that the caller has read (through the
// descriptor it checked) and undone where its name asks for it (readMeasurementText); the text
// is read, never changed. An empty text is Unreadable. *scale (when given) says how the spectral
// values were taken after a read that succeeded.
short CollectTheDataText(std::string& text, CollectData** set, CgatsRefusal* why, SpectralScale* scale = nullptr);

// The same reader over length bytes of measurement text in memory (read, never changed; no
// ".CIEX" undoing). 0; -1 for a length of 0 or less, a text without data lines, a format the
// reader cannot use or more than kMaxMeasurementPatches patches (the set is then unchanged);
// -108 out of memory.
short CollectTheDataBuffer(void* text, int length, CollectData** set);

// What kept readMeasurementText from the file it was given, by the status it returned (not 0)
// and the file's fault: TooLarge, OutOfMemory or Unreadable.
CgatsFault measurementTextFault(const OpenedFile& file, short status);

// A new copy of the first patch's spectrum of a measurement file (the caller deletes it), or
// null when the file cannot be read or has no patch with a spectrum.
SPECTRUM* CreateSpectrum(const char* path);
// The same; *why (when given) says what refused the file, None where the file was read whole
// and its first patch has no spectrum.
SPECTRUM* CreateSpectrum(const char* path, CgatsRefusal* why);
