#pragma once

#include "app/core/Qv_Tarvik_CancelFlag.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"

#include <QImage>
#include <QObject>

class RawImage;
class SpotListIF;

// Mixes the spot tints of a band of rows of an image into RGB through a prepared spot list,
// writing those rows of the result. The image, the result and the list belong to the result
// worker, which waits until every strip has reported its end before it uses them again.
class Qv_Tarvik_MixStripWorker : public QObject
{
    Q_OBJECT

public:
    Qv_Tarvik_MixStripWorker(const RawImage& image, QImage& result, int channels, int startY, int countY,
                             SpotListIF* spotList, const bool* activeChannels);
    ~Qv_Tarvik_MixStripWorker() override;

    Qv_Tarvik_MixStripWorker(const Qv_Tarvik_MixStripWorker&) = delete;
    Qv_Tarvik_MixStripWorker& operator=(const Qv_Tarvik_MixStripWorker&) = delete;

    // The status of the mix that failed (its rows from there on were not drawn), or 0; read once
    // the strip has ended.
    short mixStatus() const { return m_mixStatus; }

public slots:
    void process();
    void requestCancel();

signals:
    void progress(int startY, int countY, int permille, bool isCancelling);
    void finished();

private:
    void mixStrip();
    bool isCancelled();

    const RawImage& m_image;
    QImage& m_result;
    int m_channels;
    int m_startY;
    int m_countY;
    SpotListIF* m_spotList;
    bool* m_activeChannels;
    Qv_Tarvik_CancelFlag m_cancel;
    int m_permille = 0;
    short m_mixStatus = 0;
};
