#include "app/collection/Qv_Tarvik_ImageMatcher.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/core/Qv_Tarvik_WorkerThreads.h"
#include "app/collection/Qv_Tarvik_ImageMatcherForm.h"
#include "app/collection/Qv_Tarvik_ImageMatcherProfiles.h"
#include "app/pipeline/Qv_Tarvik_SetUpProfile.h"
#include "app/densitometer/Qv_Tarvik_ExportWorker.h"
#include "app/dialogs/Qv_Tarvik_SaveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QThread>

#include <memory>

// The export of an image tab's picture into a TIFF file, in a worker thread.

using Profile = std::unique_ptr<Qv_ColorProfileIF>;
using Qv_Tarvik_ImageMatcherProfiles::openProfile;
using Qv_Tarvik_SetUpProfile::imageProfileOf;

void Qv_Tarvik_ImageMatcher::catchClickedExport()
{
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    QString start = settings ? settings->lastExportParent() : QString();
    if (start.isEmpty())
        start = Qv_Tarvik_ApplicationPaths::picturesDirPath();
    // The dialog offers a TIFF name beside the source image, or opens in the last export folder
    // when the tab has no image yet.
    const QString source = _shown.path.isEmpty() ? _imagePath : _shown.path;
    const bool writesLab = exportWritesLab();
    const QString path = Qv_Tarvik_SaveFileDialog::choosePath(
        this, tr("Choose image file to save"), start, tr("Image files (*.tif *.tiff)"),
        QStringList{QStringLiteral("tif"), QStringLiteral("tiff")}, [&source, writesLab](QFileDialog& dialog) {
            if (!source.isEmpty())
                dialog.selectFile(Qv_Tarvik_ExportWorker::suggestedPath(source));
            // Without an active output profile or an RGB working space the file holds CIELab
            // and no profile, which is easily mistaken for a converted file: said before it is
            // written.
            auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
            if (!writesLab || !grid)
                return;
            auto* note = new QLabel(tr("The file will hold 16-bit CIELab without a colour profile: the output "
                                       "profile is not active. Tick \"is active\" beside the output profile in the "
                                       "collection window to export into it."),
                                    &dialog);
            note->setObjectName(QStringLiteral("lblExportNote"));
            note->setWordWrap(true);
            grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
        });
    if (path.isEmpty())
        return;
    if (settings)
        settings->setLastExportParent(QFileInfo(path).absolutePath());
    // Neither the file of the shown pixels nor the one asked for (and perhaps being read) is written over.
    if (Qv_Tarvik_ExportWorker::isSameFile(path, _shown.path) ||
        Qv_Tarvik_ExportWorker::isSameFile(path, _imagePath))
        showWarning(tr("Cannot overwrite source image file!", "Error message dialog text"));
    else
        startExportWorker(path);
}

void Qv_Tarvik_ImageMatcher::startExportWorker(const QString& exportImagePath)
{
    QMutexLocker imageLock(&_shown.mutex);
    if (!hasImageToExport()) {
        showWarning(tr("There is no image to export.", "Error message dialog text"));
        return;
    }
    QMutexLocker lock(&_export.mutex);
    if (_export.worker) {
        showWarning(tr("An export of this image is still running.", "Error message dialog text"));
        return;
    }
    Profile imageProfile(imageProfileOf(_imageParameter, _shown.cameraMatrixProfile.get()));
    Profile workProfile(_imageParameter.useWorkProfile() ? openProfile(_imageParameter.workProfilePath()) : nullptr);
    Profile outputProfile(_imageParameter.useOutputProfile() ? openProfile(_imageParameter.outputProfilePath())
                                                             : nullptr);
    const Qv_ColorProfileIF* source = ownOrAssumedProfile();
    const QString spotFile = Qv_Tarvik_ApplicationPaths::spotListFilePath(_imageParameter.spotListName());
    const QString spotListPath = !spotFile.isEmpty() && QFileInfo::exists(spotFile)
                                     ? spotFile
                                     : Qv_Tarvik_ApplicationPaths::resourceSpotListPath();
    _export.path = exportImagePath;
    _export.imagePath = _shown.path;
    _ui->pbnExport->setEnabled(false);
    const QString running = tr("Exporting to %1 ...", "Export running").arg(QDir::toNativeSeparators(exportImagePath));
    _ui->stxExported->setText(running);
    _ui->stxExported->setToolTip(running);
    // The worker shares the pixels and copies the profiles it keeps, here in the GUI thread.
    _export.worker = new Qv_Tarvik_ExportWorker(exportImagePath, _shown.pixels, _shown.colorSpace,
                                               _imageParameter, source, _spectralProfile.get(), imageProfile.get(),
                                               workProfile.get(), outputProfile.get(), spotListPath);
    // A camera image leaves as the tab shows it: balanced by the tab's factors.
    _export.worker->setWhiteBalance(_shown.whiteBalance);
    _export.worker->setPlacement(_shown.image.header().placement);
    auto* thread = new QThread;
    _export.thread = thread;
    _export.worker->moveToThread(thread);
    connect(thread, &QThread::started, _export.worker, &Qv_Tarvik_ExportWorker::process);
    connect(_export.worker, &Qv_Tarvik_ExportWorker::finished, this, &Qv_Tarvik_ImageMatcher::catchExportWorkerFinished);
    connect(_export.worker, &Qv_Tarvik_ExportWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(_export.worker, &Qv_Tarvik_ExportWorker::progress, this, &Qv_Tarvik_ImageMatcher::catchExportWorkerProgress,
            Qt::QueuedConnection);
    Qv_Tarvik_WorkerThreads::track(thread);
    thread->start(QThread::LowPriority);
}

bool Qv_Tarvik_ImageMatcher::exportWritesLab() const
{
    if (_imageParameter.useOutputProfile())
        return false;
    if (!_imageParameter.useWorkProfile())
        return true;
    const Profile work(openProfile(_imageParameter.workProfilePath()));
    // One that no longer opens leaves no file to speak of: the export says why instead.
    if (!work)
        return Qv_Tarvik_SetUpProfile::unusableProfile(_imageParameter, nullptr, nullptr).isEmpty();
    return work->dataColorSpace() == Qv_ColorProfileIF::csLab;
}
