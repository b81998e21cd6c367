#include "app/batch/Qv_Tarvik_HotfolderWorker.h"

#include "app/batch/Qv_Tarvik_ExiftoolSession.h"
#include "app/batch/Qv_Tarvik_HotfolderFolder.h"
#include "app/Qv_Tarvik_AccessHolder.h"
#include "app/Qv_Tarvik_ApplicationPaths.h"
#include "app/Qv_Tarvik_Settings.h"
#include "app/pipeline/Qv_Tarvik_BandRunner.h"
#include "app/pipeline/Qv_Tarvik_ConversionSteps.h"
#include "app/pipeline/Qv_Tarvik_FileProfile.h"
#include "app/pipeline/Qv_Tarvik_SpectralSettings.h"
#include "image/tiff/TiffResolution.h"
#include "image/tiff/TiffSaveFile.h"
#include "image/tiff/TiffSpliceFile.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"
#include "image/core/FileKinds.h"
#include "image/core/Image.h"
#include "image/core/LoadReasons.h"
#include "image/core/NonPixelData.h"
#include "image/core/ProcessWait.h"
#include "image/core/RawImage.h"
#include "image/core/UsableCores.h"
#include "image/envi/CBinaryFileTulvo.h"
#include "image/core/ImageReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <tiffio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using Space = Qv_ColorProfileIF::eColorSpace;
using IP = Qv_Tarvik_ImageParameter;

namespace {

constexpr int kLab = int(fourcc("Lab "));
constexpr int kRGB = int(fourcc("RGB "));
constexpr int kCMYK = int(fourcc("CMYK"));

Qv_ColorProfileIF* profileFromPath(const QString& path)
{
    return path.isEmpty() ? nullptr : Qv_ColorProfileIF::createProfile(path);
}

bool isMulti(int space)
{
    return Qv_ColorProfileIF::isMultiChannelSpace(Space(space));
}

int channelsOf(int space)
{
    return Qv_ColorProfileIF::colorChannelsFromSpace(Space(space));
}

namespace Files = Qv_Tarvik_HotfolderFiles;

// A name for the file behind a descriptor of this process, for readers and programs that take
// a path.
QString descriptorPath(int fd)
{
    return QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd);
}

// ".suffix" of the name when it is plain letters and digits, else nothing: the readers choose
// by it, and exiftool reads '%' in a name as a format.
QString plainSuffix(const QString& path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,16}$"));
    const QString suffix = QFileInfo(path).suffix();
    return plain.match(suffix).hasMatch() ? QLatin1Char('.') + suffix : QString();
}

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

// Closes a descriptor when it goes out of scope.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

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
    return FileKinds::of(sourcePath).rawGate ? turned : asStored;
}

// Tags exiftool puts into every Exif directory it creates, left out or not, that would call the
// result a JPEG (its components Y, Cb, Cr) or give it a colour space its profile does not say.
const QStringList& tagsExiftoolAddsRemoved()
{
    static const QStringList tags = {QStringLiteral("-ExifIFD:ComponentsConfiguration="),
                                     QStringLiteral("-ExifIFD:ColorSpace=")};
    return tags;
}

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

} // namespace

Q_LOGGING_CATEGORY(lcHotfolder, "tarvik.hotfolder")

Qv_Tarvik_HotfolderWorker::Qv_Tarvik_HotfolderWorker(const Qv_Tarvik_ImageParameter& p,
                                                     const QString& inputFolderPath,
                                                     const QString& processedFolderPath,
                                                     const QString& doneFolderPath, const QString& errorFolderPath)
    : _inputFolderPath(inputFolderPath),
      _processedFolderPath(processedFolderPath),
      _doneFolderPath(doneFolderPath),
      _errorFolderPath(errorFolderPath),
      _wantBitDepth(p.wantBitDepth()),
      _imageType(p.imageType()),
      _imageColorTemp(p.imageColorTemp()),
      _imageIlluminant(p.imageIlluminant()),
      _workRenderIntent(p.workRenderIntent()),
      _useOutputProfile(p.useOutputProfile()),
      _outputType(p.outputType()),
      _outputRenderIntent(p.outputRenderIntent()),
      _clock([] {
          return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
      })
{
    _labProfile = profileFromPath(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csLab, false));
    if (!_labProfile)
        _labProfile = Qv_ColorProfileIF::createLabProfile();
    _xyzProfile = Qv_ColorProfileIF::createXYZProfile();
    _rgbProfile = profileFromPath(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csRGB, false));
    _cmykProfile = profileFromPath(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csCMYK, false));
    if (_imageType == IP::imageTypeSpectral && !p.imageIlluminantName().isEmpty())
        _illuminantSpectrum.reset(Qv_Tarvik_SpectralPixel::loadIlluminantSpectrum(p.imageIlluminantName()));
    _imageProfile = profileFromPath(p.imageProfilePath());
    if (p.useWorkProfile())
        _workProfile = profileFromPath(p.workProfilePath());
    _outputProfile = profileFromPath(p.outputProfilePath());
}

Qv_Tarvik_HotfolderWorker::~Qv_Tarvik_HotfolderWorker()
{
    delete _labProfile;
    delete _xyzProfile;
    delete _rgbProfile;
    delete _cmykProfile;
    delete _imageProfile;
    delete _workProfile;
    delete _outputProfile;
}

void Qv_Tarvik_HotfolderWorker::requestCancel()
{
    _cancel.request();
}

bool Qv_Tarvik_HotfolderWorker::isCancelled() const
{
    return isCancelled(QThread::currentThread());
}

bool Qv_Tarvik_HotfolderWorker::isCancelled(const QThread* own) const
{
    // The program stops its worker threads this way before it destroys the settings and gate.
    return _cancel.isSet(own);
}

bool Qv_Tarvik_HotfolderWorker::pause(int ms) const
{
    for (int slept = 0; slept < ms; slept += 20) {
        if (isCancelled())
            return false;
        QThread::msleep(static_cast<unsigned long>(std::min(20, ms - slept)));
    }
    return !isCancelled();
}

void Qv_Tarvik_HotfolderWorker::process()
{
    QString why;
    if (!isCancelled() && !openFolders(&why)) {
        emit halted(why);
    } else {
        while (!isCancelled()) {
            if (!pause(cPollMs))
                break;
            if (!foldersInPlace(&why)) {
                emit halted(why);
                break;
            }
            reportUndecodableNames();
            retryWhenRoom();
            const QString name = imageNameToProcess();
            if (name.isEmpty())
                continue;
            processFile(name);
            if (!foldersInPlace(&why)) {
                emit halted(why);
                break;
            }
        }
    }
    // Its exiftool belongs to this thread.
    _exiftool.reset();
    emit finished();
}

bool Qv_Tarvik_HotfolderWorker::openFolders(QString* why)
{
    _input.reset(new Qv_Tarvik_HotfolderFolder);
    _processed.reset(new Qv_Tarvik_HotfolderFolder);
    _done.reset(new Qv_Tarvik_HotfolderFolder);
    if (!_errorFolderPath.isEmpty())
        _error.reset(new Qv_Tarvik_HotfolderFolder);
    return _input->open(_inputFolderPath, true, why) && _processed->open(_processedFolderPath, false, why)
           && _done->open(_doneFolderPath, false, why) && (!_error || _error->open(_errorFolderPath, false, why));
}

bool Qv_Tarvik_HotfolderWorker::foldersInPlace(QString* why) const
{
    for (const auto* folder : {_processed.get(), _done.get(), _error.get()}) {
        if (folder && !folder->isInPlace()) {
            *why = tr("The folder '%1' is missing or was replaced (by a link or another folder): the hot folder "
                      "stopped and touched nothing.")
                       .arg(folder->path());
            return false;
        }
    }
    return true;
}

void Qv_Tarvik_HotfolderWorker::processFile(const QString& name)
{
    // The file is read through the descriptor it was opened with, under a name in a private
    // folder: whatever is put under its name meanwhile is not what gets read.
    const QString sourcePath = _input->handlePath() + QLatin1Char('/') + name;
    Descriptor source;
    source.fd = Files::openRegular(sourcePath);
    // Checked again as it is taken: a file written to meanwhile waits for the next round.
    if (source.fd < 0 || !isUnchanged(sourcePath))
        return;
    _reason.clear();
    QTemporaryDir aliases;
    const QString alias = aliases.filePath(QStringLiteral("source") + plainSuffix(name));
    emit progress(0.0);
    emit processing(name);
    const QString outputPath = uniqueFilePath(tifFilePath(_processed->handlePath() + QLatin1Char('/') + name));
    // A hyperspectral header's data file lies beside it under a name of its own: read the same
    // way, when it is a regular file of the input folder.
    Descriptor data;
    const QString dataName = CBinaryFileTulvo::dataPathFor(name);
    if (dataName != name)
        data.fd = Files::openRegular(_input->handlePath() + QLatin1Char('/') + dataName);
    bool ok = false;
    if (!aliases.isValid() || !QFile::link(descriptorPath(source.fd), alias)
        || (data.fd >= 0 && !QFile::link(descriptorPath(data.fd), CBinaryFileTulvo::dataPathFor(alias))))
        fail(tr("No private temporary folder could be made."));
    else
        ok = processImage(alias, outputPath);
    const Qv_Tarvik_HotfolderFolder* target = nullptr;
    if (ok) {
        emit progress(0.0);
        emit succeeded(name, QFileInfo(outputPath).fileName());
        if (!_metadataReason.isEmpty())
            emit warning(name, _metadataReason);
        target = _done.get();
    } else if (isCancelled()) {
        emit progress(0.0);
    } else if (!isUnchanged(sourcePath)) {
        // It failed because it was still being written: it is taken again once it settles.
        emit progress(0.0);
    } else if (_noRoom) {
        // No fault of the file: it waits in the input folder, reported once, until room is made
        // in the processed folder (or it changes). The room is taken before the report: room
        // made in answer to it while this thread is still on its way here must count as more.
        _roomWhenFull = _processed->room();
        const bool reported = _waitingForRoom.contains(name);
        _waitingForRoom.insert(name);
        _stuck.insert(name, _settled);
        emit progress(0.0);
        if (!reported)
            emit error(name, _reason);
        return;
    } else if (_reason == fileEndsEarlyReason() && !heldLongEnough(name, _settled)) {
        // A copy that pauses looks settled but ends early: it is left in place until it has stayed
        // so for long enough, and taken again as soon as it changes.
        const auto it = _held.constFind(name);
        if (it == _held.constEnd() || !(it->state == _settled))
            _held.insert(name, Held{_settled, _clock()});
        emit progress(0.0);
        emit held(name, _reason);
    } else {
        // Held for long enough, a file that ends early is taken for a copy that stopped: what it
        // is, and what the operator does about it, rather than a reader's words on its bytes.
        if (_reason == fileEndsEarlyReason())
            _reason = tr("Its data stopped arriving for %1 s before the end of its image data: if it was "
                         "still being copied, put it into the folder again once it is whole.")
                          .arg(cIncompleteHoldMs / 1000);
        emit error(name, _reason);
        target = _error ? _error.get() : _done.get();
    }
    if (target == _done.get())
        _stuck.remove(name);
    _waitingForRoom.remove(name);
    if (target)
        _held.remove(name);
    // Moved only while its name still holds the file converted, and only into the folder opened
    // at the start, still in its place.
    if (!target || !Files::isSameFile(sourcePath, source.fd))
        return;
    // No fault of the file: the hot folder stops (process()) and says why.
    QString why;
    if (!foldersInPlace(&why))
        return;
    if (!Files::moveFile(sourcePath, source.fd, target->handlePath() + QLatin1Char('/') + name, &why)) {
        // Reported once; taken again only once it has changed.
        _stuck.insert(name, _settled);
        emit error(name, tr("The file could not be moved to '%1': %2").arg(target->path(), why));
    }
}

void Qv_Tarvik_HotfolderWorker::reportUndecodableNames()
{
    const QList<QByteArray> names = _input->undecodableNames();
    for (const QByteArray& name : names)
        if (!_undecodable.contains(name))
            emit error(QFile::decodeName(name),
                       tr("The name of this file is not valid UTF-8: it stays in the input folder. Give it a "
                          "name in UTF-8 to have it converted."));
    // Reported once while it lies there.
    _undecodable = QSet<QByteArray>(names.begin(), names.end());
}

void Qv_Tarvik_HotfolderWorker::retryWhenRoom()
{
    if (_waitingForRoom.isEmpty() || !_processed->room().isMoreThan(_roomWhenFull))
        return;
    for (const QString& name : qAsConst(_waitingForRoom))
        _stuck.remove(name);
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

QString Qv_Tarvik_HotfolderWorker::imageNameToProcess() const
{
    // A file is settled when neither its size nor its modification time changed across the
    // settle interval: a copy still under way changes one or the other. Only regular files of
    // the folder itself are taken: no links, devices or pipes.
    const QDir folder(_inputFolderPath);
    const QDir::Filters filters = QDir::Files | QDir::Readable | QDir::NoSymLinks;
    const QDir::SortFlags order = QDir::Time | QDir::Reversed;
    const QFileInfoList first = folder.entryInfoList(filters, order);
    if (first.isEmpty())
        return QString();
    // Read now: a file information is filled in only when first asked, which after the pause
    // would give the second state twice.
    QHash<QString, FileState> states;
    for (const QFileInfo& f : first)
        states.insert(f.fileName(), stateOf(f));
    if (!pause(cSettleMs))
        return QString();
    const QFileInfoList second = QDir(_inputFolderPath).entryInfoList(filters, order);
    for (const QFileInfo& f : second) {
        const auto it = states.constFind(f.fileName());
        const FileState now = stateOf(f);
        const auto stuck = _stuck.constFind(f.fileName());
        if (stuck != _stuck.constEnd() && stuck.value() == now)
            continue;
        // Held for the rest of its data: taken again once it changed or waited long enough.
        const auto held = _held.constFind(f.fileName());
        if (held != _held.constEnd() && held->state == now && !heldLongEnough(f.fileName(), now))
            continue;
        if (it != states.constEnd() && now.size > 0 && now == it.value()) {
            _settled = now;
            return f.fileName();
        }
    }
    return QString();
}

bool Qv_Tarvik_HotfolderWorker::heldLongEnough(const QString& name, const FileState& now) const
{
    const auto it = _held.constFind(name);
    return it != _held.constEnd() && it->state == now && _clock() - it->since >= cIncompleteHoldMs;
}

Qv_Tarvik_HotfolderWorker::FileState Qv_Tarvik_HotfolderWorker::stateOf(const QFileInfo& info)
{
    return FileState{info.size(), info.lastModified().toMSecsSinceEpoch()};
}

bool Qv_Tarvik_HotfolderWorker::isUnchanged(const QString& path) const
{
    QFileInfo info(path);
    info.setCaching(false);
    return info.exists() && !info.isSymLink() && stateOf(info) == _settled;
}

QString Qv_Tarvik_HotfolderWorker::tifFilePath(const QString& path)
{
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".tif");
}

QString Qv_Tarvik_HotfolderWorker::uniqueFilePath(const QString& path)
{
    for (int i = 0; i < Files::cNameCandidates; ++i) {
        const QString candidate = Files::candidate(path, i);
        if (!Files::isTaken(candidate))
            return candidate;
    }
    return path;
}

bool Qv_Tarvik_HotfolderWorker::fail(const QString& reason)
{
    if (_reason.isEmpty())
        _reason = reason;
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
    image->_hooks.progress = &Qv_Tarvik_HotfolderWorker::progressCallback;
    image->_hooks.cancel = &Qv_Tarvik_HotfolderWorker::cancelCallback;
    image->_hooks.user = const_cast<Qv_Tarvik_HotfolderWorker*>(this);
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
    image->_hooks.progress = nullptr;
    image->_hooks.cancel = nullptr;
    image->_hooks.user = nullptr;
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
    _noRoom = false;
    // Every candidate name is taken: nothing is written over an existing entry.
    if (outputPath.isEmpty() || Files::isTaken(outputPath))
        return fail(tr("No free name for the result in the processed folder."));
    // A file whose reader gives its rows (a TIFF whose rows need no conversion, strip by strip; a
    // JPEG, band by band) is read as it is converted, while the cores convert the bands before;
    // any other file is loaded whole first.
    std::unique_ptr<Image> image(new Image);
    ImageHeader header;
    std::unique_ptr<ImageRows> rows;
    // A camera image is balanced by the factors of all its pixels, as the image tab balances it.
    const bool camera = _imageType != IP::imageTypeDefault && _imageType != IP::imageTypeSpectral && _imageProfile &&
                        _imageProfile->isDCP();
    if (!camera) {
        if (const std::unique_ptr<ImageReader> reader = FileKinds::imageReader(sourcePath))
            rows = reader->rows(sourcePath, header);
    }
    if (!rows)
        image.reset(loadImage(sourcePath));
    if (!image)
        return false;
    if (!rows)
        header = image->header();
    const int channels = header.channels;
    // The file's own profile, embedded or declared (sRGB), as the image tab takes it.
    const Qv_Tarvik_FileProfile own = Qv_Tarvik_FileProfile::of(header, channels);
    if (own.origin() == Qv_Tarvik_FileProfile::Origin::Declared && !own.profile())
        return fail(own.failure());
    const Qv_ColorProfileIF* source = nullptr;
    if (own.profile())
        source = own.profile();
    else if (channels == 3)
        source = _rgbProfile;
    else if (channels == 4)
        source = _cmykProfile;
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
    // follow in the file, so that the rows reach the disk once (spliceCarrier()). Syncing a file
    // that exiftool reads and writes anew would only write it to the disk twice; without
    // exiftool, or when it fails, the commit syncs the file before it is named.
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
                         : saveImage(&image->_rawImage, source, iptc.constData(), unsigned(iptc.size()), out);
    if (!ok)
        return !failedAsLoaded() &&
               failWriting(out.spliced ? splice->error() : file.error(), tr("The file could not be converted."));
    if (out.spliced)
        return splice->commit() || failWriting(splice->error(), tr("The result could not be written."));
    if (!file.close())
        return failWriting(file.error(), tr("The result could not be written."));
    // exiftool failed on the carrier already: the result is kept as it is.
    if (!_metadataReason.isEmpty())
        return file.commit() || failWriting(file.error(), tr("The result could not be put in the processed folder."));
    return placeWithMetadata(exiftool, sourcePath, file, outputPath);
}

bool Qv_Tarvik_HotfolderWorker::metadataWithinBounds(const QString& sourcePath)
{
    Descriptor source;
    source.fd = ::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_CLOEXEC);
    if (source.fd < 0)
        return true;
    // exiftool reads every tag of the file, and needs many times its size to copy it.
    const NonPixelData::Count count = NonPixelData::of(source.fd, cMetadataBytes);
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
    auto asItIs = [&](const QString& reason) {
        _metadataReason = reason;
        return file.commit() || failWriting(file.error(), tr("The result could not be put in the processed folder."));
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
    if (end == ProcessEnd::Succeeded)
        return merged.commit() || fail(tr("The result could not be put in the processed folder."));
    merged.discard();
    return asItIs(why);
}

ProcessEnd Qv_Tarvik_HotfolderWorker::copyMetadata(const QString& program, const QString& sourcePath,
                                                   const QString& targetPath, int outputFd, QString* why)
{
    QStringList arguments = {QStringLiteral("-q"), QStringLiteral("-TagsFromFile"), sourcePath};
    arguments += tagsCopied();
    arguments += structureTagsLeftOut();
    arguments += orientationLeftOut(sourcePath);
    arguments += tagsExiftoolAddsRemoved();
    arguments += {QStringLiteral("-o"), QStringLiteral("-"), targetPath};
    // One exiftool serves the hot folder from file to file. A stop kills it at once.
    if (!_exiftool)
        _exiftool.reset(new Qv_Tarvik_ExiftoolSession(cExiftoolTimeoutMs, cExiftoolAddressSpace, cExiftoolCpuSeconds));
    QString errors;
    const ProcessEnd end = _exiftool->run(program, arguments, outputFd, [this] { return isCancelled(); }, &errors);
    if (end == ProcessEnd::Cancelled)
        return end;
    // exiftool reports some failures ("Error opening file") as a warning of a command that ends.
    if (end == ProcessEnd::Succeeded && !errors.contains(QLatin1String("Error")) && looksLikeTiff(outputFd))
        return end;
    QString reason = errors.section(QLatin1Char('\n'), 0, 0);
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

bool Qv_Tarvik_HotfolderWorker::spliceCarrier(Output& out, const Fields& fields, quint32 width, quint32 height,
                                              quint64 rowBytes)
{
    // Short of a stop, the rows are written whatever happens here: after the carrier, or by
    // libtiff, for exiftool to copy the metadata into the whole result when the carrier it made
    // is not one the rows can follow.
    QTemporaryDir aliases;
    const QString source = out.exiftool.isEmpty() ? QString() : exiftoolAlias(aliases, out.sourcePath);
    const QString carrier = aliases.filePath(QStringLiteral("carrier.tif"));
    if (source.isEmpty() || !writeCarrier(carrier, fields, rowBytes))
        return true;
    QString why;
    const ProcessEnd end = copyMetadata(out.exiftool, source, carrier, out.splice->descriptor(), &why);
    if (end == ProcessEnd::Cancelled)
        return fail(tr("Stopped while the metadata were copied."));
    if (end != ProcessEnd::Succeeded) {
        // The same command would fail on the whole result: it is kept without them.
        _metadataReason = why;
        _syncAsWritten = true;
        out.splice->discard();
        return true;
    }
    QString refused;
    if (out.splice->begin({width, height, quint32(cRowsPerStrip), rowBytes}, kCarrierRows, &refused)) {
        out.spliced = true;
        _syncAsWritten = true;
        return true;
    }
    qCInfo(lcHotfolder) << "The metadata are copied into the whole result:" << refused;
    out.splice->discard();
    return true;
}

bool Qv_Tarvik_HotfolderWorker::saveImage(const RawImage* pixels, const Qv_ColorProfileIF* sourceProfile,
                                          const char* iptc, unsigned iptcSize, const QString& outputPath)
{
    TiffSaveFile file(outputPath, Qv_SaveFile::Place::NewOnly);
    Output out{file, nullptr, QString(), QString(), false};
    return saveImage(pixels, sourceProfile, iptc, iptcSize, out) && file.commit();
}

bool Qv_Tarvik_HotfolderWorker::saveRows(ImageRows& rows, const ImageHeader& header,
                                         const Qv_ColorProfileIF* sourceProfile, const char* iptc, unsigned iptcSize,
                                         const QString& outputPath)
{
    TiffSaveFile file(outputPath, Qv_SaveFile::Place::NewOnly);
    Output out{file, nullptr, QString(), QString(), false};
    return saveRows(rowSource(rows, header), sourceProfile, iptc, iptcSize, out) && file.commit();
}

bool Qv_Tarvik_HotfolderWorker::saveImage(const RawImage* pixels, const Qv_ColorProfileIF* sourceProfile,
                                          const char* iptc, unsigned iptcSize, Output& out)
{
    if (!pixels || pixels->getSampleType() == 0)
        return false;
    Source source;
    source.pixels = pixels;
    source.rows = [pixels](int, int startY) { return std::make_pair(pixels, startY); };
    return writeTiff(source, sourceProfile, iptc, iptcSize, out);
}

Qv_Tarvik_HotfolderWorker::RowSource Qv_Tarvik_HotfolderWorker::rowSource(ImageRows& rows, const ImageHeader& header)
{
    RowSource source{rows.width(), rows.height(), rows.channels(), rows.bitsPerSample(), {}, {}};
    source.read = [this, &rows](quint32 count, unsigned char* into) {
        if (rows.read(count, into))
            return true;
        // A cut file keeps the loader's words, so that it is held back as a copy still under way.
        const QString why = rows.failure();
        if (!why.isEmpty())
            fail(why);
        return false;
    };
    source.placementInto = [&header](RawImage& image) {
        image.setResolution(header.xResolution, header.yResolution, header.resolutionUnit);
        image.setOrientation(header.orientation);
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
    rows.placementInto(shape);
    const quint64 rowBytes = quint64(rows.width) * quint64(rows.channels) * quint64(rows.bits / 8);
    const int bufferRows = bandRowsFor(rowBytes, cRowsPerStrip);
    if (bufferRows == 0)
        return fail(tr("The image is too wide to convert (%1 pixels).").arg(rows.width));
    Source source;
    source.pixels = &shape;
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
            buffer.allocate(rows.width, quint32(bandRows), quint16(rows.channels), quint16(rows.bits),
                            nullptr, nullptr, 0.0f, 0.0f);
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
    const Fields fields = [&](TIFF* to, quint32 rows) {
        TIFFSetField(to, TIFFTAG_IMAGEWIDTH, quint32(width));
        TIFFSetField(to, TIFFTAG_IMAGELENGTH, rows);
        TIFFSetField(to, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(to, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(to, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(to, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(to, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(to, TIFFTAG_ROWSPERSTRIP, quint32(cRowsPerStrip));
        TiffResolution::write(to, *pixels);
        // The rows are converted as stored: the source's orientation still says how to show
        // them, with exiftool or without.
        if (pixels->_orientation != 0)
            TIFFSetField(to, TIFFTAG_ORIENTATION, pixels->_orientation);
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
    how.light = Qv_Tarvik_SpectralPixel::lightFor(_imageIlluminant, _illuminantSpectrum.get());
    const Qv_ColorProfileIF* effective =
        _imageType == IP::imageTypeDefault ? sourceProfile
                                           : _imageType == IP::imageTypeSpectral ? _xyzProfile : _imageProfile;
    how.space = how.spectral ? int(Qv_ColorProfileIF::csXYZ)
                             : Steps::matchSpace(channels == 3   ? kRGB
                                                 : channels == 4 ? kCMYK
                                                                 : int(Qv_ColorProfileIF::colorSpaceFromChannels(channels)),
                                                 effective);

    // The strips are converted on every core, through one shared transform (or each thread with
    // matches of its own) built once for the whole image, and written in order.
    Qv_Tarvik_BandRunner::Edges bands = Qv_Tarvik_BandRunner::fixedBands(height, cRowsPerStrip);
    const int threads = threadsFor(height);
    Steps::ChainSetup setup;
    if (!chainSetup(sourceProfile, setup))
        return fail(chainFailure(sourceProfile, channels));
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
    if (target.splice && !spliceCarrier(target, fields, quint32(width), quint32(height), rowBytes))
        return false;
    auto convert = [&](int worker, int startY, int rows, unsigned char* out) {
        const std::pair<const RawImage*, int> at = from.rows(worker, startY);
        return matcher.convert(worker, *at.first, at.second, rows, out);
    };
    quint64 unsent = 0;
    auto write = [&](int startY, int rows, const unsigned char* data) {
        const tmsize_t bytes = tmsize_t(quint64(rows) * rowBytes);
        // Uncompressed strips in this machine's byte order: written as they stand, with no copy
        // through libtiff's buffer.
        if (target.spliced) {
            if (!target.splice->writeRows(quint32(startY), quint32(rows), data))
                return false;
        } else if (TIFFWriteRawStrip(tif, uint32_t(startY / cRowsPerStrip), const_cast<unsigned char*>(data), bytes)
                   != bytes) {
            return false;
        }
        // The result is synced to the disk before it gets its name: what is written goes on to
        // the disk while the rest is converted, so that the final sync has little left to wait for.
        unsent += quint64(bytes);
        if (_syncAsWritten && unsent >= cWritebackBytes) {
            if (target.spliced)
                target.splice->syncWhileWriting();
            else
                target.file.syncWhileWriting();
            unsent = 0;
        }
        emit progress(0.2 + 0.8 * (startY + rows) / height);
        return true;
    };
    QThread* own = QThread::currentThread();
    auto stopped = [&] { return isCancelled(own); };
    return Qv_Tarvik_BandRunner::run(bands, threads, size_t(rowBytes) * size_t(std::min(height, bandRows)), from.read,
                                     convert, write, stopped);
}

QString Qv_Tarvik_HotfolderWorker::chainFailure(const Qv_ColorProfileIF* sourceProfile, int channels) const
{
    if (_useOutputProfile && (_outputType == IP::outputTypeCMYKandSpots || _outputType == IP::outputTypeSpotsOnly))
        return tr("Hot folders do not convert to spot-colour outputs.");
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
    if (_imageType != IP::imageTypeDefault && _imageType != IP::imageTypeSpectral && !_imageProfile)
        return tr("The image profile of the hot folder is missing or not readable.");
    if (_useOutputProfile && !_outputProfile)
        return tr("The output profile of the hot folder is missing or not readable.");
    if (!_useOutputProfile && !_workProfile && !_labProfile)
        return tr("The Lab profile is missing or not readable.");
    return tr("A profile of the conversion is missing or not readable.");
}

bool Qv_Tarvik_HotfolderWorker::chainSetup(const Qv_ColorProfileIF* sourceProfile,
                                           Qv_Tarvik_ConversionSteps::ChainSetup& setup) const
{
    const Qv_ColorProfileIF* from = _imageType == IP::imageTypeDefault    ? sourceProfile
                                    : _imageType == IP::imageTypeSpectral ? _xyzProfile
                                                                          : _imageProfile;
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
