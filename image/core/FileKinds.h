#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ImageReader;
class OpenedFile;
class QIODevice;

// What a loaded image holds, as its header's kind says. The numbers are the ones the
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
    ByFirstBytes,     // a picture (TIFF, JPEG, PNG, BMP, ...): the picture reader whose sniff claims
                      // its first bytes reads it, Qt's plug-ins where none does
    MeasurementChart, // CGATS measurement text, drawn as a chart picture first
    ChartDescription, // a QTX chart description, turned into measurement text first
    CameraRaw,        // a camera raw: decoded by LibRaw, which turns it upright as it decodes it
};

struct FileKind
{
    FileReader reader;
    // Passes the program's one raw-decoding gate before it is loaded.
    bool rawGate;
    // A camera raw itself, which the raw decoder reads (and turns upright as it decodes it). Where a
    // collection or a hot folder takes camera raws or pictures, only this counts: PDF documents and
    // measurement files are pictures of their values.
    bool isCameraRaw() const { return reader == FileReader::CameraRaw; }
};

// One image format the table registers: its name as users know it and its reader.
struct RegisteredReader
{
    const char* name;
    std::unique_ptr<ImageReader> (*make)();
};

// One row of the table of file kinds: an image format, the suffixes that name it, and where a
// file of it goes, whether its name or its first bytes say what it is.
struct ImageFormat
{
    RegisteredReader reader;
    // The lower-case suffixes that name the format, separated by blanks; a file named with one of
    // them takes this row's kind whatever its first bytes.
    const char* suffixes;
    FileKind kind;
    // For a format whose sniff also claims files of another: true when the open file, whose
    // first bytes (head) the sniff claimed, is a camera raw and goes to the raw decoder instead
    // (raw formats built on TIFF). Null for every other format.
    bool (*holdsCameraRaw)(QIODevice& file, const QByteArray& head);
};

// The one table of file kinds: every routing question about a file is answered here, and every
// reader is registered here, so that a new format is its reader and one row.
namespace FileKinds {

// The lower-case text after the last dot of the file name; empty when the name has no dot.
QString suffixOf(const QString& path);

// The kind a file's suffix gives.
FileKind bySuffix(const QString& path);

// The kind of a file on disk: the kind of the row its suffix names; for a name without a suffix,
// or with one no row names, the kind of the first row whose reader's sniff claims its first
// bytes, and a camera raw where none does (the raw decoder takes what no other reader claims).
// A TIFF that holds camera raw data (a DNG, or a first image marked as a reduced preview) is a
// camera raw. Reads the first bytes of the file where the suffix does not decide.
FileKind of(const QString& path);
// The same for a file the caller opened (path names it, for its suffix): its first bytes are
// read from that descriptor.
FileKind of(OpenedFile& file, const QString& path);

// True when the suffix names a camera raw format (suffixOf's form: lower case, no dot).
bool isCameraRawSuffix(const QString& suffix);

// The reader a file goes to: a measurement file by its content, whatever its suffix, otherwise
// the reader of()'s kind. Reads the first bytes of the file.
FileReader readerOf(const QString& path);
// The same for a file the caller opened (path names it, for its suffix): its first bytes are
// read from that descriptor.
FileReader readerOf(OpenedFile& file, const QString& path);

// True when text begins like CGATS measurement data: no NUL byte, and a "CGATS" first line or a
// line that starts with one of the keywords every measurement file carries.
bool isMeasurementText(const QByteArray& head);
// True when the first bytes of the file are measurement text (false when it cannot be read, or
// is no regular file: a FIFO is not waited on).
bool isMeasurementFile(const QString& path);
// The same for a file the caller has opened, and goes on reading through the same descriptor.
bool isMeasurementFile(OpenedFile& file);

// The first bytes of a file that every sniff is given: ImageReader::cHeadBytes of them, or the
// whole file where it is shorter. Empty, with the reason in *why, when the file is no regular
// file, cannot be read, or is too short to hold any image.
QByteArray headOf(const QString& path, QString* why = nullptr);
// The same from a file the caller opened; the reason of a failed open, where it did not open.
QByteArray headOf(OpenedFile& file, QString* why = nullptr);

// The reader of a file: the one its kind names or, where the kind leaves it to the first bytes
// (a picture), the first registered picture reader whose sniff answers, and Qt's picture
// plug-ins where none does. Null, with the reason in *why, when those first bytes cannot be read.
std::unique_ptr<ImageReader> imageReader(const QString& path, QString* why = nullptr);
// The same for a file the caller opened and is to hand the reader (path names it, for its
// suffix): every byte looked at is read from that descriptor.
std::unique_ptr<ImageReader> imageReader(OpenedFile& file, const QString& path, QString* why = nullptr);
// The reader a kind of file goes to, for a file whose first bytes (headOf) are head (asked only
// for the kind that leaves it to the first bytes).
std::unique_ptr<ImageReader> imageReader(FileReader reader, const QByteArray& head);

// Every suffix the program opens a file by (lower case, no dot), in table order. Files without
// one of these may still be read by their first bytes.
QStringList openedSuffixes();
// The rows of the table, the program's own first, in the order they are asked.
std::vector<ImageFormat> formats();
// Every registered reader once, in the order of the table.
std::vector<RegisteredReader> registeredReaders();
// Adds a format at the end of the table: its suffixes and its sniff route files to it from then
// on. Meant for the start of the program (and for tests), before files are opened.
void registerFormat(const ImageFormat& format);

} // namespace FileKinds
