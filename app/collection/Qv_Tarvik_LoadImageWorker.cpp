#include "app/collection/Qv_Tarvik_LoadImageWorker.h"

#include "app/core/Qv_Tarvik_AccessHolder.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/core/Qv_Tarvik_WorkerThreads.h"
#include "app/core/MeasurementReasons.h"
#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/files/MeasurementText.h"
#include "colour/maths/files/OpenedFile.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "image/chart/QTX2Target.h"
#include "image/writing/ChartPicture.h"
#include "image/core/FileKinds.h"
#include "image/core/LoadReasons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <limits>
#include <string>

namespace {

// The file name without its suffix and the dot before it.
QString stemOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QByteArray nativeUtf8(const QString& path)
{
    return QDir::toNativeSeparators(path).toUtf8();
}

// A refused record of a chart description as the reason names it: its number, and its name
// where it has one.
QString recordLabel(const QtxRefusal& why)
{
    if (why.name.empty())
        return Qv_Tarvik_LoadImageWorker::tr("record %1", "A record of a chart description, by its number")
            .arg(why.record);
    return Qv_Tarvik_LoadImageWorker::tr("record %1 (%2)", "A record of a chart description, by its number and name")
        .arg(QString::number(why.record), QString::fromUtf8(why.name.data(), int(why.name.size())));
}

// Why a record of a chart description was refused; empty where none was.
QString recordFault(const QtxRefusal& why)
{
    switch (why.fault) {
    case QtxRefusal::Fault::None:
        break;
    case QtxRefusal::Fault::TooFewValues:
    case QtxRefusal::Fault::TooManyValues:
        return Qv_Tarvik_LoadImageWorker::tr("%1 holds %2 values where its REFLPOINTS gives %3",
                                              "Reason a chart description could not be read")
            .arg(recordLabel(why), QString::number(why.values), QString::number(why.points));
    case QtxRefusal::Fault::NotANumber:
        return Qv_Tarvik_LoadImageWorker::tr("%1 holds \"%2\" as its value %3, which is no number",
                                              "Reason a chart description could not be read")
            .arg(recordLabel(why), QString::fromUtf8(why.value.data(), int(why.value.size())),
                 QString::number(why.values));
    case QtxRefusal::Fault::BeyondSpectrum:
        return Qv_Tarvik_LoadImageWorker::tr("%1: its wavelengths run beyond what a spectrum can hold",
                                              "Reason a chart description could not be read")
            .arg(recordLabel(why));
    case QtxRefusal::Fault::TooManyPoints:
        return Qv_Tarvik_LoadImageWorker::tr("%1 has %2 points (its REFLPOINTS), more than the %3 a record can have",
                                              "Reason a chart description could not be read")
            .arg(recordLabel(why), QString::number(why.points), QString::number(kMaxChartDescriptionPoints));
    case QtxRefusal::Fault::NoGrid:
        return Qv_Tarvik_LoadImageWorker::tr("%1 comes before its %2, so its wavelengths are unknown",
                                              "Reason a chart description could not be read; %2 names the "
                                              "missing keys (REFLPOINTS, REFLLOW, REFLINTERVAL)")
            .arg(recordLabel(why), QString::fromStdString(why.key));
    case QtxRefusal::Fault::BadGridKey:
        return Qv_Tarvik_LoadImageWorker::tr("its %1 on line %2 is \"%3\", which is no whole number from 1 up",
                                              "Reason a chart description could not be read; %1 is a key such "
                                              "as STD_REFLINTERVAL")
            .arg(QString::fromStdString(why.key), QString::number(why.line),
                 QString::fromUtf8(why.value.data(), int(why.value.size())));
    case QtxRefusal::Fault::SpectrumRefused:
        if (why.spectrum.format == CgatsFormatFault::SingleWavelength)
            return Qv_Tarvik_LoadImageWorker::tr("%1 has a single point (its REFLPOINTS), which is no spectrum",
                                                  "Reason a chart description could not be read")
                .arg(recordLabel(why));
        return Qv_Tarvik_LoadImageWorker::tr("%1: %2", "Reason a chart description could not be read: a record, "
                                                       "then why its wavelengths cannot be read")
            .arg(recordLabel(why), measurementFaultReason(why.spectrum));
    case QtxRefusal::Fault::GridKeyOutOfRange:
        return Qv_Tarvik_LoadImageWorker::tr("its %1 on line %2 is \"%3\", a whole number outside 1 to %4",
                                              "Reason a chart description could not be read; %1 is a key such "
                                              "as STD_REFLINTERVAL")
            .arg(QString::fromStdString(why.key), QString::number(why.line),
                 QString::fromUtf8(why.value.data(), int(why.value.size())),
                 QString::number(std::numeric_limits<int>::max()));
    }
    return QString();
}

// Why a chart description gave no measurements: what its read met, else the record it refused,
// else what its conversion (status) refused.
QString chartDescriptionFault(int status, const QtxRefusal& refused, const OpenedFile& file, const QString& folder)
{
    switch (file.fault()) {
    case OpenedFile::Fault::TooLarge:
        return Qv_Tarvik_LoadImageWorker::tr("the file is larger than a chart description can be (%1 MB)",
                                              "Reason a chart description could not be read")
            .arg(cMaxChartDescriptionBytes / (1024 * 1024));
    case OpenedFile::Fault::Shortened:
        return fileShortenedReason();
    case OpenedFile::Fault::OutOfMemory:
        return Qv_Tarvik_LoadImageWorker::tr("there is not enough memory to read the file",
                                              "Reason a chart description could not be read");
    default:
        break;
    }
    if (refused.fault != QtxRefusal::Fault::None)
        return recordFault(refused);
    switch (status) {
    case kStatusOutOfMemory:
        return Qv_Tarvik_LoadImageWorker::tr("it holds more than %1 records",
                                              "Reason a chart description could not be read")
            .arg(kMaxMeasurementPatches);
    case kStatusNoPatches:
        return Qv_Tarvik_LoadImageWorker::tr("it holds no spectrum with its wavelengths: it is no chart description",
                                              "Reason a chart description could not be read");
    case kStatusUnusableData:
        return Qv_Tarvik_LoadImageWorker::tr("a record's wavelengths run beyond what a spectrum can hold",
                                              "Reason a chart description could not be read");
    default:
        return Qv_Tarvik_LoadImageWorker::tr("its measurements cannot be written into %1",
                                              "Reason a chart description could not be read")
            .arg(QDir::toNativeSeparators(folder));
    }
}

// What the tab says of a chart whose picture clips the Lab or the reflectance of some patches,
// short enough for its line; empty when it clips none. The first few are named, with the one
// that lies furthest beyond and its value as measured (the picture and its readout give the
// edge).
QString clippingNote(const ChartClipping& clipped)
{
    if (clipped.patches <= 0)
        return QString();
    constexpr int cNamed = 3;
    QStringList ids;
    for (size_t i = 0; i < clipped.firstIds.size() && ids.size() < cNamed; ++i)
        ids << QString::fromUtf8(clipped.firstIds[i].data(), int(clipped.firstIds[i].size()));
    if (clipped.patches > ids.size())
        ids << QStringLiteral("…");
    const QString furthest = QString::fromUtf8(clipped.furthestId.data(), int(clipped.furthestId.size()));
    // As judged: the value as the tab shows it.
    const QString value = QString::number(chartValueAsShown(clipped.furthestValue), 'f', 1);
    if (clipped.furthestChannel == 'R')
        return Qv_Tarvik_LoadImageWorker::tr("Picture clips reflectance in %1 of %2 patches: %3; furthest %4, %5 % at %6 nm",
                                              "A chart's patches whose reflectance lies beyond what its picture holds")
            .arg(QString::number(clipped.patches), QString::number(clipped.total), ids.join(QStringLiteral(", ")),
                 furthest, value, QString::number(clipped.furthestWavelength));
    const QString channel = clipped.furthestChannel == 'L'   ? QStringLiteral("L*")
                            : clipped.furthestChannel == 'a' ? QStringLiteral("a*")
                                                             : QStringLiteral("b*");
    return Qv_Tarvik_LoadImageWorker::tr("Picture clips Lab in %1 of %2 patches: %3; furthest %4, %5 %6",
                                          "A chart's patches whose Lab lies beyond what its picture holds")
        .arg(QString::number(clipped.patches), QString::number(clipped.total), ids.join(QStringLiteral(", ")),
             furthest, channel, value);
}

// What the tab says of a chart whose file left the scale of its spectral values to a guess;
// empty where the file or its type said it, or it has none.
QString scaleNote(SpectralScale scale)
{
    switch (scale) {
    case SpectralScale::GuessedPercent:
        return Qv_Tarvik_LoadImageWorker::tr("Spectral values read as percent (some lie above 2)",
                                              "How a chart's spectral values were taken where its file does not say");
    case SpectralScale::GuessedFraction:
        return Qv_Tarvik_LoadImageWorker::tr("Spectral values read as fractions of 1 (none lies above 2)",
                                              "How a chart's spectral values were taken where its file does not say");
    case SpectralScale::None:
    case SpectralScale::Percent:
    case SpectralScale::Stated:
        break;
    }
    return QString();
}

} // namespace

Qv_Tarvik_LoadImageWorker::Qv_Tarvik_LoadImageWorker(Image& into, FileReader& intoReader, QString& intoNote,
                                                     const QString& file)
    : QObject(nullptr), path(file), target(into), targetReader(intoReader), targetNote(intoNote)
{
}

Qv_Tarvik_LoadImageWorker::~Qv_Tarvik_LoadImageWorker() = default;

bool Qv_Tarvik_LoadImageWorker::needsRawGate(OpenedFile& file, const QString& path)
{
    return FileKinds::of(file, path).rawGate;
}

void Qv_Tarvik_LoadImageWorker::requestCancel()
{
    cancel.request();
}

bool Qv_Tarvik_LoadImageWorker::isCancelled()
{
    return cancel.isSet();
}

bool Qv_Tarvik_LoadImageWorker::cancelCallback(void* user)
{
    // The program's stop ends a load too: LibRaw and the Ghostscript wait ask this callback.
    return user ? static_cast<Qv_Tarvik_LoadImageWorker*>(user)->isCancelled()
                : Qv_Tarvik_WorkerThreads::stopRequested();
}

void Qv_Tarvik_LoadImageWorker::progressCallback(void* user, double fraction)
{
    if (user)
        emit static_cast<Qv_Tarvik_LoadImageWorker*>(user)->progress(fraction);
}

bool Qv_Tarvik_LoadImageWorker::loadChosenFile(OpenedFile& file, FileReader reader)
{
    // Measurement files are drawn as chart pictures first, and the picture is loaded: a chart
    // description (QTX) is turned into measurement text before that. What the file's first bytes
    // were taken for is what is drawn or loaded.
    QString loadPath = path;
    switch (reader) {
    case FileReader::ChartDescription: {
        QDir().mkpath(Qv_Tarvik_ApplicationPaths::CGATS_DirPath());
        const QString chartText = Qv_Tarvik_ApplicationPaths::CGATS_DirPath() + QLatin1Char('/') +
                                  stemOf(path) + QStringLiteral(".txt");
        QtxRefusal refused;
        const int converted = QTX2Target(file, nativeUtf8(chartText).constData(), &refused);
        if (converted != 0) {
            failure = tr("the chart description cannot be read: %1", "Reason a file could not be opened")
                          .arg(chartDescriptionFault(converted, refused, file,
                                                     Qv_Tarvik_ApplicationPaths::CGATS_DirPath()));
            return false;
        }
        loadPath = Qv_Tarvik_ApplicationPaths::imagesDirPath() + QLatin1Char('/') + stemOf(chartText) +
                   QStringLiteral(".tif");
        OpenedFile chart(nativeUtf8(chartText).constData());
        if (!makeChartPicture(chart, chartText, loadPath))
            return false;
        break;
    }
    case FileReader::MeasurementChart:
        loadPath = Qv_Tarvik_ApplicationPaths::imagesDirPath() + QLatin1Char('/') + stemOf(path) +
                   QStringLiteral(".tif");
        if (!makeChartPicture(file, path, loadPath))
            return false;
        break;
    default: {
        const bool loaded = ownImage.loadImage(file, path) == Image::cLoadOk;
        if (!loaded)
            failure = ownImage.lastError();
        return loaded;
    }
    }
    const bool loaded = ownImage.loadImage(loadPath) == Image::cLoadOk;
    if (!loaded)
        failure = ownImage.lastError();
    return loaded;
}

bool Qv_Tarvik_LoadImageWorker::makeChartPicture(OpenedFile& chart, const QString& chartName, const QString& picture)
{
    auto unreadable = [this](const CgatsRefusal& why) {
        failure = tr("the measurement file cannot be read: %1", "Reason a file could not be opened")
                      .arg(measurementFaultReason(why));
        return false;
    };
    std::string text;
    const short read = readMeasurementText(chart, nativeUtf8(chartName).constData(), &text);
    if (read != 0) {
        CgatsRefusal unread;
        unread.fault = measurementTextFault(chart, read);
        return unreadable(unread);
    }
    const QString folder = QFileInfo(picture).absolutePath();
    QDir().mkpath(folder);
    const QFileInfo place(folder);
    if (!place.isDir() || !place.isWritable()) {
        failure = tr("the chart picture cannot be written into %1", "Reason a file could not be opened")
                      .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // The picture is saved in one replacement of its own: only a picture made of this chart
    // replaces the one of the chart's name, and a failed conversion never shows an older chart.
    CgatsRefusal why;
    ChartClipping clipped;
    if (!chartPicture(text, nativeUtf8(picture).constData(), -1, -1, 25, &why, &clipped)) {
        qDebug("No chart picture could be made of %s", qPrintable(chartName));
        if (why.fault != CgatsFault::None)
            return unreadable(why);
        failure =
            tr("no chart picture could be made of the measurement file", "Reason a file could not be opened");
        return false;
    }
    failure.clear();
    QStringList notes{scaleNote(clipped.spectralScale), clippingNote(clipped)};
    notes.removeAll(QString());
    note = notes.join(QStringLiteral("; "));
    return true;
}

void Qv_Tarvik_LoadImageWorker::loadImage()
{
    // A cancel request made before the job starts belongs to no load.
    cancel.clear();
    emit progress(0.0);

    LoadHooks& hooks = ownImage.loadHooks();
    hooks.user = this;
    hooks.progress = &Qv_Tarvik_LoadImageWorker::progressCallback;
    hooks.cancel = &Qv_Tarvik_LoadImageWorker::cancelCallback;
    ownImage.setProgressSplit(1.0, 1.0);

    failure.clear();
    note.clear();
    bool loaded = false;
    // The file is opened once: the kind that chooses the gate and the reader, and what the tab
    // is told the image is, are those of the file that is read.
    OpenedFile file(nativeUtf8(path).constData());
    const FileReader reader = FileKinds::readerOf(file, path);
    if (!file.isOpen()) {
        // A FIFO or a device is refused at once, without waiting at the raw-decoding gate.
        failure = openFailureReason(file);
    } else {
        // The gate is waited for also by a cancelled load (the load itself then stops early);
        // only the program's stop interrupts the wait, so that it never waits for a decoder.
        const bool gated = needsRawGate(file, path);
        Qv_Tarvik_AccessLimiter* gate = nullptr;
        if (gated) {
            if (Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance())
                gate = settings->dcrawAccessLimiter();
        }
        Qv_Tarvik_AccessHolder holder(gate, [] { return Qv_Tarvik_WorkerThreads::stopRequested(); });
        if (!gated || holder.isHeld())
            loaded = loadChosenFile(file, reader);
    }

    if (loaded && !isCancelled()) {
        target.swap(ownImage);
        targetReader = reader;
        targetNote = note;
        emit progress(1.0);
        emit success(true);
    } else {
        emit progress(0.0);
        // A load that was stopped on purpose has nothing to report.
        if (!isCancelled())
            emit failed(failure.isEmpty()
                            ? tr("the file could not be read", "Reason a file could not be opened")
                            : failure);
    }

    ownImage.loadHooks() = LoadHooks();
    emit finished();
}
