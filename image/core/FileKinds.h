#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ImageReader;

// What a loaded image holds, as Image::_header.kind keeps it. The numbers are the ones the
// readers have always stored; callers compare with these names, never with the numbers.
namespace ImageKind {
enum Kind : int
{
    None = 0,        // nothing loaded (or the reader failed before it knew)
    Rgb = 1,         // three colour channels: RGB files, pictures Qt decodes, camera raw colour
    Separated = 2,   // ink channels: CMYK and more-ink TIFFs, CMYK JPEGs
    Lab = 3,         // CIELab: Lab TIFFs, swatch grids
    Spectral = 4,    // more than 30 bands: hyperspectral pairs, tagged spectral files, spectral TIFFs
    Separations = 5, // a PDF's separations, one channel per ink
    OtherTiff = 6,   // any other TIFF colour model (palette, ...)
    CameraMono = 7,  // one channel of camera raw data
    Grey = 8,        // one grey channel: grey TIFFs, PNGs and JPEGs
};
}

// Where a file goes when it is opened.
enum class FileReader
{
    Hyperspectral,    // a header and data pair ("hdr")
    PdfSeparations,   // a PDF document, rendered into separations by Ghostscript
    TaggedSpectral,   // a tagged spectral container ("aix")
    Swatch,           // a swatch file ("ase"), shown as a grid of Lab patches
    ByFirstBytes,     // TIFF, JPEG, PNG or a picture Qt reads (BMP), chosen by the file's first bytes
    MeasurementChart, // CGATS measurement text, drawn as a chart picture first
    ChartDescription, // a QTX chart description, turned into measurement text first
    CameraRaw,        // everything else: decoded by LibRaw
};

struct FileKind
{
    FileReader reader;
    // Passes the program's one raw-decoding gate before it is loaded.
    bool rawGate;
    // Counted as a camera raw file: its one-channel images are camera data, not grey.
    bool cameraRaw;
};

// One image format the table registers: its name as users know it and its reader.
struct RegisteredReader
{
    const char* name;
    std::unique_ptr<ImageReader> (*make)();
};

// The one table of file kinds: every routing question about a file is answered here, and every
// reader is registered here, so that a new format is its reader and one row.
namespace FileKinds {

// The lower-case text after the last dot of the file name; empty when the name has no dot.
QString suffixOf(const QString& path);

// The kind a file's suffix gives.
FileKind bySuffix(const QString& path);

// The kind of a file on disk: the kind its suffix gives; for a name without a suffix, or with one
// that neither the table nor the list of camera raw suffixes knows, the kind its first bytes
// give (JPEG, TIFF, PNG, PDF), and a camera raw file only where none of these is recognised. A
// TIFF that holds camera raw data (a DNG, or a first image marked as a reduced preview) stays a
// camera raw file. Reads the first bytes of the file where the suffix does not decide.
FileKind of(const QString& path);

// True when the suffix names a camera raw format (suffixOf's form: lower case, no dot).
bool isCameraRawSuffix(const QString& suffix);

// The reader a file goes to: a measurement file by its content, whatever its suffix, otherwise
// the reader of()'s kind. Reads the first bytes of the file.
FileReader readerOf(const QString& path);

// True when text begins like CGATS measurement data: no NUL byte, and a "CGATS" first line or a
// line that starts with one of the keywords every measurement file carries.
bool isMeasurementText(const QByteArray& head);
// True when the first bytes of the file are measurement text (false when it cannot be read).
bool isMeasurementFile(const QString& path);

// The reader of a file: the one its kind names or, where the kind leaves it to the first bytes
// (TIFF, JPEG, PNG, BMP), the first registered reader whose sniff answers, and Qt's picture
// plug-ins where none does. Null, with the reason in *why, when those first bytes cannot be read.
std::unique_ptr<ImageReader> imageReader(const QString& path, QString* why = nullptr);
// The reader a kind of file goes to, for a file whose first ten bytes are head (asked only for
// the kind that leaves it to the first bytes).
std::unique_ptr<ImageReader> imageReader(FileReader reader, const QByteArray& head);
// Every registered reader, those chosen by their first bytes first, in the order they are asked.
const std::vector<RegisteredReader>& registeredReaders();

// The suffix lists as the table gives them, in table order: the files that take no raw-decoding
// gate, and the files that count as pictures rather than camera raw files.
QString suffixesWithoutRawGate();
QString pictureSuffixes();
// Every suffix the program opens a file by (lower case, no dot): the table's, then the camera raw
// formats'. Files without one of these may still be read by their first bytes.
QStringList openedSuffixes();

} // namespace FileKinds
