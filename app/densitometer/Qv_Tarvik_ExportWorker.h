#pragma once

#include "app/core/Qv_Tarvik_CancelFlag.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "image/core/Placement.h"
#include "image/core/RawImage.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class QThread;
class TiffSaveFile;
class Qv_Tarvik_ExportStripWorker;
class SpotListIF;
struct SPECTRUM;

// Writes the colour-converted image of one image tab as an uncompressed single-strip TIFF. It
// works on its own copies of the profiles, made in the constructor, and on pixels it shares with
// the caller, which keeps them unchanged and may drop its own share at once; it runs process()
// once in a thread of its own. Colour conversions run in bands of rows on every usable core,
// through one transform from the shared cache where it links the chain (else each thread with
// colour matches of its own built once), and the file's rows are written as the bands are done,
// so that no second image is held. Spot outputs are mixed into 16-bit CIELab in 24 bands of rows, each
// in a thread of its own, into one buffer of the whole file.
//
// The file is written beside the target under a temporary name and put in place only when the
// conversion succeeded, so a failed or cancelled export leaves an existing file whole.
//
// The profiles are given as the caller opened them from the set-up: where a working-space or
// output profile the set-up names did not open, nothing is written and failure() names the file.
class Qv_Tarvik_ExportWorker : public QObject
{
    Q_OBJECT

public:
    Qv_Tarvik_ExportWorker(const QString& exportPath, const RawImage& image,
                           Qv_ColorProfileIF::eColorSpace imageColorSpace, const Qv_Tarvik_ImageParameter& parameter,
                           const Qv_ColorProfileIF* sourceProfile, const Qv_ColorProfileIF* spectralProfile,
                           const Qv_ColorProfileIF* imageProfile, const Qv_ColorProfileIF* workProfile,
                           const Qv_ColorProfileIF* outputProfile, const QString& spotListPath);
    // The same with the pixels handed over instead of copied, for a caller that gives them up.
    Qv_Tarvik_ExportWorker(const QString& exportPath, RawImage&& image, Qv_ColorProfileIF::eColorSpace imageColorSpace,
                           const Qv_Tarvik_ImageParameter& parameter, const Qv_ColorProfileIF* sourceProfile,
                           const Qv_ColorProfileIF* spectralProfile, const Qv_ColorProfileIF* imageProfile,
                           const Qv_ColorProfileIF* workProfile, const Qv_ColorProfileIF* outputProfile,
                           const QString& spotListPath);
    // The same with the pixels shared: nobody may change them while the worker holds them.
    Qv_Tarvik_ExportWorker(const QString& exportPath, std::shared_ptr<const RawImage> image,
                           Qv_ColorProfileIF::eColorSpace imageColorSpace,
                           const Qv_Tarvik_ImageParameter& parameter, const Qv_ColorProfileIF* sourceProfile,
                           const Qv_ColorProfileIF* spectralProfile, const Qv_ColorProfileIF* imageProfile,
                           const Qv_ColorProfileIF* workProfile, const Qv_ColorProfileIF* outputProfile,
                           const QString& spotListPath);
    ~Qv_Tarvik_ExportWorker() override;

    Qv_Tarvik_ExportWorker(const Qv_Tarvik_ExportWorker&) = delete;
    Qv_Tarvik_ExportWorker& operator=(const Qv_Tarvik_ExportWorker&) = delete;

    static constexpr int cStrips = 24;

    // Rows converted together; more where the colour match needs more pixels to take the
    // path it takes for the whole image.
    static constexpr int cMinimumBandRows = 16;

    // The white-balance factors of a camera image (the image tab's); none: its profile's colour
    // temperature balances it.
    void setWhiteBalance(const QVector<double>& factors) { _whiteBalance = factors; }
    // Where the image's file put its pixels on the page and how it turned them; the export
    // gives them on (none: 72 pixels per inch, as stored).
    void setPlacement(const Placement& placement) { m_placement = placement; }

    // Converts and writes; true when the file is in place.
    bool exportToPath(const QString& path);
    // Whether writing to path would replace the file at source: the same file reached through
    // symbolic links, "..", or another hard link (same device and inode).
    static bool isSameFile(const QString& path, const QString& source);
    // The name the export dialog offers for a source image: "<name>.tif" beside it, or
    // "<name>_1.tif" when that is the source itself.
    static QString suggestedPath(const QString& source);
    bool mixBuffer(void* buffer);

    // Outcome of the last process(): whether the file was written.
    bool succeeded() const { return _succeeded; }
    // Why the last export wrote nothing, for the user; empty after a success or a cancel.
    const QString& failure() const { return _failure; }
    bool hasSpotList() const { return _spotList != nullptr; }
    const QString& tempProfilePath() const { return _tempProfilePath; }

public slots:
    void process();
    // Safe to call from any thread while process() runs.
    void requestCancel();
    // Runs in the reporting strip's thread.
    void catchStripProgress(int startY, int countY, int permille, bool isCancelling);
    void emitProgress();

signals:
    void finished();
    void progress(int percent);
    void requestCancelStrip();

private:
    struct Layout;
    Layout layout() const;
    const Qv_ColorProfileIF* sourceProfileForMatch() const;
    // Converts the image band by band on every core into the rows of the one-strip file.
    bool writeConverted(TiffSaveFile& file, const Layout& l);
    // Keeps why for the user (unless the export was cancelled or stopped); false.
    bool fail(const QString& why);
    // Cancelled, or the program asked the export's thread (or every worker) to stop.
    bool stopRequested() const;
    void startStripThread(void* buffer, int startY, int countY);

    QString _exportPath;
    int _wantBitDepth;
    std::shared_ptr<const RawImage> _image;
    const RawImage& _rawImage;
    int _mixChannelCount;
    int _imageColorSpace;
    Qv_ColorProfileIF* _labProfile = nullptr;
    Qv_ColorProfileIF* _xyzProfile = nullptr;
    Qv_ColorProfileIF* _sourceProfile = nullptr;
    Qv_ColorProfileIF* _spectralProfile = nullptr;
    int _imageType;
    double _imageColorTemp;
    QVector<double> _whiteBalance;
    Placement m_placement;
    int _imageObserver;
    int _imageIlluminant;
    QString _imageIlluminantName;
    Qv_ColorProfileIF* _imageProfile = nullptr;
    Qv_ColorProfileIF* _workProfile = nullptr;
    int _workRenderIntent;
    bool _useOutputProfile;
    int _outputType;
    Qv_ColorProfileIF* _outputProfile = nullptr;
    int _outputRenderIntent;
    int _monitorRenderIntent;
    std::unique_ptr<SPECTRUM> _illuminantSpectrum;
    // Why the light file named cannot be weighed under; empty when it can or none is named.
    QString _lightFailure;
    // Why a working-space or output profile the set-up names did not open for the caller;
    // empty when each one used did.
    QString _profileFailure;
    SpotListIF* _spotList = nullptr;
    // Why the spots cannot be mixed (no list above) or why their mix failed; empty while it can be.
    QString _mixFailure;
    std::unique_ptr<bool[]> _channelActive;
    Qv_Tarvik_CancelFlag _cancel;
    int _runningStrips = 0;
    QMutex _stripMutex;
    QVector<double> _stripFractions;
    QVector<int> _stripStarts;
    QVector<int> _stripCounts;
    QList<Qv_Tarvik_ExportStripWorker*> _strips;
    QList<QThread*> _stripThreads;
    QWaitCondition _stripsDone;
    QMutex _waitMutex;
    QMutex _progressMutex;
    QString _tempProfilePath;
    bool _succeeded = false;
    QString _failure;
    QThread* _thread = nullptr;
};
