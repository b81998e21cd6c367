#include "app/collection/Qv_Tarvik_LoadImageWorker.h"

#include "app/Qv_Tarvik_AccessHolder.h"
#include "app/Qv_Tarvik_ApplicationPaths.h"
#include "app/Qv_Tarvik_Settings.h"
#include "app/Qv_Tarvik_WorkerThreads.h"
#include "colour/framework/io/Qv_SaveFile.h"
#include "image/chart/QTX2Target.h"
#include "image/chart/Target2TIFF.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStringList>

namespace {

QString suffixOf(const QString& path)
{
    // The text after the last dot of the whole path: a path without a dot is its own suffix.
    return path.mid(path.lastIndexOf(QLatin1Char('.')) + 1);
}

QByteArray nativeUtf8(const QString& path)
{
    return QDir::toNativeSeparators(path).toUtf8();
}

} // namespace

Qv_Tarvik_LoadImageWorker::Qv_Tarvik_LoadImageWorker(Image& target, const QString& path)
    : QObject(nullptr), path(path), target(target)
{
}

Qv_Tarvik_LoadImageWorker::~Qv_Tarvik_LoadImageWorker() = default;

bool Qv_Tarvik_LoadImageWorker::needsRawGate(const QString& path)
{
    static const QStringList common =
        QStringLiteral("aix ase bmp jpg jpeg png tif tiff").split(QLatin1Char(' '));
    return !common.contains(suffixOf(path).toLower());
}

void Qv_Tarvik_LoadImageWorker::requestCancel()
{
    QMutexLocker lock(&cancelMutex);
    cancelFlag = true;
}

bool Qv_Tarvik_LoadImageWorker::isCancelled()
{
    QMutexLocker lock(&cancelMutex);
    return cancelFlag;
}

bool Qv_Tarvik_LoadImageWorker::cancelCallback(void* user)
{
    // The program's stop ends a load too: LibRaw and the Ghostscript wait ask this callback.
    return Qv_Tarvik_WorkerThreads::stopRequested() ||
           (user && static_cast<Qv_Tarvik_LoadImageWorker*>(user)->isCancelled());
}

void Qv_Tarvik_LoadImageWorker::progressCallback(void* user, double fraction)
{
    if (user)
        emit static_cast<Qv_Tarvik_LoadImageWorker*>(user)->progress(fraction);
}

bool Qv_Tarvik_LoadImageWorker::loadChosenFile(const QString& suffix)
{
    const QString lower = suffix.toLower();
    const QString fileName = QFileInfo(path).fileName();
    QString loadPath = path;
    if (lower == QLatin1String("qtx")) {
        QDir().mkpath(Qv_Tarvik_ApplicationPaths::CGATS_DirPath());
        const QString chartText = Qv_Tarvik_ApplicationPaths::CGATS_DirPath() + QLatin1Char('/') +
                                  fileName.left(fileName.size() - suffix.size()) + QStringLiteral("txt");
        if (QTX2Target(nativeUtf8(path).constData(), nativeUtf8(chartText).constData()) != 0)
            return false;
        const QString textName = QFileInfo(chartText).fileName();
        loadPath = Qv_Tarvik_ApplicationPaths::imagesDirPath() + QLatin1Char('/') +
                   textName.left(textName.size() - suffix.size()) + QStringLiteral("tif");
        if (!makeChartPicture(chartText, loadPath))
            return false;
    } else if (lower == QLatin1String("txt") || lower == QLatin1String("cie")) {
        loadPath = Qv_Tarvik_ApplicationPaths::imagesDirPath() + QLatin1Char('/') +
                   fileName.left(fileName.size() - suffix.size()) + QStringLiteral("tif");
        if (!makeChartPicture(path, loadPath))
            return false;
    }
    return ownImage.loadImage(loadPath) == Image::cLoadOk;
}

bool Qv_Tarvik_LoadImageWorker::makeChartPicture(const QString& chart, const QString& picture)
{
    // The converter tells its failure only by the file it did not write: it writes the pending
    // replacement of the picture (new and empty until then), and only a picture it made replaces
    // the one of the chart's name, so that a failed conversion never shows an older chart.
    QDir().mkpath(QFileInfo(picture).absolutePath());
    Qv_SaveFile::Pending pending(picture);
    if (!pending.isOpen())
        return false;
    Target2TIFF(nativeUtf8(chart).constData(), nativeUtf8(pending.fileName()).constData(), -1, -1, 25);
    if (QFileInfo(pending.fileName()).size() == 0) {
        qDebug("No chart picture could be made of %s", qPrintable(chart));
        return false;
    }
    return pending.commit();
}

void Qv_Tarvik_LoadImageWorker::loadImage()
{
    {
        // A cancel request made before the job starts belongs to no load.
        QMutexLocker lock(&cancelMutex);
        cancelFlag = false;
    }
    emit progress(0.0);

    ownImage._callbackUserData = this;
    ownImage._progressCallback = &Qv_Tarvik_LoadImageWorker::progressCallback;
    ownImage._cancelCallback = &Qv_Tarvik_LoadImageWorker::cancelCallback;
    ownImage._progressScale = 1.0;
    ownImage._progressEnd = 1.0;

    const QString suffix = suffixOf(path);
    bool loaded = false;
    {
        // The gate is waited for also by a cancelled load (the load itself then stops early);
        // only the program's stop interrupts the wait, so that it never waits for a decoder.
        Qv_Tarvik_AccessLimiter* gate = nullptr;
        if (needsRawGate(path)) {
            if (Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance())
                gate = settings->dcrawAccessLimiter();
        }
        Qv_Tarvik_AccessHolder holder(gate, [] { return Qv_Tarvik_WorkerThreads::stopRequested(); });
        if (!needsRawGate(path) || holder.isHeld())
            loaded = loadChosenFile(suffix);
    }

    if (loaded && !isCancelled() && !Qv_Tarvik_WorkerThreads::stopRequested()) {
        target.swap(ownImage);
        emit progress(1.0);
        emit success(true);
    } else {
        emit progress(0.0);
    }

    ownImage._callbackUserData = nullptr;
    ownImage._progressCallback = nullptr;
    ownImage._cancelCallback = nullptr;
    ownImage._progressScale = 1.0;
    ownImage._progressEnd = 1.0;
    emit finished();
}
