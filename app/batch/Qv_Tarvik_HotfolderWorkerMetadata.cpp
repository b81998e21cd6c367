#include "app/batch/Qv_Tarvik_HotfolderWorker.h"

#include "app/batch/Qv_Tarvik_CarrierHandOver.h"
#include "app/batch/Qv_Tarvik_ExiftoolSession.h"
#include "app/batch/Qv_Tarvik_HotfolderSource.h"
#include "image/core/FileKinds.h"
#include "image/core/NonPixelData.h"
#include "image/tiff/TiffOpen.h"
#include "image/writing/TiffExifTrim.h"
#include "image/writing/TiffSaveFile.h"
#include "image/writing/TiffSpliceFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <tiffio.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <system_error>
#include <thread>
#include <vector>

using namespace Qv_Tarvik_HotfolderSource;

namespace {

// The source under a name in `aliases` that exiftool reads as a plain file name: no '%' (which
// it takes for a format) or line break (each line of its commands is one argument) in the path.
// Empty when the folder cannot serve.
QString exiftoolAlias(const QTemporaryDir& aliases, const QString& sourcePath)
{
    static const QRegularExpression unsafe(QStringLiteral("[%\\r\\n]"));
    const QString alias = aliases.filePath(QStringLiteral("source") + plainSuffix(sourcePath));
    if (!aliases.isValid() || aliases.path().contains(unsafe) ||
        !QFile::link(QFileInfo(sourcePath).absoluteFilePath(), alias))
        return QString();
    return alias;
}

// Every tag of the source, each into the group it came from (exiftool's "preferred group" copy
// would move tags by name into other groups, and read the embedded profile's own tags as the
// image's), without the embedded profile: the result carries the profile it was converted into.
const QStringList& tagsCopied()
{
    static const QStringList tags = {QStringLiteral("-all:all"), QStringLiteral("--ICC_Profile:all")};
    return tags;
}

// Structure tags of the source that would contradict the result (its size, layout, samples,
// inks and colour space), left out of the metadata copied.
const QStringList& structureTagsLeftOut()
{
    // By name, from every group: exiftool writes a structure tag of the source's IFD0, which it
    // may not change in the result's, into the result's XMP instead. Some of them exiftool
    // never copies today; they are named all the same, as what the result says of its own
    // channels is the result's alone.
    static const QStringList tags = [] {
        QStringList list;
        for (const char* name : {"ImageWidth", "ImageHeight", "BitsPerSample", "Compression",
                                 "PhotometricInterpretation", "SamplesPerPixel", "PlanarConfiguration",
                                 "YCbCrSubSampling", "YCbCrPositioning", "YCbCrCoefficients", "ReferenceBlackWhite",
                                 "TransferFunction", "WhitePoint", "PrimaryChromaticities", "NativeDigest",
                                 "ExifImageWidth", "ExifImageHeight", "ColorSpace", "ComponentsConfiguration",
                                 "CompressedBitsPerPixel",
                                 // The result's inks and samples, and how they are to be printed.
                                 "InkSet", "InkNames", "NumberOfInks", "DotRange", "HalftoneHints", "TargetPrinter",
                                 "ExtraSamples", "SampleFormat", "MinSampleValue", "MaxSampleValue",
                                 // How its rows are stored.
                                 "SubfileType", "OldSubfileType", "FillOrder", "Predictor", "Thresholding",
                                 "CellWidth", "CellLength", "TileWidth", "TileLength",
                                 // The result carries the resolution its pixels were read with.
                                 "XResolution", "YResolution", "ResolutionUnit"})
            list << QStringLiteral("--") + QLatin1String(name);
        return list;
    }();
    return tags;
}

// A camera raw is decoded turned upright, so its orientation would turn the result a second
// time; any other file's pixels are converted as they are stored, and its orientation still
// says how to show them.
const QStringList& orientationLeftOut(const QString& sourcePath)
{
    static const QStringList turned = {QStringLiteral("--Orientation")}, asStored;
    return FileKinds::of(sourcePath).isCameraRaw() ? turned : asStored;
}

// Tags exiftool puts into every Exif directory it creates, left out or not: ComponentsConfiguration
// would call the result a JPEG (its components Y, Cb, Cr), and is taken out; ColorSpace, which
// Exif requires, is set to the result's own. Both are mended in the file exiftool wrote rather than
// by its command, since a deletion by name has a fresh exiftool load every table of tags it
// knows, a tenth of a second before a hot folder's first file can be finished.
constexpr quint16 kComponentsConfiguration = 37121;
constexpr quint16 kColorSpace = 40961;

// The file behind fd starts as a TIFF does and holds more than its header.
bool looksLikeTiff(int fd)
{
    char head[4] = {};
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_size > 8 && ::pread(fd, head, 4, 0) == 4
           && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0);
}

// The rows of a carrier: its one strip, soon no longer referred to, stays in the result.
constexpr quint32 kCarrierRows = 1;

// A TIFF at path with the result's fields and kCarrierRows rows of zeros in one strip.
bool writeCarrier(const QString& path, const std::function<void(TIFF*, quint32)>& fields, quint64 rowBytes)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    fields(tif, kCarrierRows);
    std::vector<unsigned char> zeros(size_t(rowBytes * kCarrierRows), 0);
    const tmsize_t bytes = tmsize_t(zeros.size());
    const bool ok = TIFFWriteRawStrip(tif, 0, zeros.data(), bytes) == bytes && TIFFFlush(tif) == 1;
    TIFFClose(tif);
    return ok;
}

// The rows written into splice, band by band, into the strips of the result libtiff writes.
bool copyRowsOut(const TiffSpliceFile& splice, TiffSaveFile& file, quint32 height, quint64 rowBytes, int bandRows)
{
    TIFF* tif = file.tiff();
    std::vector<unsigned char> band(size_t(rowBytes) * size_t(bandRows));
    for (quint32 y = 0; tif && y < height; y += quint32(bandRows)) {
        const quint32 rows = std::min(quint32(bandRows), height - y);
        const tmsize_t bytes = tmsize_t(quint64(rows) * rowBytes);
        if (!splice.readRows(y, rows, band.data()) ||
            TIFFWriteRawStrip(tif, uint32_t(y / Qv_Tarvik_HotfolderWorker::cRowsPerStrip), band.data(), bytes) != bytes)
            return false;
    }
    return tif != nullptr;
}

} // namespace

bool Qv_Tarvik_HotfolderWorker::metadataWithinBounds(const QString& sourcePath)
{
    _sourceMetadataBytes = 0;
    Descriptor source;
    source.fd = ::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_CLOEXEC);
    if (source.fd < 0)
        return true;
    // exiftool reads every tag of the file, and needs many times its size to copy it.
    const NonPixelData::Count count = NonPixelData::of(source.fd, cMetadataBytes);
    _sourceMetadataBytes = count.known ? count.bytes : 0;
    if (!count.known || count.bytes <= cMetadataBytes)
        return true;
    _metadataReason = tr("The metadata of the source were not copied: it holds more than %1 MB beside its pixels "
                         "(tags, profiles, previews), more than exiftool is handed.")
                          .arg(cMetadataBytes >> 20);
    return false;
}

bool Qv_Tarvik_HotfolderWorker::placeWithMetadata(const QString& program, const QString& sourcePath,
                                                  TiffSaveFile& file, const QString& outputPath)
{
    // The source is compared once more after the result's final sync, right before it takes its
    // name.
    bool changed = false;
    const std::function<bool()> stillTaken = unchangedAtPlacing(&changed);
    auto asItIs = [&](const QString& reason) {
        _metadataReason = reason;
        if (!takenShowsNoChange())
            return failChanged();
        return file.commit(stillTaken) ||
               (changed ? failChanged()
                        : failWriting(file.error(), tr("The result could not be put in the processed folder.")));
    };
    // The worker waits for exiftool, so the source is still in place while it is read.
    if (program.isEmpty())
        return asItIs(tr("exiftool is not on the PATH: the metadata of the source were not copied."));
    // exiftool reads both files under names of a private folder and writes the merged file to
    // its output, which goes into the worker's own new file: it makes no file of its own where
    // others write.
    QTemporaryDir aliases;
    const QString source = exiftoolAlias(aliases, sourcePath);
    const QString result = aliases.filePath(QStringLiteral("result.tif"));
    Qv_SaveFile::Pending merged(outputPath, Qv_SaveFile::Place::NewOnly);
    if (source.isEmpty() || !merged.isOpen() || !QFile::link(descriptorPath(file.pending().descriptor()), result))
        return asItIs(tr("The metadata of the source were not copied: no private temporary folder."));
    QString why;
    const ProcessEnd end = copyMetadata(program, source, result, merged.descriptor(), &why);
    if (end == ProcessEnd::Cancelled)
        return fail(tr("Stopped while the metadata were copied."));
    // exiftool read the source again: it must still be the one converted.
    if (end == ProcessEnd::Succeeded && !takenShowsNoChange())
        return failChanged();
    if (end == ProcessEnd::Succeeded)
        return merged.commit(stillTaken) ||
               (changed ? failChanged() : fail(tr("The result could not be put in the processed folder.")));
    merged.discard();
    return asItIs(why);
}

Qv_Tarvik_ExiftoolSession& Qv_Tarvik_HotfolderWorker::exiftoolSession()
{
    // One exiftool serves the hot folder from file to file. A stop kills it at once.
    if (!_exiftool)
        _exiftool.reset(new Qv_Tarvik_ExiftoolSession(cExiftoolTimeoutMs, cExiftoolAddressSpace, cExiftoolCpuSeconds));
    return *_exiftool;
}

void Qv_Tarvik_HotfolderWorker::startExiftool()
{
    exiftoolSession().startAhead(QStandardPaths::findExecutable(QStringLiteral("exiftool")));
}

ProcessEnd Qv_Tarvik_HotfolderWorker::copyMetadata(const QString& program, const QString& sourcePath,
                                                   const QString& targetPath, int outputFd, QString* why)
{
    QStringList arguments = {QStringLiteral("-q"), QStringLiteral("-TagsFromFile"), sourcePath};
    arguments += tagsCopied();
    arguments += structureTagsLeftOut();
    arguments += orientationLeftOut(sourcePath);
    arguments += {QStringLiteral("-o"), QStringLiteral("-"), targetPath};
    QString errors;
    const ProcessEnd end = exiftoolSession().run(program, arguments, outputFd, [this] { return isCancelled(); }, &errors);
    if (end == ProcessEnd::Cancelled)
        return end;
    // exiftool reports some failures ("Error opening file") as a warning of a command that ends.
    QString trimmed;
    if (end == ProcessEnd::Succeeded && !errors.contains(QLatin1String("Error")) && looksLikeTiff(outputFd) &&
        TiffExifTrim::removeExifEntries(outputFd, {kComponentsConfiguration}, &trimmed) &&
        TiffExifTrim::setExifShort(outputFd, kColorSpace, _resultExifColorSpace, &trimmed))
        return end;
    QString reason = trimmed.isEmpty() ? errors.section(QLatin1Char('\n'), 0, 0) : trimmed;
    // Perl's words when an allocation is refused.
    if (errors.contains(QLatin1String("Out of memory")))
        reason = tr("it needed more than the %1 MB of memory it may take").arg(cExiftoolAddressSpace >> 20);
    else if (_exiftool->passedCpuLimit())
        reason = tr("it needed more than the %1 s of processor time it may take").arg(cExiftoolCpuSeconds);
    if (reason.isEmpty())
        reason = end == ProcessEnd::TimedOut ? tr("it did not finish within %1 s").arg(cExiftoolTimeoutMs / 1000)
                 : end == ProcessEnd::Failed ? tr("it failed or could not be started")
                                             : tr("it gave no file");
    *why = tr("exiftool could not copy the metadata of the source: %1").arg(reason);
    return end == ProcessEnd::Succeeded ? ProcessEnd::Failed : end;
}

Qv_Tarvik_HotfolderWorker::CarrierEnd
Qv_Tarvik_HotfolderWorker::convertBesideCarrier(Output& out, const Fields& fields, quint32 width, quint32 height,
                                                quint64 rowBytes, int bandRows, const std::function<bool()>& runBands)
{
    QTemporaryDir aliases;
    const QString source = exiftoolAlias(aliases, out.sourcePath);
    const QString carrierPath = aliases.filePath(QStringLiteral("carrier.tif"));
    if (source.isEmpty() || !writeCarrier(carrierPath, fields, rowBytes))
        return CarrierEnd::NoCarrier;
    // The room for the carrier: the one made here and what exiftool adds to it, guessed from
    // the source's own metadata, of which it copies a little less (not the source's profile). A
    // carrier that needs more moves the rows written before it came on, and one that leaves
    // more than TiffSpliceFile::cSpareRoom unused (exiftool failed or copied far less) draws
    // them forward: the guess costs a move when it is wrong, never room in the result.
    const quint64 own = quint64(std::max<qint64>(QFileInfo(carrierPath).size(), 0));
    const quint64 room = own + _sourceMetadataBytes + (quint64(16) << 10);
    QString refused;
    if (!out.splice->reserve({width, height, quint32(cRowsPerStrip), rowBytes}, room, &refused)) {
        qCInfo(lcHotfolder) << "The metadata are copied into the whole result:" << refused;
        out.splice->discard();
        out.splice = nullptr;
        return CarrierEnd::NoCarrier;
    }
    // exiftool's process lives in this thread: the rows are converted and written in another
    // meanwhile, and wait for nothing but the disk, except at the end, for the carrier.
    Qv_Tarvik_CarrierHandOver handOver(*out.splice, kCarrierRows);
    out.carrier = &handOver;
    bool converted = false;
    auto convertAndPlace = [&] { converted = runBands() && handOver.placeIfThere(true); };
    std::thread rows;
    try {
        rows = std::thread(convertAndPlace);
    } catch (const std::system_error&) {
        // No thread to be had: the carrier first, then the rows, one after the other.
    }
    // exiftool writes the carrier into memory: it goes into the result once it is known to fit.
    const int made = ::memfd_create("carrier", MFD_CLOEXEC);
    QString why;
    const ProcessEnd end = made < 0 ? ProcessEnd::Failed : copyMetadata(out.exiftool, source, carrierPath, made, &why);
    if (end == ProcessEnd::Cancelled) {
        handOver.stop();
    } else {
        // One beyond what a carrier may hold comes empty: place() refuses it.
        QByteArray carrier =
            end == ProcessEnd::Succeeded ? readWholeFileBytes(made, TiffSpliceFile::cMaxCarrierBytes) : QByteArray();
        if (end != ProcessEnd::Succeeded) {
            // The same command would fail on the whole result: it is kept without them, behind
            // the carrier made here.
            _metadataReason = made < 0 ? tr("The metadata of the source were not copied: no memory for them.") : why;
            QFile file(carrierPath);
            if (file.open(QIODevice::ReadOnly))
                carrier = file.readAll();
        }
        handOver.give(carrier);
    }
    if (made >= 0)
        ::close(made);
    if (rows.joinable())
        rows.join();
    else
        convertAndPlace();
    out.carrier = nullptr;
    if (end == ProcessEnd::Cancelled) {
        fail(tr("Stopped while the metadata were copied."));
        return CarrierEnd::Failed;
    }
    if (!converted)
        return CarrierEnd::Failed;
    if (handOver.placed()) {
        out.spliced = true;
        return CarrierEnd::Spliced;
    }
    // What exiftool made is not what the rows can follow: they go into the result libtiff
    // writes, for exiftool to copy the metadata into the whole of it.
    qCInfo(lcHotfolder) << "The metadata are copied into the whole result:" << handOver.refused();
    if (!copyRowsOut(*out.splice, out.file, height, rowBytes, bandRows))
        return CarrierEnd::Failed;
    out.splice->discard();
    out.splice = nullptr;
    return CarrierEnd::Whole;
}
