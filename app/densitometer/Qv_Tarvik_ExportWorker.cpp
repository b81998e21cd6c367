#include "app/densitometer/Qv_Tarvik_ExportWorker.h"

#include "app/pipeline/Qv_Tarvik_FileReading.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/pipeline/Qv_Tarvik_BandRunner.h"
#include "app/pipeline/Qv_Tarvik_ConversionSteps.h"
#include "app/pipeline/Qv_Tarvik_SetUpProfile.h"
#include "app/densitometer/Qv_Tarvik_ExportStripWorker.h"
#include "app/pipeline/Qv_Tarvik_SpaceNumbers.h"
#include "app/pipeline/Qv_Tarvik_SpectralSettings.h"
#include "app/pipeline/Qv_Tarvik_SpotMix.h"
#include "image/tiff/TiffPlacement.h"
#include "image/writing/TiffSaveFile.h"
#include "colour/maths/toolkit/UsableCores.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"
#include "colour/spots/SpotListIF.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTemporaryFile>
#include <QThread>

#include <tiffio.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using Space = Qv_ColorProfileIF::eColorSpace;
using IP = Qv_Tarvik_ImageParameter;

namespace {

using namespace Qv_Tarvik_SpaceNumbers;

// Of the bytes the profile was made of: the file embeds exactly the profile its pixels were
// converted into, even when the profile's file changes meanwhile.
Qv_ColorProfileIF* copyOf(const Qv_ColorProfileIF* profile)
{
    return profile ? Qv_ColorProfileIF::createProfile(*profile) : nullptr;
}

std::shared_ptr<const RawImage> handedOver(RawImage&& image)
{
    auto pixels = std::make_shared<RawImage>();
    pixels->swap(image);
    return pixels;
}

bool isSpotOutput(int type)
{
    return type == IP::outputTypeCMYKandSpots || type == IP::outputTypeSpotsOnly;
}

} // namespace

// The pixel format of the file.
struct Qv_Tarvik_ExportWorker::Layout
{
    int photometric = PHOTOMETRIC_CIELAB;
    int samples = 3;
    int bits = 16;
    const Qv_ColorProfileIF* embedded = nullptr;
};

Qv_Tarvik_ExportWorker::Qv_Tarvik_ExportWorker(
    const QString& exportPath, const RawImage& image, Qv_ColorProfileIF::eColorSpace imageColorSpace,
    const Qv_Tarvik_ImageParameter& parameter, const Qv_ColorProfileIF* sourceProfile,
    const Qv_ColorProfileIF* spectralProfile, const Qv_ColorProfileIF* imageProfile,
    const Qv_ColorProfileIF* workProfile, const Qv_ColorProfileIF* outputProfile, const QString& spotListPath)
    : Qv_Tarvik_ExportWorker(exportPath, std::make_shared<const RawImage>(image), imageColorSpace, parameter,
                             sourceProfile, spectralProfile, imageProfile, workProfile, outputProfile,
                             spotListPath)
{
}

Qv_Tarvik_ExportWorker::Qv_Tarvik_ExportWorker(
    const QString& exportPath, RawImage&& image, Qv_ColorProfileIF::eColorSpace imageColorSpace,
    const Qv_Tarvik_ImageParameter& parameter, const Qv_ColorProfileIF* sourceProfile,
    const Qv_ColorProfileIF* spectralProfile, const Qv_ColorProfileIF* imageProfile,
    const Qv_ColorProfileIF* workProfile, const Qv_ColorProfileIF* outputProfile, const QString& spotListPath)
    : Qv_Tarvik_ExportWorker(exportPath, handedOver(std::move(image)), imageColorSpace, parameter,
                             sourceProfile, spectralProfile, imageProfile, workProfile, outputProfile,
                             spotListPath)
{}

Qv_Tarvik_ExportWorker::Qv_Tarvik_ExportWorker(
    const QString& exportPath, std::shared_ptr<const RawImage> image,
    Qv_ColorProfileIF::eColorSpace imageColorSpace, const Qv_Tarvik_ImageParameter& parameter,
    const Qv_ColorProfileIF* sourceProfile, const Qv_ColorProfileIF* spectralProfile,
    const Qv_ColorProfileIF* imageProfile, const Qv_ColorProfileIF* workProfile,
    const Qv_ColorProfileIF* outputProfile, const QString& spotListPath)
    : _exportPath(exportPath), _wantBitDepth(parameter.wantBitDepth()),
      _image(image ? std::move(image) : std::make_shared<const RawImage>()), _rawImage(*_image)
{

    const QStringList& spotNames = parameter.spotNameList();
    _mixChannelCount = std::min(int(_rawImage.getChannels()), int(spotNames.size()));
    _imageColorSpace = int(imageColorSpace);
    _labProfile = Qv_ColorProfileIF::createProfile(
        Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csLab, false));
    if (!_labProfile)
        _labProfile = Qv_ColorProfileIF::createLabProfile();
    _xyzProfile = Qv_ColorProfileIF::createXYZProfile();
    _sourceProfile = copyOf(sourceProfile);
    _spectralProfile = copyOf(spectralProfile);
    _imageProfile = copyOf(imageProfile);
    _workProfile = copyOf(workProfile);
    _outputProfile = copyOf(outputProfile);
    _profileFailure = Qv_Tarvik_SetUpProfile::unusableProfile(parameter, workProfile, outputProfile);
    _imageType = parameter.imageType();
    _imageColorTemp = parameter.imageColorTemp();
    _imageObserver = parameter.imageObserver();
    _imageIlluminant = parameter.imageIlluminant();
    _imageIlluminantName = parameter.imageIlluminantName();
    _workRenderIntent = parameter.workRenderIntent();
    _useOutputProfile = parameter.useOutputProfile();
    _outputType = parameter.outputType();
    _outputRenderIntent = parameter.outputRenderIntent();
    _monitorRenderIntent = parameter.monitorRenderIntent();
    if (_imageColorSpace == kNAME)
        _mixChannelCount = _rawImage.getChannels();

    _channelActive.reset(new bool[size_t(std::max(1, _mixChannelCount))]());
    const std::vector<bool>& active = parameter.channelActiveList();
    for (int i = 0; i < _mixChannelCount; ++i)
        _channelActive[i] = size_t(i) < active.size() && active[size_t(i)];

    if (_imageType == IP::imageTypeSpectral)
        _illuminantSpectrum.reset(Qv_Tarvik_SpectralPixel::lightFileFor(_imageObserver, _imageIlluminant,
                                                                        _imageIlluminantName, &_lightFailure));

    if (!isSpotOutput(_outputType))
        return;
    // The process part: an embedded profile has no file, and the mixer takes profiles by path,
    // so it is saved under a private temporary name first.
    const Qv_ColorProfileIF* process = nullptr;
    std::unique_ptr<Qv_ColorProfileIF> reopened;
    if (_outputType == IP::outputTypeCMYKandSpots) {
        // Spectra are no process colours: the set-up's profile stands for them.
        process = _imageType == IP::imageTypeSpectral ? _imageProfile : sourceProfileForMatch();
        if (process && process->path().isEmpty()) {
            QTemporaryFile file(Qv_Tarvik_ApplicationPaths::tempDirPath() + QStringLiteral("/tarvik-process-XXXXXX.icc"));
            file.setAutoRemove(false);
            if (file.open()) {
                _tempProfilePath = file.fileName();
                file.close();
                if (process->save(_tempProfilePath)) {
                    reopened.reset(Qv_ColorProfileIF::createProfile(_tempProfilePath));
                    if (reopened && reopened->isValid())
                        process = reopened.get();
                }
            }
        }
        if (process && process->path().isEmpty())
            process = nullptr;
    }
    Qv_Tarvik_SpotMix::Request mix;
    mix.listPath = spotListPath;
    mix.channelNames = spotNames.mid(0, _mixChannelCount);
    mix.processChannels = process ? channelsOf(int(process->dataColorSpace())) : 0;
    mix.processPath = process ? process->path() : QString();
    mix.processIntent = _monitorRenderIntent;
    mix.targetPath = _labProfile ? _labProfile->path() : QString();
    mix.spectralPath = _spectralProfile ? _spectralProfile->path() : QString();
    mix.relative = _outputRenderIntent != 3;
    mix.opacities = parameter.spotOpacityList();
    _spotList = Qv_Tarvik_SpotMix::prepare(mix, &_mixFailure).release();
}

Qv_Tarvik_ExportWorker::~Qv_Tarvik_ExportWorker()
{
    if (!_tempProfilePath.isEmpty() && QFile::exists(_tempProfilePath))
        QFile::remove(_tempProfilePath);
    delete _spotList;
    delete _labProfile;
    delete _xyzProfile;
    delete _sourceProfile;
    delete _spectralProfile;
    delete _imageProfile;
    delete _workProfile;
    delete _outputProfile;
}

void Qv_Tarvik_ExportWorker::process()
{
    _cancel.clear();
    _failure.clear();
    emit progress(0);
    _succeeded = exportToPath(_exportPath);
    emit progress(0);
    emit finished();
}

void Qv_Tarvik_ExportWorker::requestCancel()
{
    _cancel.request();
    {
        QMutexLocker locker(&_stripMutex);
        for (Qv_Tarvik_ExportStripWorker* strip : qAsConst(_strips))
            strip->requestCancel();
    }
    emit requestCancelStrip();
}

Qv_Tarvik_ExportWorker::Layout Qv_Tarvik_ExportWorker::layout() const
{
    Layout l;
    const bool deep = _rawImage.getSampleType() >= 2;
    const int autoBits = deep ? 16 : 8;
    const int chosenBits = _wantBitDepth != 0 ? _wantBitDepth : autoBits;
    if (_useOutputProfile) {
        if (isSpotOutput(_outputType)) {
            l.embedded = _outputProfile;
            return l;
        }
        const bool separated = _outputType == IP::outputTypeCMYKPrinter || _outputType == IP::outputTypeMultiChPrinter;
        l.photometric = separated ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB;
        const int space = _outputProfile ? int(_outputProfile->dataColorSpace()) : (separated ? kCMYK : kRGB);
        l.samples = separated ? (_outputProfile ? channelsOf(space) : 4) : 3;
        l.bits = isMulti(space) ? 8 : chosenBits;
        l.embedded = _outputProfile;
        return l;
    }
    if (_workProfile && int(_workProfile->dataColorSpace()) != kLab) {
        l.photometric = PHOTOMETRIC_RGB;
        l.bits = chosenBits;
        l.embedded = _workProfile;
    }
    return l;
}

bool Qv_Tarvik_ExportWorker::fail(const QString& why)
{
    // A cancel or the program's stop is no failure to report.
    if (!stopRequested())
        _failure = why;
    return false;
}

bool Qv_Tarvik_ExportWorker::stopRequested() const
{
    return _cancel.isSet(_thread);
}

bool Qv_Tarvik_ExportWorker::exportToPath(const QString& path)
{
    _thread = QThread::currentThread();
    if (path.isEmpty())
        return fail(tr("No file name was given for the export."));
    if (_rawImage.getSampleType() == 0 || int(_rawImage.getChannels()) < _mixChannelCount)
        return fail(tr("There is no image to export."));
    // Converted without a profile the set-up names, or into another, the file would hold
    // another picture than the one the tab draws: none is written, as none is drawn.
    if (!_profileFailure.isEmpty())
        return fail(_profileFailure);
    const Layout l = layout();
    const quint64 width = _rawImage.getWidth();
    const quint64 height = _rawImage.getHeight();
    const quint64 bytes = width * height * quint64(l.samples) * quint64(l.bits / 8);
    if (l.samples < 1)
        return fail(tr("The output profile has no colour channels to write."));
    if (bytes == 0 || bytes > RawImage::cMaxBufferBytes)
        return fail(tr("The image is too large for an uncompressed TIFF file."));
    const bool mixed = _useOutputProfile && isSpotOutput(_outputType);
    // A mix that cannot be made is refused before a file is begun.
    if (mixed && !_spotList)
        return fail(_mixFailure);
    TiffSaveFile file(path);
    TIFF* tif = file.tiff();
    if (!tif) {
        const QString why = file.errorString();
        return fail(why.isEmpty() ? tr("The file %1 cannot be created.").arg(QDir::toNativeSeparators(path))
                                  : tr("The file %1 cannot be created: %2").arg(QDir::toNativeSeparators(path), why));
    }
    // Every failed write says why where the system said it: a full disk, a quota, a lost device.
    auto notWritten = [&]() {
        const QString why = file.errorString();
        return fail(why.isEmpty()
                        ? tr("The file %1 could not be written.").arg(QDir::toNativeSeparators(path))
                        : tr("The file %1 could not be written: %2").arg(QDir::toNativeSeparators(path), why));
    };
    auto commit = [&]() { return file.commit() || notWritten(); };
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, quint32(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, quint32(height));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, quint32(height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, l.samples);
    // The rows are written as stored: the source's orientation still says how to show them.
    TiffPlacement::write(tif, m_placement);
    if (l.embedded) {
        const QByteArray icc = l.embedded->buffer();
        if (!icc.isEmpty())
            TIFFSetField(tif, TIFFTAG_ICCPROFILE, quint32(icc.size()), icc.constData());
    }
    const tmsize_t size = TIFFStripSize(tif);
    if (size <= 0 || quint64(size) != bytes)
        return fail(tr("The image is too large for an uncompressed TIFF file."));
    if (!mixed) {
        // A full disk stops the export before any band is converted.
        if (!file.reserve(quint64(size)))
            return notWritten();
        if (!writeConverted(file, l))
            return _failure.isEmpty() ? notWritten() : false;
        return commit();
    }
    void* buffer = _TIFFmalloc(size);
    if (!buffer)
        return fail(tr("There is not enough memory to export the image."));
    // Cleared, so that nothing of the process's memory can reach a file.
    std::memset(buffer, 0, size_t(size));
    const bool filled = mixBuffer(buffer);
    const bool written = filled && TIFFWriteEncodedStrip(tif, 0, buffer, size) == size;
    _TIFFfree(buffer);
    if (!filled)
        return fail(_mixFailure);
    if (!written)
        return notWritten();
    return commit();
}

bool Qv_Tarvik_ExportWorker::isSameFile(const QString& path, const QString& source)
{
    if (path.isEmpty() || source.isEmpty())
        return false;
    struct stat a, b;
    const QByteArray pathName = QFile::encodeName(path);
    const QByteArray sourceName = QFile::encodeName(source);
    if (::stat(pathName.constData(), &a) == 0 && ::stat(sourceName.constData(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    // One of them does not exist (yet): the same place once links and ".." are resolved.
    auto place = [](const QString& p) {
        const QFileInfo info(p);
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
    };
    return place(path) == place(source);
}

QString Qv_Tarvik_ExportWorker::suggestedPath(const QString& source)
{
    const QFileInfo info(source);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    const QString beside = stem + QStringLiteral(".tif");
    return isSameFile(beside, source) ? stem + QStringLiteral("_1.tif") : beside;
}

const Qv_ColorProfileIF* Qv_Tarvik_ExportWorker::sourceProfileForMatch() const
{
    Qv_Tarvik_FileReading::Offered offered;
    offered.setUp = _imageProfile;
    offered.spectral = _xyzProfile;
    return Qv_Tarvik_FileReading::reader(_imageType, Qv_ColorProfileIF::eColorSpace(_imageColorSpace), _sourceProfile,
                                         offered);
}

bool Qv_Tarvik_ExportWorker::writeConverted(TiffSaveFile& file, const Layout& l)
{
    namespace Steps = Qv_Tarvik_ConversionSteps;
    const Qv_ColorProfileIF* P = sourceProfileForMatch();
    // Into the output profile through the working space, or into the working space (CIELab
    // when there is none).
    const Qv_ColorProfileIF* to = nullptr;
    const Qv_ColorProfileIF* through = nullptr;
    int intent = 0;
    int space = 0;
    int channels = 3;
    bool whiteD50 = false;
    if (_useOutputProfile) {
        to = _outputProfile;
        through = _workProfile;
        intent = _outputRenderIntent;
        whiteD50 = true;
        if (!to)
            return fail(tr("No output profile is chosen to export into."));
        space = int(to->dataColorSpace());
        channels = channelsOf(space);
        // The rows hold the file's samples; a profile of another channel count (an RGB file
        // through a CMYK profile) would write past them.
        if (channels != l.samples)
            return fail(tr("The output profile's %1 colour channels do not fit the chosen output type (%2 channels).")
                            .arg(channels)
                            .arg(l.samples));
    } else {
        to = _workProfile ? _workProfile : _labProfile;
        intent = _workProfile ? _workRenderIntent : _monitorRenderIntent;
        const int toSpace = to ? int(to->dataColorSpace()) : 0;
        if (toSpace != kLab && toSpace != kRGB)
            return fail(tr("Only an RGB or Lab working space can be exported; choose an output profile to write "
                           "other colour spaces."));
        const bool lab = toSpace == kLab;
        if (lab != (l.photometric == PHOTOMETRIC_CIELAB))
            return fail(tr("The working space does not fit the file's colour space."));
        space = lab ? kLab : kRGB;
    }
    if (!P)
        return fail(tr("The image has no colour profile to convert it from; assign one in the image set-up."));

    Steps::SourceRows how;
    how.spectral = _imageType == IP::imageTypeSpectral;
    if (how.spectral) {
        // Never weighed under another light than the one chosen.
        if (!_lightFailure.isEmpty())
            return fail(_lightFailure);
        how.light =
            Qv_Tarvik_SpectralPixel::lightFor(_imageObserver, _imageIlluminant, _illuminantSpectrum.get());
        how.space = int(Qv_ColorProfileIF::csXYZ);
    } else {
        how.space = Steps::matchSpace(_imageColorSpace, P);
    }

    // One transform shared by every thread, or matches of each thread's own, built once for
    // the whole image.
    const int width = int(_rawImage.getWidth());
    const int height = int(_rawImage.getHeight());
    std::vector<int> inputs{channelsOf(how.space)};
    if (through)
        inputs.push_back(channelsOf(int(through->dataColorSpace())));
    const Qv_Tarvik_BandRunner::Edges bands =
        Qv_Tarvik_BandRunner::evenBands(height, Steps::bandCount(width, height, inputs, cMinimumBandRows));
    const int rows = (height + int(bands.size()) - 2) / std::max(1, int(bands.size()) - 1);
    const int threads = std::min(usableCores(), int(bands.size()) - 1);
    const quint64 rowBytes = quint64(width) * quint64(l.samples) * quint64(l.bits / 8);
    const long long pixels = static_cast<long long>(width) * height;
    const Steps::ChainSetup setup{P, through, _workRenderIntent, to, intent, _imageColorTemp, whiteD50, pixels,
                                  _whiteBalance};
    Steps::BandMatcher matcher(setup, threads);
    if (!matcher.prepare(_rawImage, how, space, l.bits, channels))
        return fail(tr("The colour conversion between the image's profiles cannot be set up."));
    std::atomic<bool> conversionFailed{false};
    auto convert = [&](int worker, int startY, int count, unsigned char* out) {
        if (matcher.convert(worker, _rawImage, startY, count, out))
            return true;
        conversionFailed = true;
        return false;
    };
    // The file is one uncompressed strip in this machine's byte order: each band's rows are
    // appended to it as they stand and go on to the disk while the next bands are converted.
    int written = 0;
    auto write = [&](int, int count, const unsigned char* data) {
        if (!file.appendToStrip(data, quint64(count) * rowBytes))
            return false;
        // Never 0 while it runs: 0 says that nothing runs (and nothing can be cancelled).
        written += count;
        emit progress(std::max(1, int(100LL * written / std::max(1, height))));
        return true;
    };
    auto stopped = [this] { return stopRequested(); };
    if (Qv_Tarvik_BandRunner::run(bands, threads, size_t(rowBytes) * size_t(rows), convert, write, stopped))
        return true;
    // Whatever failed, a conversion or the file, the caller says which when it is the file.
    return conversionFailed ? fail(tr("The colour conversion of the image failed.")) : false;
}

bool Qv_Tarvik_ExportWorker::mixBuffer(void* buffer)
{
    if (!buffer)
        return false;
    const int H = int(_rawImage.getHeight());
    {
        QMutexLocker locker(&_stripMutex);
        _runningStrips = cStrips;
        _stripFractions = QVector<double>(cStrips, 0.0);
        _stripStarts.clear();
        _stripCounts.clear();
        for (int i = 0; i < cStrips; ++i) {
            const int startY = int(qint64(i) * H / cStrips);
            const int countY = int(qint64(i + 1) * H / cStrips) - startY;
            _stripStarts << startY;
            _stripCounts << countY;
        }
        for (int i = 0; i < cStrips; ++i)
            startStripThread(buffer, _stripStarts[i], _stripCounts[i]);
    }
    {
        QMutexLocker locker(&_waitMutex);
        while (_runningStrips != 0)
            _stripsDone.wait(&_waitMutex);
    }
    // Every band has reported its end; join the threads before the strips and the buffer go.
    QList<QThread*> threads;
    QList<Qv_Tarvik_ExportStripWorker*> strips;
    {
        QMutexLocker locker(&_stripMutex);
        threads.swap(_stripThreads);
        strips.swap(_strips);
    }
    for (QThread* t : qAsConst(threads)) {
        t->wait();
        delete t;
    }
    // A band whose mix failed left its rows unmixed: the file would show them as black.
    short status = 0;
    for (const Qv_Tarvik_ExportStripWorker* strip : qAsConst(strips))
        if (status == 0)
            status = strip->mixStatus();
    qDeleteAll(strips);
    if (status != 0)
        _mixFailure = Qv_Tarvik_SpotMix::mixFailure(status);
    // A cancelled mix stopped part-way: its bands are incomplete.
    return _spotList != nullptr && status == 0 && !stopRequested();
}

void Qv_Tarvik_ExportWorker::startStripThread(void* buffer, int startY, int countY)
{
    auto* strip = new Qv_Tarvik_ExportStripWorker(_rawImage, buffer, _mixChannelCount, startY, countY, _spotList,
                                                  _channelActive.get());
    auto* thread = new QThread;
    strip->moveToThread(thread);
    connect(thread, &QThread::started, strip, &Qv_Tarvik_ExportStripWorker::process);
    // quit() is thread-safe; a queued call would wait for this thread, which joins the strips.
    connect(strip, &Qv_Tarvik_ExportStripWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(strip, &Qv_Tarvik_ExportStripWorker::progress, this, &Qv_Tarvik_ExportWorker::catchStripProgress,
            Qt::DirectConnection);
    // A cancel that came before this strip existed reaches it all the same.
    if (_cancel.isRequested())
        strip->requestCancel();
    _strips << strip;
    _stripThreads << thread;
    thread->start(QThread::InheritPriority);
}

void Qv_Tarvik_ExportWorker::catchStripProgress(int startY, int countY, int permille, bool isCancelling)
{
    bool report = false;
    {
        QMutexLocker stripLocker(&_stripMutex);
        QMutexLocker waitLocker(&_waitMutex);
        const int H = int(_rawImage.getHeight());
        // The band is found by its rows; bands without rows all count 0.
        for (int i = 0; i < _stripStarts.size(); ++i)
            if (_stripStarts[i] == startY && _stripCounts[i] == countY) {
                if (i < _stripFractions.size() && H > 0)
                    _stripFractions[i] = countY * (permille / 1000.0) / H;
                break;
            }
        report = !_cancel.isRequested();
        if (permille > 999 || isCancelling) {
            if (_runningStrips > 0)
                --_runningStrips;
            _stripsDone.wakeAll();
        }
    }
    // Reported outside the locks, so that a receiver in this thread may cancel.
    if (report)
        emitProgress();
}

void Qv_Tarvik_ExportWorker::emitProgress()
{
    // One report at a time, but not under the strip lock: a receiver may cancel from here.
    QMutexLocker reportLocker(&_progressMutex);
    double sum = 0.0;
    {
        QMutexLocker locker(&_stripMutex);
        for (double f : qAsConst(_stripFractions))
            sum += f;
    }
    emit progress(qRound(100.0 * sum));
}
