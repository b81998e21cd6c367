#pragma once

#include "app/core/Qv_Tarvik_CancelFlag.h"

#include <QObject>

class RawImage;
class SpotListIF;

// Mixes one band of rows of an image's spot channels into 16-bit CIELab (TIFF encoding) in the
// export's buffer. Bands write disjoint rows and share the image and the prepared spot list for
// reading.
class Qv_Tarvik_ExportStripWorker : public QObject
{
    Q_OBJECT

public:
    Qv_Tarvik_ExportStripWorker(const RawImage& image, void* buffer, int channels, int startY, int countY,
                                SpotListIF* spotList, const bool* channelActive);
    ~Qv_Tarvik_ExportStripWorker() override;

    Qv_Tarvik_ExportStripWorker(const Qv_Tarvik_ExportStripWorker&) = delete;
    Qv_Tarvik_ExportStripWorker& operator=(const Qv_Tarvik_ExportStripWorker&) = delete;

    void convertToLab();
    // The status of the mix that failed (its rows from there on were not mixed), or 0; read once
    // the band has ended.
    short mixStatus() const { return _mixStatus; }

public slots:
    void process();
    void requestCancel();

signals:
    void finished();
    void progress(int startY, int countY, int permille, bool isCancelling);

private:
    bool cancelled();

    const RawImage& _image;
    void* _buffer;
    int _channels;
    int startY;
    int countY;
    SpotListIF* _spotList;
    bool* _channelActive;
    Qv_Tarvik_CancelFlag _cancel;
    int permille = 0;
    short _mixStatus = 0;
};
