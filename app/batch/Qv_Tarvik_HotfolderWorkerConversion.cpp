#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "colour/framework/io/OpenedFileNames.h"

#include "app/batch/Qv_Tarvik_CarrierHandOver.h"
#include "app/batch/Qv_Tarvik_HotfolderFolder.h"
#include "app/core/Qv_Tarvik_AccessHolder.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/pipeline/Qv_Tarvik_BandRunner.h"
#include "app/pipeline/Qv_Tarvik_ConversionSteps.h"
#include "app/pipeline/Qv_Tarvik_FileReading.h"
#include "app/pipeline/Qv_Tarvik_SetUpProfile.h"
#include "app/pipeline/Qv_Tarvik_SpaceNumbers.h"
#include "app/pipeline/Qv_Tarvik_SpectralSettings.h"
#include "colour/maths/files/OpenedFile.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "image/core/FileKinds.h"
#include "image/core/Image.h"
#include "image/core/ImageReader.h"
#include "image/core/LoadReasons.h"
#include "image/core/RawImage.h"
#include "colour/maths/toolkit/UsableCores.h"
#include "image/tiff/TiffPlacement.h"
#include "image/writing/TiffSaveFile.h"
#include "image/writing/TiffSpliceFile.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

using Space = Qv_ColorProfileIF::eColorSpace;
using IP = Qv_Tarvik_ImageParameter;

namespace {

using namespace Qv_Tarvik_SpaceNumbers;

namespace Files = Qv_Tarvik_HotfolderFiles;

} // namespace

bool Qv_Tarvik_HotfolderWorker::fail(const QString& reason)
{
    if (_reason.isEmpty())
        _reason = reason;
    return false;
}

bool Qv_Tarvik_HotfolderWorker::failWriting(int error, const QString& reason)
{
    if (error != ENOSPC && error != EDQUOT)
        return fail(reason);
    _noRoom = true;
    _reason = tr("There is no room for the result in the processed folder '%1' (its disk is full, or the "
                 "quota there used up): the file stays in the input folder until there is.")
                  .arg(_processedFolderPath);
    return false;
}

bool Qv_Tarvik_HotfolderWorker::cancelCallback(void* user)
{
    return static_cast<const Qv_Tarvik_HotfolderWorker*>(user)->isCancelled();
}

void Qv_Tarvik_HotfolderWorker::progressCallback(void* user, double fraction)
{
    emit static_cast<Qv_Tarvik_HotfolderWorker*>(user)->progress(fraction * 0.2);
}

Image* Qv_Tarvik_HotfolderWorker::loadImage(const QString& path) const
{
    auto image = std::make_unique<Image>();
    LoadHooks& hooks = image->loadHooks();
    hooks.progress = &Qv_Tarvik_HotfolderWorker::progressCallback;
    hooks.cancel = &Qv_Tarvik_HotfolderWorker::cancelCallback;
    hooks.user = const_cast<Qv_Tarvik_HotfolderWorker*>(this);
    int result = 0;
    if (!FileKinds::of(path).rawGate) {
        result = image->loadImage(path);
    } else {
        // Raw decoding passes the program's one gate, shared with the image loaders.
        Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
        Qv_Tarvik_AccessHolder gate(settings ? settings->dcrawAccessLimiter() : nullptr,
                                    [this] { return isCancelled(); });
        if (gate.isHeld())
            result = image->loadImage(path);
    }
    image->loadHooks() = LoadHooks();
    if (result == Image::cLoadOk)
        return image.release();
    if (_reason.isEmpty())
        _reason = !image->lastError().isEmpty() ? image->lastError() : tr("The file could not be read as an image.");
    return nullptr;
}

bool Qv_Tarvik_HotfolderWorker::processImage(const QString& sourcePath, const QString& outputPath)
{
    _reason.clear();
    _metadataReason.clear();
    _cameraNote.clear();
    _noRoom = false;
    if (!takeSetUp())
        return false;
    // Every candidate name is taken: nothing is written over an existing entry.
    if (outputPath.isEmpty() || Files::isTaken(outputPath))
        return fail(tr("No free name for the result in the processed folder."));
    if (!takesKindOf(sourcePath))
        return false;
    // A file whose reader gives its rows (a TIFF whose rows need no conversion, strip by strip; a
    // JPEG, band by band) is read as it is converted, while the cores convert the bands before;
    // any other file is loaded whole first.
    std::unique_ptr<Image> image(new Image);
    ImageHeader header;
    std::unique_ptr<ImageRows> rows;
    // A camera image is balanced by the factors of all its pixels, as the image tab balances it.
    const bool camera = takesCameraRaws(_imageType) || (_imageType != IP::imageTypeDefault &&
                                                         _imageType != IP::imageTypeSpectral && _imageProfile &&
                                                         _imageProfile->isDCP());
    if (!camera) {
        // One open for the sniff and the rows, which keep a description of their own of it.
        OpenedFile opened = openForReading(sourcePath);
        if (const std::unique_ptr<ImageReader> reader = FileKinds::imageReader(opened, sourcePath))
            rows = reader->rows(opened, sourcePath, header);
    }
    if (!rows)
        image.reset(loadImage(sourcePath));
    if (!image)
        return false;
    if (!rows)
        header = image->header();
    // What the pixels are and which profile reads them, as the image tab reads the same file.
    Qv_Tarvik_FileReading reading =
        Qv_Tarvik_FileReading::of(header, FileKinds::of(sourcePath).isCameraRaw(), _imageType == IP::imageTypeMultiCh);
    const Qv_ColorProfileIF* source = nullptr;
    if (!readingProfile(reading, &source))
        return false;
    noteCamera(header, source);
    // The space the rows are matched in, for this file alone.
    _pixelSpace = reading.colorSpace();
    const auto anySpace = qScopeGuard([this] { _pixelSpace = Qv_ColorProfileIF::csNone; });
    // A JPEG decoded as it is converted fails as its load would have: a file that is cut (a copy
    // still under way) or damaged says so first, whatever stopped the conversion before.
    auto failedAsLoaded = [&] {
        if (!rows || isCancelled() || rows->readToEnd())
            return false;
        _reason = rows->failure();
        _noRoom = false;
        return true;
    };
    TiffSaveFile file(outputPath, Qv_SaveFile::Place::NewOnly);
    if (!file.tiff())
        return !failedAsLoaded() &&
               failWriting(file.error(), tr("The result could not be created in the processed folder."));
    // With exiftool on PATH its metadata go into a small carrier, which the result's rows then
    // follow in the file, so that the rows reach the disk once (convertBesideCarrier()).
    // Syncing a file that exiftool reads and writes anew would only write it to the disk twice;
    // without exiftool the commit syncs the file before it is named.
    // exiftool is found on PATH, once per file, and started without a shell.
    QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (!exiftool.isEmpty() && !metadataWithinBounds(sourcePath))
        exiftool.clear();
    _syncAsWritten = exiftool.isEmpty();
    const auto syncAgain = qScopeGuard([this] { _syncAsWritten = true; });
    std::unique_ptr<TiffSpliceFile> splice;
    if (!exiftool.isEmpty() && _spliceMetadata)
        splice.reset(new TiffSpliceFile(outputPath));
    Output out{file, splice && splice->descriptor() >= 0 ? splice.get() : nullptr, sourcePath, exiftool, false};
    const QByteArray& iptc = header.iptc;
    const bool ok = rows ? saveRows(rowSource(*rows, header), source, iptc.constData(), unsigned(iptc.size()), out)
                         : saveImage(&image->pixels(), header.placement, source, iptc.constData(),
                                     unsigned(iptc.size()), out);
    // The file that follows the carrier says which rows or which step failed: the log keeps it.
    // (A result that is not spliced after all has its rows in file.)
    const QString spliceWhy = out.splice ? splice->why() : QString();
    if (!ok)
        return !failedAsLoaded() &&
               failWriting(out.splice ? splice->error() : file.error(),
                           spliceWhy.isEmpty() ? tr("The file could not be converted.")
                                               : tr("The file could not be converted: %1.").arg(spliceWhy));
    // A source written to while it was read gives no result under any name: what was read may
    // be of two versions. It is compared here, and once more after the result's final sync,
    // right before the result takes its name: the sync takes long on a slow or distant disk.
    // Only that last comparison reads what the file holds where no watch answers.
    if (!takenShowsNoChange())
        return failChanged();
    bool changed = false;
    const std::function<bool()> stillTaken = unchangedAtPlacing(&changed);
    if (out.spliced) {
        if (splice->commit(stillTaken))
            return true;
        if (changed)
            return failChanged();
        const QString why = splice->why();
        return failWriting(splice->error(), why.isEmpty() ? tr("The result could not be written.")
                                                          : tr("The result could not be written: %1.").arg(why));
    }
    if (!file.close()) {
        const QString why = file.errorString();
        return failWriting(file.error(), why.isEmpty() ? tr("The result could not be written.")
                                                       : tr("The result could not be written: %1.").arg(why));
    }
    // exiftool failed on the carrier already: the result is kept as it is.
    if (!_metadataReason.isEmpty())
        return (takenShowsNoChange() || failChanged()) &&
               (file.commit(stillTaken) ||
                (changed ? failChanged()
                         : failWriting(file.error(), tr("The result could not be put in the processed folder."))));
    return placeWithMetadata(exiftool, sourcePath, file, outputPath);
}

bool Qv_Tarvik_HotfolderWorker::saveImage(const RawImage* pixels, const Placement& placement,
                                          const Qv_ColorProfileIF* sourceProfile, const char* iptc,
                                          unsigned iptcSize, const QString& outputPath)
{
    TiffSaveFile file(outputPath, Qv_SaveFile::Place::NewOnly);
    Output out{file, nullptr, QString(), QString(), false};
    const Qv_ColorProfileIF* reader = pixels ? readerByChannels(sourceProfile, pixels->getChannels()) : nullptr;
    return saveImage(pixels, placement, reader, iptc, iptcSize, out) && file.commit();
}

bool Qv_Tarvik_HotfolderWorker::saveRows(ImageRows& rows, const ImageHeader& header,
                                         const Qv_ColorProfileIF* sourceProfile, const char* iptc, unsigned iptcSize,
                                         const QString& outputPath)
{
    TiffSaveFile file(outputPath, Qv_SaveFile::Place::NewOnly);
    Output out{file, nullptr, QString(), QString(), false};
    return saveRows(rowSource(rows, header), readerByChannels(sourceProfile, rows.channels()), iptc, iptcSize, out) &&
           file.commit();
}

bool Qv_Tarvik_HotfolderWorker::saveImage(const RawImage* pixels, const Placement& placement,
                                          const Qv_ColorProfileIF* sourceProfile, const char* iptc,
                                          unsigned iptcSize, Output& out)
{
    if (!pixels || pixels->getSampleType() == 0)
        return false;
    Source source;
    source.pixels = pixels;
    source.placement = placement;
    source.rows = [pixels](int, int startY) { return std::make_pair(pixels, startY); };
    return writeTiff(source, sourceProfile, iptc, iptcSize, out);
}

std::function<bool()> Qv_Tarvik_HotfolderWorker::unchangedAtPlacing(bool* changed)
{
    *changed = false;
    return [this, changed] {
        if (_beforePlacing)
            _beforePlacing();
        *changed = !takenUnchanged();
        return !*changed;
    };
}

Qv_Tarvik_HotfolderWorker::RowSource Qv_Tarvik_HotfolderWorker::rowSource(ImageRows& rows, const ImageHeader& header)
{
    RowSource source{rows.width(), rows.height(), rows.channels(), rows.bitsPerSample(), {}, header.placement};
    source.read = [this, &rows](quint32 count, unsigned char* into) {
        if (rows.read(count, into))
            return true;
        // A cut file keeps the loader's words, so that it is held back as a copy still under way.
        const QString why = rows.failure();
        if (!why.isEmpty())
            fail(why);
        return false;
    };
    return source;
}

bool Qv_Tarvik_HotfolderWorker::saveRows(const RowSource& rows, const Qv_ColorProfileIF* sourceProfile,
                                         const char* iptc, unsigned iptcSize, Output& out)
{
    // The shape of the image, without pixels; each converting thread reads its band into a
    // band-high image of its own, as large as the memory bound lets it be.
    RawImage shape;
    shape._sampleType = RawImage::sampleTypeForBits(rows.bits);
    shape._width = rows.width;
    shape._height = rows.height;
    shape._channels = quint16(rows.channels);
    const quint64 rowBytes = quint64(rows.width) * quint64(rows.channels) * quint64(rows.bits / 8);
    const int bufferRows = bandRowsFor(rowBytes, cRowsPerStrip);
    if (bufferRows == 0)
        return fail(tr("The image is too wide to convert (%1 pixels).").arg(rows.width));
    Source source;
    source.pixels = &shape;
    source.placement = rows.placement;
    source.bufferRows = bufferRows;
    // Only as many rows as a band has; the images are kept for the next file, and fresh memory
    // is had only when a file needs other or more rows than the one before.
    source.reserve = [&](int threads, int bandRows) {
        if (_rowBuffers.size() < size_t(threads))
            _rowBuffers.resize(size_t(threads));
        for (int t = 0; t < threads; ++t) {
            RawImage& buffer = _rowBuffers[size_t(t)];
            if (buffer.getSampleType() == shape._sampleType && buffer.getWidth() == shape._width &&
                buffer.getChannels() == shape._channels && buffer.getHeight() >= quint32(bandRows))
                continue;
            buffer.allocate(rows.width, quint32(bandRows), quint16(rows.channels), quint16(rows.bits));
            if (buffer.getSampleType() == 0)
                return fail(tr("Not enough memory to convert the image."));
        }
        return true;
    };
    source.read = [&](int worker, int, int count) {
        return rows.read(quint32(count), _rowBuffers[size_t(worker)].getRow8(0));
    };
    source.rows = [&](int worker, int) {
        return std::make_pair<const RawImage*, int>(&_rowBuffers[size_t(worker)], 0);
    };
    return writeTiff(source, sourceProfile, iptc, iptcSize, out);
}

int Qv_Tarvik_HotfolderWorker::threadsFor(int height)
{
    return std::max(1, std::min(usableCores(), (height + cRowsPerStrip - 1) / cRowsPerStrip));
}

int Qv_Tarvik_HotfolderWorker::bandRowsFor(quint64 rowBytes, int most)
{
    static_assert(cRowsPerStrip == 100, "the divisors below are those of a strip");
    for (const int rows : {100, 50, 25, 20, 10, 5, 4, 2, 1})
        if (rows <= most && rowBytes * quint64(rows) <= cBandBytes)
            return rows;
    return 0;
}

bool Qv_Tarvik_HotfolderWorker::writeTiff(const Source& from, const Qv_ColorProfileIF* sourceProfile,
                                          const char* iptc, unsigned iptcSize, Output& target)
{
    const RawImage* pixels = from.pixels;
    const int width = int(pixels->getWidth());
    const int height = int(pixels->getHeight());
    const int channels = pixels->getChannels();
    const int sourceBits = pixels->getBitsPerSample() > 8 ? 16 : 8;

    // Header.
    const int outputSpace = _outputProfile ? int(_outputProfile->dataColorSpace()) : kRGB;
    const int ruleB = isMulti(outputSpace) ? 8 : (_wantBitDepth != 0 ? _wantBitDepth : sourceBits);
    int photometric = PHOTOMETRIC_CIELAB, samples = 3, bits = 16;
    const Qv_ColorProfileIF* embedded = nullptr;
    bool labCase = false;
    if (!_useOutputProfile) {
        if (!_workProfile || int(_workProfile->dataColorSpace()) == kLab) {
            labCase = true;
        } else {
            photometric = PHOTOMETRIC_RGB;
            bits = ruleB;
            embedded = _workProfile;
        }
    } else if (_outputType == IP::outputTypeRGBPrinter || _outputType == IP::outputTypeMonitor) {
        photometric = PHOTOMETRIC_RGB;
        bits = ruleB;
        embedded = _outputProfile;
    } else {
        photometric = PHOTOMETRIC_SEPARATED;
        samples = _outputProfile ? channelsOf(outputSpace) : 4;
        bits = ruleB;
        embedded = _outputProfile;
    }
    // An output profile of another colour space than RGB, CMYK or the multichannel ones (grey,
    // 2CLR, 3CLR, CMY, Lab) is none the conversion steps write into a file.
    if (_useOutputProfile && _outputProfile && outputSpace != kRGB && outputSpace != kCMYK && !isMulti(outputSpace))
        return fail(tr("Hot folders cannot write into the output profile '%1' (colour space %2): they write RGB, "
                       "CMYK and multichannel outputs of 4 to 15 colours. Choose another output profile.")
                        .arg(_outputProfile->description(),
                             QString::fromStdString(fourccText(quint32(outputSpace))).trimmed()));
    if (samples < 1)
        return false;
    int destinationSpace = labCase ? kLab : samples == 3 ? kRGB : kCMYK;
    if (!labCase && samples != 3)
        destinationSpace = _useOutputProfile && _outputProfile ? outputSpace : kCMYK;

    TIFF* tif = target.file.tiff();
    if (!tif)
        return false;
    const QByteArray icc = embedded ? embedded->buffer() : QByteArray();
    // Exif knows sRGB alone by name: a result in the program's own sRGB says so.
    const std::unique_ptr<Qv_ColorProfileIF> srgb(
        photometric == PHOTOMETRIC_RGB ? Qv_ColorProfileIF::createSRGBProfile() : nullptr);
    _resultExifColorSpace = srgb && !icc.isEmpty() && icc == srgb->buffer() ? 1 : 0xFFFF;
    const Fields fields = [&](TIFF* to, quint32 rows) {
        TIFFSetField(to, TIFFTAG_IMAGEWIDTH, quint32(width));
        TIFFSetField(to, TIFFTAG_IMAGELENGTH, rows);
        TIFFSetField(to, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(to, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(to, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(to, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(to, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(to, TIFFTAG_ROWSPERSTRIP, quint32(cRowsPerStrip));
        // The rows are converted as stored: the source's orientation still says how to show
        // them, with exiftool or without.
        TiffPlacement::write(to, from.placement);
        if (!icc.isEmpty())
            TIFFSetField(to, TIFFTAG_ICCPROFILE, quint32(icc.size()), icc.constData());
        if (iptc && iptcSize / 4 > 0)
            TIFFSetField(to, TIFFTAG_RICHTIFFIPTC, quint32(iptcSize / 4), iptc);
    };
    fields(tif, quint32(height));

    const tmsize_t stripSize = TIFFStripSize(tif);
    const quint64 rowBytes = quint64(width) * quint64(samples) * quint64(bits / 8);
    if (stripSize <= 0 || quint64(stripSize) < rowBytes * quint64(std::min(height, int(cRowsPerStrip))))
        return false;
    if (height < 1)
        return true;

    namespace Steps = Qv_Tarvik_ConversionSteps;
    Steps::SourceRows how;
    how.spectral = _imageType == IP::imageTypeSpectral;
    // Never weighed under another light than the one chosen.
    if (how.spectral && !_light.failure().isEmpty())
        return fail(_light.failure());
    how.light = Qv_Tarvik_SpectralPixel::lightFor(_imageObserver, _imageIlluminant, _light.spectrum());
    how.space = how.spectral ? int(Qv_ColorProfileIF::csXYZ)
                             : Steps::matchSpace(_pixelSpace != Qv_ColorProfileIF::csNone ? int(_pixelSpace)
                                                 : channels == 3                       ? kRGB
                                                 : channels == 4                       ? kCMYK
                                                 : int(Qv_ColorProfileIF::colorSpaceFromChannels(channels)),
                                                 sourceProfile);

    // The strips are converted on every core, through one shared transform (or each thread with
    // matches of its own) built once for the whole image, and written in order.
    Qv_Tarvik_BandRunner::Edges bands = Qv_Tarvik_BandRunner::fixedBands(height, cRowsPerStrip);
    const int threads = threadsFor(height);
    Steps::ChainSetup setup;
    if (!chainSetup(sourceProfile, setup))
        return fail(chainFailure(sourceProfile, channels));
    // A working space that did not open when the file was taken is skipped by no chain: the
    // file would hold another conversion than its set-up's. (An output profile that did not open
    // leaves no chain, and chainFailure() said why.)
    const QString unusable = Qv_Tarvik_SetUpProfile::unusableProfile(_setUp, _workProfile, _outputProfile);
    if (!unusable.isEmpty())
        return fail(unusable);
    // Camera images are never read in strips (processImage): their pixels are all here.
    if (setup.from->isDCP() && !from.read)
        setup.whiteBalance = Steps::whiteBalance(*pixels, channels == 3 ? kRGB : 0);
    // The whole image chooses the exact or the precalculated transform, as in the export, so
    // that one file and one set-up give the same result both ways, whatever its strips.
    setup.imagePixels = static_cast<long long>(width) * height;
    Steps::BandMatcher matcher(setup, threads);
    if (!matcher.prepare(*pixels, how, destinationSpace, bits, samples))
        return false;
    // Through one shared transform the band size changes nothing in the result, so the strips
    // are converted in bands small enough that each band is still in the core's cache when it
    // is written; a strip's bands are appended to it in turn. Matches of each thread's own,
    // which set up their rows anew for every call, keep whole strips.
    static_assert(cRowsPerStrip % cSharedBandRows == 0, "a band lies in one strip");
    // Bands of very wide images are cut further, so that what a thread holds stays bounded.
    const int most = matcher.isShared() ? cSharedBandRows : cRowsPerStrip;
    const int bandRows = bandRowsFor(rowBytes, from.bufferRows > 0 ? std::min(most, from.bufferRows) : most);
    if (bandRows == 0)
        return fail(tr("The image is too wide to convert (%1 pixels).").arg(width));
    if (bandRows != cRowsPerStrip)
        bands = Qv_Tarvik_BandRunner::fixedBands(height, bandRows);
    if (from.reserve && !from.reserve(threads, std::min(height, bandRows)))
        return false;
    auto convert = [&](int worker, int startY, int rows, unsigned char* out) {
        const std::pair<const RawImage*, int> at = from.rows(worker, startY);
        return matcher.convert(worker, *at.first, at.second, rows, out);
    };
    auto write = [&](int startY, int rows, const unsigned char* data) {
        const tmsize_t bytes = tmsize_t(quint64(rows) * rowBytes);
        // Uncompressed strips in this machine's byte order: written as they stand, with no copy
        // through libtiff's buffer. The result is synced to the disk before it gets its name:
        // what is written goes on to the disk while the rest is converted, so that the final
        // sync has little left to wait for.
        if (target.carrier) {
            if (!target.carrier->placeIfThere(false) ||
                !target.splice->writeRows(quint32(startY), quint32(rows), data))
                return false;
            target.splice->wrote(quint64(bytes));
        } else {
            if (TIFFWriteRawStrip(tif, uint32_t(startY / cRowsPerStrip), const_cast<unsigned char*>(data), bytes) !=
                bytes)
                return false;
            if (_syncAsWritten)
                target.file.wrote(quint64(bytes));
        }
        emit progress(0.2 + 0.8 * (startY + rows) / height);
        return true;
    };
    QThread* own = QThread::currentThread();
    auto stopped = [&] { return isCancelled(own); };
    auto runBands = [&] {
        return Qv_Tarvik_BandRunner::run(bands, threads, size_t(rowBytes) * size_t(std::min(height, bandRows)),
                                         from.read, convert, write, stopped);
    };
    if (!target.splice)
        return runBands();
    switch (convertBesideCarrier(target, fields, quint32(width), quint32(height), rowBytes, bandRows, runBands)) {
    case CarrierEnd::Spliced:
    case CarrierEnd::Whole:
        return true;
    case CarrierEnd::NoCarrier:
        return runBands();
    case CarrierEnd::Failed:
        break;
    }
    return false;
}

QString Qv_Tarvik_HotfolderWorker::chainFailure(const Qv_ColorProfileIF* sourceProfile, int channels) const
{
    if (_useOutputProfile && (_outputType == IP::outputTypeCMYKandSpots || _outputType == IP::outputTypeSpotsOnly))
        return tr("Hot folders do not convert to spot-colour outputs.");
    // A default the Preferences name whose file went, or no longer opens, since the hot folder
    // started.
    const QString assumed = channels == 3 ? _rgbPath : channels == 4 ? _cmykPath : QString();
    if (_imageType == IP::imageTypeDefault && !sourceProfile && !assumed.isEmpty())
        return tr("The file has no colour profile of its own, and the Preferences' default profile for it: %1.")
            .arg(Qv_Tarvik_SetUpProfile::unusableProfileFile(assumed));
    if (_imageType == IP::imageTypeDefault && !sourceProfile)
        // The Preferences have defaults for RGB and CMYK only: the way out lies with the file or
        // with the hot folder's own image profile.
        return channels == 1
                   ? tr("The file has no colour profile of its own, and there is no default profile for "
                        "grey images. Embed a grey profile in the file, or choose a grey image profile in a "
                        "collection window, delete this hot folder and add its folder again from that window.")
                   : tr("The file has no colour profile of its own, and there is no default profile for images "
                        "of %n channel(s). Embed a profile in the file, or choose an image profile for them in a "
                        "collection window, delete this hot folder and add its folder again from that window.",
                        nullptr, channels);
    // A profile file that is there but cannot be used says why.
    const auto why = [](const QString& path) {
        return path.isEmpty() || !QFileInfo::exists(path) ? QString() : Qv_ColorProfileIF::openFailure(path);
    };
    if (_imageType != IP::imageTypeDefault && _imageType != IP::imageTypeSpectral && !_imageProfile) {
        const QString reason = why(_setUp.imageProfilePath());
        return reason.isEmpty() ? tr("The image profile of the hot folder is missing or not readable.")
                                : tr("The image profile of the hot folder cannot be used: %1.").arg(reason);
    }
    if (_useOutputProfile && !_outputProfile) {
        const QString reason = why(_setUp.outputProfilePath());
        return reason.isEmpty() ? tr("The output profile of the hot folder is missing or not readable.")
                                : tr("The output profile of the hot folder cannot be used: %1.").arg(reason);
    }
    if (!_useOutputProfile && !_workProfile && !_labProfile)
        return tr("The Lab profile is missing or not readable.");
    return tr("A profile of the conversion is missing or not readable.");
}

bool Qv_Tarvik_HotfolderWorker::chainSetup(const Qv_ColorProfileIF* sourceProfile,
                                           Qv_Tarvik_ConversionSteps::ChainSetup& setup) const
{
    const Qv_ColorProfileIF* from = sourceProfile;
    const Qv_ColorProfileIF* to = nullptr;
    int intent = 1;
    if (_useOutputProfile) {
        if (_outputType == IP::outputTypeCMYKandSpots || _outputType == IP::outputTypeSpotsOnly)
            return false;
        to = _outputProfile;
        intent = _outputRenderIntent;
    } else if (_workProfile) {
        to = _workProfile;
        intent = _workRenderIntent;
    } else {
        to = _labProfile;
        intent = 1;
    }
    if (!from || !to)
        return false;
    // Straight into the work profile, or through it into the output profile.
    const Qv_ColorProfileIF* through = to == _workProfile ? nullptr : _workProfile;
    // The caller gives the size of what is converted at once.
    setup = {from, through, _workRenderIntent, to, intent, _imageColorTemp, true, 0, {}};
    return true;
}
