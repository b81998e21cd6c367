#include "image/core/FileKinds.h"
#include "colour/framework/io/OpenedFileNames.h"

#include "colour/maths/files/FirstWord.h"
#include "colour/maths/files/OpenedFile.h"
#include "image/core/ImageReader.h"
#include "image/core/LoadReasons.h"
#include "image/envi/EnviReader.h"
#include "image/jpeg/JpegReader.h"
#include "image/pdf/PdfReader.h"
#include "image/png/PngReader.h"
#include "image/qt/PictureReader.h"
#include "image/raw/RawReader.h"
#include "image/swatch/SwatchReader.h"
#include "image/tagged/TaggedReader.h"
#include "image/tiff/TiffReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string_view>

namespace {

template <class Reader> std::unique_ptr<ImageReader> make()
{
    return std::make_unique<Reader>();
}

// A file shorter than this holds no image of any format.
constexpr int cMinimumHead = 10;
// A directory of more entries than this is no picture's first directory.
constexpr quint16 cMaxSniffEntries = 4096;

enum : quint16
{
    cTagNewSubfileType = 254,
    cTagDngVersion = 50706
};

// What the TIFF sniff claims that is a camera raw: a header with another mark than TIFF's after
// the byte order (as Olympus and Panasonic raw files have), Canon's raw marker after a classic
// header, or a classic TIFF whose first directory holds camera raw data rather than the picture:
// a DNG, or a first image marked as a reduced-resolution preview (as raw formats built on TIFF
// have it). A BigTIFF's directories are left to the TIFF reader.
bool tiffHoldsCameraRaw(QIODevice& file, const QByteArray& head)
{
    if (head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4)))
        return false;
    if (!head.startsWith(QByteArray("II*\0", 4)) && !head.startsWith(QByteArray("MM\0*", 4)))
        return true;
    if (head.mid(8, 2) == "CR")
        return true;
    const bool big = head.startsWith("MM");
    auto u16 = [big](const uchar* p) {
        return big ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    };
    auto u32 = [big](const uchar* p) {
        return big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    };
    const quint32 ifd = u32(reinterpret_cast<const uchar*>(head.constData()) + 4);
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

constexpr FileKind cPicture{FileReader::ByFirstBytes, false};
constexpr FileKind cCameraRaw{FileReader::CameraRaw, true};

// The program's own formats. The picture formats come first: a file of the kind ByFirstBytes goes
// to the first of them whose sniff claims it, and to Qt's plug-ins where none does (the picture
// row's reader, whose own sniff knows BMP). A file whose suffix no row names goes to the first
// row whose sniff claims it. Measurement text is no image: the image tab draws it into a chart
// picture first, and the raw reader refuses it under any name. Camera raw files are named by
// their suffix, whatever their first bytes, since most of them are TIFF files whose first image
// is a small preview.
// clang-format off
const ImageFormat cFormats[] = {
    {{"TIFF", make<TiffReader>}, "tif tiff", cPicture, tiffHoldsCameraRaw},
    {{"JPEG", make<JpegReader>}, "jpg jpeg", cPicture, nullptr},
    {{"PNG", make<PngReader>}, "png", cPicture, nullptr},
    {{"picture", make<PictureReader>}, "bmp", cPicture, nullptr},
    {{"hyperspectral", make<EnviReader>}, "hdr", {FileReader::Hyperspectral, true}, nullptr},
    {{"PDF", make<PdfReader>}, "pdf", {FileReader::PdfSeparations, true}, nullptr},
    {{"tagged spectral", make<TaggedReader>}, "aix", {FileReader::TaggedSpectral, false}, nullptr},
    {{"swatch", make<SwatchReader>}, "ase", {FileReader::Swatch, false}, nullptr},
    {{"camera raw", make<RawReader>}, "txt cie", {FileReader::MeasurementChart, true}, nullptr},
    {{"camera raw", make<RawReader>}, "qtx", {FileReader::ChartDescription, true}, nullptr},
    {{"camera raw", make<RawReader>},
     "3fr ari arw bay braw cap cr2 cr3 crw cs1 dc2 dcr dcs dng drf eip erf fff gpr iiq k25 kc2 kdc mdc "
     "mef mos mrw nef nrw obm orf ori pef ptx pxn qtk r3d raf raw rdc rw2 rwl rwz sr2 srf srw sti x3f",
     cCameraRaw, nullptr},
};
// clang-format on

// The table: the program's formats, then those registered while it runs.
struct Table
{
    std::mutex mutex;
    std::vector<ImageFormat> rows{std::begin(cFormats), std::end(cFormats)};
};

Table& table()
{
    static Table all;
    return all;
}

bool names(const ImageFormat& format, const QString& suffix)
{
    if (suffix.isEmpty())
        return false;
    const QByteArray wanted = suffix.toLatin1();
    for (const QByteArray& listed : QByteArray(format.suffixes).split(' '))
        if (listed == wanted)
            return true;
    return false;
}

// The row a suffix names; null when none does.
const ImageFormat* namedBy(const std::vector<ImageFormat>& rows, const QString& suffix)
{
    for (const ImageFormat& row : rows)
        if (names(row, suffix))
            return &row;
    return nullptr;
}

// The kind a file's first bytes give, for a name whose suffix does not decide.
FileKind byFirstBytes(const std::vector<ImageFormat>& rows, OpenedFile& opened)
{
    const QByteArray head = FileKinds::headOf(opened);
    if (head.isEmpty())
        return cCameraRaw;
    for (const ImageFormat& row : rows) {
        if (!row.reader.make()->sniff(head))
            continue;
        if (row.holdsCameraRaw) {
            // Through the descriptor, so that it is the sniffed file whose directory is read.
            QFile file(descriptorName(opened));
            if (!file.open(QIODevice::ReadOnly) || row.holdsCameraRaw(file, head))
                return cCameraRaw;
        }
        return row.kind;
    }
    return cCameraRaw;
}

// The first `most` bytes of an open file, or all of a shorter one, through its descriptor.
bool firstBytes(OpenedFile& file, qint64 most, QByteArray* head)
{
    if (!file.isOpen())
        return false;
    head->resize(int(std::min<std::uint64_t>(file.size(), std::uint64_t(most))));
    return file.readAt(0, head->data(), std::size_t(head->size()));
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

} // namespace

QString FileKinds::suffixOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

FileKind FileKinds::bySuffix(const QString& path)
{
    const std::vector<ImageFormat> rows = formats();
    const ImageFormat* named = namedBy(rows, suffixOf(path));
    return named ? named->kind : cCameraRaw;
}

bool FileKinds::isCameraRawSuffix(const QString& suffix)
{
    const std::vector<ImageFormat> rows = formats();
    const ImageFormat* named = namedBy(rows, suffix);
    return named && named->kind.isCameraRaw();
}

FileKind FileKinds::of(const QString& path)
{
    const std::vector<ImageFormat> rows = formats();
    const ImageFormat* named = namedBy(rows, suffixOf(path));
    if (named)
        return named->kind;
    OpenedFile opened = openForReading(path);
    return byFirstBytes(rows, opened);
}

FileKind FileKinds::of(OpenedFile& file, const QString& path)
{
    const std::vector<ImageFormat> rows = formats();
    const ImageFormat* named = namedBy(rows, suffixOf(path));
    return named ? named->kind : byFirstBytes(rows, file);
}

FileReader FileKinds::readerOf(const QString& path)
{
    return isMeasurementFile(path) ? FileReader::MeasurementChart : of(path).reader;
}

FileReader FileKinds::readerOf(OpenedFile& file, const QString& path)
{
    return isMeasurementFile(file) ? FileReader::MeasurementChart : of(file, path).reader;
}

bool FileKinds::isMeasurementText(const QByteArray& head)
{
    if (head.isEmpty() || head.contains('\0'))
        return false;
    const std::string_view first = fromFirstWord(std::string_view(head.constData(), std::size_t(head.size())));
    QByteArray text(first.data(), int(first.size()));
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
    OpenedFile file = openForReading(path);
    return isMeasurementFile(file);
}

bool FileKinds::isMeasurementFile(OpenedFile& file)
{
    // Only a regular file is opened: a pipe or a device would block or never end.
    QByteArray head;
    return firstBytes(file, cMeasurementHead, &head) && isMeasurementText(head);
}

QByteArray FileKinds::headOf(const QString& path, QString* why)
{
    OpenedFile file = openForReading(path);
    return headOf(file, why);
}

QByteArray FileKinds::headOf(OpenedFile& file, QString* why)
{
    // Only a regular file is open: a pipe or a device would block or never end.
    if (!file.isOpen()) {
        if (why)
            *why = openFailureReason(file);
        return QByteArray();
    }
    QByteArray head;
    if (!firstBytes(file, ImageReader::cHeadBytes, &head)) {
        if (why)
            *why = QCoreApplication::translate("Image", "the file cannot be opened for reading");
        return QByteArray();
    }
    if (head.size() < cMinimumHead) {
        if (why)
            *why = QCoreApplication::translate("Image", "the file is too short to hold an image");
        head.clear();
    }
    return head;
}

QStringList FileKinds::openedSuffixes()
{
    QStringList suffixes;
    for (const ImageFormat& row : formats())
        suffixes << QString::fromLatin1(row.suffixes).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return suffixes;
}

std::unique_ptr<ImageReader> FileKinds::imageReader(FileReader reader, const QByteArray& head)
{
    const std::vector<ImageFormat> rows = formats();
    if (reader == FileReader::ByFirstBytes) {
        for (const ImageFormat& row : rows) {
            if (row.kind.reader != FileReader::ByFirstBytes)
                continue;
            std::unique_ptr<ImageReader> candidate = row.reader.make();
            if (candidate->sniff(head))
                return candidate;
        }
        return make<PictureReader>();
    }
    for (const ImageFormat& row : rows)
        if (row.kind.reader == reader)
            return row.reader.make();
    return make<RawReader>();
}

std::unique_ptr<ImageReader> FileKinds::imageReader(const QString& path, QString* why)
{
    OpenedFile file = openForReading(path);
    return imageReader(file, path, why);
}

std::unique_ptr<ImageReader> FileKinds::imageReader(OpenedFile& file, const QString& path, QString* why)
{
    const FileReader reader = of(file, path).reader;
    QByteArray head;
    if (reader == FileReader::ByFirstBytes) {
        head = headOf(file, why);
        if (head.isEmpty())
            return nullptr;
    }
    return imageReader(reader, head);
}

std::vector<ImageFormat> FileKinds::formats()
{
    Table& all = table();
    std::lock_guard<std::mutex> lock(all.mutex);
    return all.rows;
}

std::vector<RegisteredReader> FileKinds::registeredReaders()
{
    std::vector<RegisteredReader> list;
    for (const ImageFormat& row : formats()) {
        const bool listed = std::any_of(list.begin(), list.end(), [&row](const RegisteredReader& known) {
            return std::strcmp(known.name, row.reader.name) == 0;
        });
        if (!listed)
            list.push_back(row.reader);
    }
    return list;
}

void FileKinds::registerFormat(const ImageFormat& format)
{
    Table& all = table();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.rows.push_back(format);
}
