#include "image/core/FileKinds.h"

#include "image/core/Image.h"
#include "image/envi/EnviReader.h"
#include "image/jpeg/JpegReader.h"
#include "image/pdf/PdfReader.h"
#include "image/png/PngReader.h"
#include "image/qt/PictureReader.h"
#include "image/raw/RawReader.h"
#include "image/swatch/SwatchReader.h"
#include "image/tagged/TaggedReader.h"
#include "image/tiff/TiffReader.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

struct Row
{
    const char* suffix;
    FileReader reader;
    bool rawGate;
    bool cameraRaw;
};

// The rows keep the order of the program's suffix lists: the suffixes without the raw-decoding
// gate read "aix ase bmp jpg jpeg png tif tiff", and the picture suffixes (all but camera raw
// files) "hdr aix ase bmp jpg jpeg png tif tiff". Every suffix not listed is a camera raw file.
// clang-format off
const Row cRows[] = {
    {"hdr", FileReader::Hyperspectral, true, false},
    {"aix", FileReader::TaggedSpectral, false, false},
    {"ase", FileReader::Swatch, false, false},
    {"bmp", FileReader::ByFirstBytes, false, false},
    {"jpg", FileReader::ByFirstBytes, false, false},
    {"jpeg", FileReader::ByFirstBytes, false, false},
    {"png", FileReader::ByFirstBytes, false, false},
    {"tif", FileReader::ByFirstBytes, false, false},
    {"tiff", FileReader::ByFirstBytes, false, false},
    {"pdf", FileReader::PdfSeparations, true, true},
    {"txt", FileReader::MeasurementChart, true, true},
    {"cie", FileReader::MeasurementChart, true, true},
    {"qtx", FileReader::ChartDescription, true, true},
};
// clang-format on

template <class Reader> std::unique_ptr<ImageReader> make()
{
    return std::make_unique<Reader>();
}

// The readers a file of the kind ByFirstBytes goes to, asked in this order; a file none of them
// claims goes to Qt's picture plug-ins (last here: its sniff knows BMP only).
// clang-format off
const RegisteredReader cByFirstBytes[] = {
    {"TIFF", make<TiffReader>},
    {"JPEG", make<JpegReader>},
    {"PNG", make<PngReader>},
    {"picture", make<PictureReader>},
};
// clang-format on

struct ReaderRow
{
    FileReader kind;
    RegisteredReader reader;
};

// The reader of every other kind. Measurement text is no image: the image tab draws it into a
// chart picture first, and the raw reader refuses it under any name.
// clang-format off
const ReaderRow cReaders[] = {
    {FileReader::Hyperspectral, {"hyperspectral", make<EnviReader>}},
    {FileReader::PdfSeparations, {"PDF", make<PdfReader>}},
    {FileReader::TaggedSpectral, {"tagged spectral", make<TaggedReader>}},
    {FileReader::Swatch, {"swatch", make<SwatchReader>}},
    {FileReader::MeasurementChart, {"camera raw", make<RawReader>}},
    {FileReader::ChartDescription, {"camera raw", make<RawReader>}},
    {FileReader::CameraRaw, {"camera raw", make<RawReader>}},
};
// clang-format on

// The first ten bytes; empty, with the reason in why, when the file cannot be opened or is shorter.
QByteArray readHead(const QString& path, QString* why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = Image::tr("the file cannot be opened for reading");
        return QByteArray();
    }
    QByteArray head = file.read(10);
    if (head.size() != 10) {
        if (why)
            *why = Image::tr("the file is too short to hold an image");
        head.clear();
    }
    return head;
}

constexpr FileKind cCameraRaw{FileReader::CameraRaw, true, true};
constexpr FileKind cPicture{FileReader::ByFirstBytes, false, false};
constexpr FileKind cPdf{FileReader::PdfSeparations, true, true};

// Suffixes of camera raw formats: a file named so goes to the raw decoder whatever its first
// bytes, since most of them are TIFF files whose first image is a small preview.
// clang-format off
const char* const cCameraRawSuffixes[] = {
    "3fr", "ari", "arw", "bay", "braw", "cap", "cr2", "cr3", "crw", "cs1", "dc2", "dcr", "dcs",
    "dng", "drf", "eip", "erf", "fff", "gpr", "iiq", "k25", "kc2", "kdc", "mdc", "mef", "mos",
    "mrw", "nef", "nrw", "obm", "orf", "ori", "pef", "ptx", "pxn", "qtk", "r3d", "raf", "raw",
    "rdc", "rw2", "rwl", "rwz", "sr2", "srf", "srw", "sti", "x3f",
};
// clang-format on

// What a file's first bytes say, for names whose suffix does not decide.
constexpr qint64 cSniffHead = 16;
// A directory of more entries than this is no picture's first directory.
constexpr quint16 cMaxSniffEntries = 4096;

enum : quint16
{
    cTagNewSubfileType = 254,
    cTagDngVersion = 50706
};

// A classic TIFF whose first directory holds camera raw data rather than the picture: a DNG, a
// first image marked as a reduced-resolution preview (as raw formats built on TIFF have it), or
// Canon's raw marker after the header.
bool holdsCameraRaw(QFile& file, const QByteArray& head)
{
    const bool big = head.startsWith("MM");
    auto u16 = [big](const uchar* p) {
        return big ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    };
    auto u32 = [big](const uchar* p) {
        return big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    };
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    if (head.mid(8, 2) == "CR")
        return true;
    const quint32 ifd = u32(h + 4);
    QByteArray countBytes;
    if (ifd < 8 || !file.seek(ifd) || (countBytes = file.read(2)).size() != 2)
        return false;
    const quint16 count = u16(reinterpret_cast<const uchar*>(countBytes.constData()));
    if (count == 0 || count > cMaxSniffEntries)
        return false;
    const QByteArray entries = file.read(qint64(count) * 12);
    const auto* e = reinterpret_cast<const uchar*>(entries.constData());
    for (int i = 0; i + 12 <= entries.size(); i += 12) {
        const quint16 tag = u16(e + i);
        if (tag == cTagDngVersion)
            return true;
        if (tag == cTagNewSubfileType && u32(e + i + 4) == 1) {
            // A LONG (or a SHORT, as some writers store it) in the value field.
            const quint32 value = u16(e + i + 2) == 3 ? u16(e + i + 8) : u32(e + i + 8);
            if (value & 1u)
                return true;
        }
    }
    return false;
}

// The kind a file's first bytes give, for a name whose suffix does not decide.
FileKind byFirstBytes(const QString& path)
{
    // Only a regular file is opened: a pipe or a device would block or never end.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return cCameraRaw;
    const QByteArray head = file.read(cSniffHead);
    if (head.size() < 8)
        return cCameraRaw;
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    if (h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF)
        return cPicture;
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return cPicture;
    if (head.startsWith("%PDF-"))
        return cPdf;
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return holdsCameraRaw(file, head) ? cCameraRaw : cPicture;
    // BigTIFF: its directories are left to the TIFF reader.
    if (head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4)))
        return cPicture;
    return cCameraRaw;
}

// Enough for the header and the data format of every measurement file.
constexpr qint64 cMeasurementHead = 64 * 1024;

bool startsWithKeyword(const QByteArray& line)
{
    static const char* const keywords[] = {"BEGIN_DATA", "NUMBER_OF_FIELDS", "NUMBER_OF_SETS"};
    for (const char* keyword : keywords)
        if (line.startsWith(keyword))
            return true;
    return false;
}

QString suffixList(bool (*take)(const Row&))
{
    QStringList suffixes;
    for (const Row& row : cRows)
        if (take(row))
            suffixes << QLatin1String(row.suffix);
    return suffixes.join(QLatin1Char(' '));
}

} // namespace

QString FileKinds::suffixOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

FileKind FileKinds::bySuffix(const QString& path)
{
    const QString suffix = suffixOf(path);
    for (const Row& row : cRows)
        if (suffix == QLatin1String(row.suffix))
            return {row.reader, row.rawGate, row.cameraRaw};
    return cCameraRaw;
}

bool FileKinds::isCameraRawSuffix(const QString& suffix)
{
    for (const char* raw : cCameraRawSuffixes)
        if (suffix == QLatin1String(raw))
            return true;
    return false;
}

FileKind FileKinds::of(const QString& path)
{
    const QString suffix = suffixOf(path);
    for (const Row& row : cRows)
        if (suffix == QLatin1String(row.suffix))
            return {row.reader, row.rawGate, row.cameraRaw};
    return isCameraRawSuffix(suffix) ? cCameraRaw : byFirstBytes(path);
}

FileReader FileKinds::readerOf(const QString& path)
{
    return isMeasurementFile(path) ? FileReader::MeasurementChart : of(path).reader;
}

bool FileKinds::isMeasurementText(const QByteArray& head)
{
    if (head.isEmpty() || head.contains('\0'))
        return false;
    QByteArray text = head;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    text.replace('\r', '\n');
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if ((i == 0 && line.startsWith("CGATS")) || startsWithKeyword(line))
            return true;
    }
    return false;
}

bool FileKinds::isMeasurementFile(const QString& path)
{
    // Only a regular file is opened: a pipe or a device would block or never end.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    return isMeasurementText(file.read(cMeasurementHead));
}

QString FileKinds::suffixesWithoutRawGate()
{
    return suffixList([](const Row& row) { return !row.rawGate; });
}

QString FileKinds::pictureSuffixes()
{
    return suffixList([](const Row& row) { return !row.cameraRaw; });
}

QStringList FileKinds::openedSuffixes()
{
    QStringList suffixes;
    for (const Row& row : cRows)
        suffixes << QLatin1String(row.suffix);
    for (const char* raw : cCameraRawSuffixes)
        suffixes << QLatin1String(raw);
    return suffixes;
}

std::unique_ptr<ImageReader> FileKinds::imageReader(FileReader reader, const QByteArray& head)
{
    if (reader == FileReader::ByFirstBytes) {
        for (const RegisteredReader& sniffed : cByFirstBytes) {
            std::unique_ptr<ImageReader> candidate = sniffed.make();
            if (candidate->sniff(head))
                return candidate;
        }
        return make<PictureReader>();
    }
    for (const ReaderRow& row : cReaders)
        if (row.kind == reader)
            return row.reader.make();
    return make<RawReader>();
}

std::unique_ptr<ImageReader> FileKinds::imageReader(const QString& path, QString* why)
{
    const FileReader reader = of(path).reader;
    QByteArray head;
    if (reader == FileReader::ByFirstBytes) {
        head = readHead(path, why);
        if (head.isEmpty())
            return nullptr;
    }
    return imageReader(reader, head);
}

const std::vector<RegisteredReader>& FileKinds::registeredReaders()
{
    static const std::vector<RegisteredReader> all = [] {
        std::vector<RegisteredReader> list(std::begin(cByFirstBytes), std::end(cByFirstBytes));
        for (const ReaderRow& row : cReaders) {
            const bool listed = std::any_of(list.begin(), list.end(), [&row](const RegisteredReader& known) {
                return std::strcmp(known.name, row.reader.name) == 0;
            });
            if (!listed)
                list.push_back(row.reader);
        }
        return list;
    }();
    return all;
}
