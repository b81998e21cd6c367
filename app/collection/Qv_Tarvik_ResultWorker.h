#pragma once

#include "app/core/Qv_Tarvik_CancelFlag.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "image/core/RawImage.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>
#include <QWaitCondition>

#include <memory>
#include <vector>

class QThread;
class Qv_ColorImageIF;
class Qv_Tarvik_MixStripWorker;
class SpotListIF;
struct SPECTRUM;

// Converts an image tab's visible region, in a thread of its own, into the RGB32 picture the
// tab shows: from the image's colour through the optional working space and output condition
// (a profile, or a spot-colour mix) to the monitor, with a map of the pixels the working or
// output condition cannot reproduce. Everything it needs is copied in the constructor, which
// runs in the tab's thread; the result travels by signal, and a cancelled worker sends none.
// The chain runs as one shared transform from the transform cache, in bands on the cores
// the process may use; the map is made only when it is wanted.
class Qv_Tarvik_ResultWorker : public QObject
{
    Q_OBJECT

public:
    static constexpr int cSpotStrips = 24;
    // A pixel of the gamut-warning map is marked when a clipped colour moved by more than this
    // (CIEDE2000): above what a press profile's own tables move a colour it can print.
    static constexpr double cGamutWarningDeltaE = 1.0;

    // The scaled view is shared with whoever made it, who must not change it any more: a new
    // view is a new image.
    Qv_Tarvik_ResultWorker(std::shared_ptr<const RawImage> scaledImage, Qv_ColorProfileIF::eColorSpace colorSpace,
                           const Qv_Tarvik_ImageParameter& parameter, const Qv_ColorProfileIF* sourceProfile,
                           const Qv_ColorProfileIF* monitorProfile, const Qv_ColorProfileIF* spectralProfile,
                           const Qv_ColorProfileIF* imageProfile, const QVector<double>& whiteBalance,
                           const Qv_ColorProfileIF* workProfile, const Qv_ColorProfileIF* outputProfile,
                           const QString& spotListPath, bool wantGamutWarningMap = true);
    // The same with a copy of the view's samples (and its extra block).
    Qv_Tarvik_ResultWorker(const RawImage& scaledImage, Qv_ColorProfileIF::eColorSpace colorSpace,
                           const Qv_Tarvik_ImageParameter& parameter, const Qv_ColorProfileIF* sourceProfile,
                           const Qv_ColorProfileIF* monitorProfile, const Qv_ColorProfileIF* spectralProfile,
                           const Qv_ColorProfileIF* imageProfile, const QVector<double>& whiteBalance,
                           const Qv_ColorProfileIF* workProfile, const Qv_ColorProfileIF* outputProfile,
                           const QString& spotListPath, bool wantGamutWarningMap = true);
    ~Qv_Tarvik_ResultWorker() override;

    Qv_Tarvik_ResultWorker(const Qv_Tarvik_ResultWorker&) = delete;
    Qv_Tarvik_ResultWorker& operator=(const Qv_Tarvik_ResultWorker&) = delete;

    // What the last makeResult() computed (read after it has returned).
    const QImage& resultImage() const { return m_result; }
    const QImage& gamutWarningMap() const { return m_gamutWarningMap; }
    bool hasSpotList() const { return m_spotList != nullptr; }
    // Why the last makeResult() of a spot mix drew no picture (no channel to mix, the list
    // unreadable or lacking a spot a channel names, a mix that failed); empty where it drew one.
    const QString& mixFailure() const { return m_mixFailure; }
    // The file the process profile was written to for the spot mixing; empty when none.
    const QString& temporaryProfilePath() const { return m_tempProfilePath; }
    // Threads the conversion may use (at least 1); all usable cores unless set.
    void setThreadCount(int threads);
    // Weighs a spectral image under this light (copied; may be null) and its failure, as its
    // tab holds them, in place of the file the constructor read: the picture is weighed under
    // the very light the tab's clouds and readouts are. Called before makeResult().
    void setLight(const SPECTRUM* light, const QString& failure);

public slots:
    void makeResult();
    // Callable from any thread.
    void requestCancel();
    // Called in the strip's own thread.
    void catchStripProgress(int startY, int countY, int permille, bool isCancelling);
    void emitProgress();

signals:
    void progress(int percent);
    // The picture alone, ahead of a map that takes long to make (the first after a change of
    // profiles): result() follows with the picture and its map.
    void picture(QImage result);
    void result(QImage result, QImage gamutWarningMap);
    // Sent before each result of a spectral set-up: why the light file it names cannot be
    // weighed under (a picture that would weigh under it is left empty), or empty.
    void lightChecked(QString failure);
    // Sent before each result: why a spot mix shows no picture, or empty (also for every set-up
    // that mixes no spots).
    void mixChecked(QString failure);
    void finished();
    void requestCancelStrip();

private:
    struct Source;

    bool isCancelled();
    void chainFrom(const Qv_ColorProfileIF* source, bool withOutput,
                   std::vector<const Qv_ColorProfileIF*>& profiles, std::vector<int>& intents) const;
    void matchResult();
    void outputResult();
    bool convertChain(Source& source, const std::vector<const Qv_ColorProfileIF*>& profiles,
                      const std::vector<int>& intents, const Qv_ColorProfileIF* monitor, int monitorIntent);
    QImage chainGamutWarningMap(const Source& source, const std::vector<const Qv_ColorProfileIF*>& profiles,
                                const std::vector<int>& intents);
    bool cameraView(Source& source, bool withOutput);
    void matchResultByStep(Source& source);
    void outputResultByStep(Source& source, Qv_ColorImageIF& output);
    // Whether the set-up mixes spots (the output is on and of a spot kind).
    bool mixes() const;
    void mixResult();
    void startStripThread(int startY, int countY);
    bool prepareSource(Source& source);
    // The profile the pixels are read through under the worker's set-up.
    const Qv_ColorProfileIF* readingProfile() const;
    void fallback(Source& source);
    // Sends the picture ahead of a map that is slow to make: the picture is whole by then.
    void sendPictureAhead();
    QImage stepGamutWarningMap(const Source& source, const std::vector<const Qv_ColorProfileIF*>& profiles,
                               const std::vector<int>& intents);
    void prepareSpotList(const Qv_Tarvik_ImageParameter& parameter, const QString& spotListPath);

    std::shared_ptr<const RawImage> m_shared; // never null
    const RawImage& m_image;
    int m_mixChannels = 0;
    Qv_ColorProfileIF::eColorSpace m_colorSpace;
    std::unique_ptr<Qv_ColorProfileIF> m_labProfile;
    std::unique_ptr<Qv_ColorProfileIF> m_xyzProfile;
    std::unique_ptr<Qv_ColorProfileIF> m_sourceProfile;
    std::unique_ptr<Qv_ColorProfileIF> m_monitorProfile;
    std::unique_ptr<Qv_ColorProfileIF> m_spectralProfile;
    std::unique_ptr<Qv_ColorProfileIF> m_imageProfile;
    int m_imageType;
    double m_colorTemp;
    QVector<double> m_whiteBalance;
    // The observer and light of spectral images: the set-up's own.
    int m_observer;
    int m_illuminant;
    QString m_illuminantName;
    std::unique_ptr<Qv_ColorProfileIF> m_workProfile;
    int m_workIntent;
    bool m_useOutputProfile;
    int m_outputType;
    std::unique_ptr<Qv_ColorProfileIF> m_outputProfile;
    int m_outputIntent;
    int m_monitorIntent;
    std::unique_ptr<SPECTRUM> m_illuminantSpectrum;
    // Why the light file named cannot be weighed under; empty when it can or none is named.
    QString m_lightFailure;
    bool m_wantGamutWarningMap = true;
    int m_threads = 1;
    QThread* m_runThread = nullptr;
    SpotListIF* m_spotList = nullptr;
    QString m_mixFailure;
    bool* m_activeChannels = nullptr;
    QImage m_result;
    QImage m_gamutWarningMap;
    Qv_Tarvik_CancelFlag m_cancel;
    // Held while a cancel is passed on to the strips, and while the strips are deleted.
    QMutex m_cancelMutex;

    // Spot-mixing strips: the count of strips that have not reported their end, guarded by
    // the wait mutex; the fractions, guarded by the strip mutex.
    int m_runningStrips = 0;
    QMutex m_stripMutex;
    QVector<double> m_stripFractions;
    QWaitCondition m_stripsDone;
    QMutex m_waitMutex;
    QList<QPair<QThread*, Qv_Tarvik_MixStripWorker*> > m_strips;
    QString m_tempProfilePath;
};
