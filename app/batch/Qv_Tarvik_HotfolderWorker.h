#pragma once

#include "app/Qv_Tarvik_ImageParameter.h"
#include "app/densitometer/Qv_Tarvik_ConversionSteps.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class Image;
class QFileInfo;
class TiffRows;
class QThread;
class Qv_ColorProfileIF;
class RawImage;
struct SPECTRUM;

// The work of one active hot folder: polls the input folder, converts every file that has
// settled into a TIFF in the processed folder with the stored image parameter, has exiftool
// copy the source's metadata into it, and moves the source to the done folder (or, when it
// failed, the error folder). process() runs once in a thread of its own until cancelled.
class Qv_Tarvik_HotfolderWorker : public QObject
{
    Q_OBJECT

public:
    Qv_Tarvik_HotfolderWorker(const Qv_Tarvik_ImageParameter& imageParameter, const QString& inputFolderPath,
                              const QString& processedFolderPath, const QString& doneFolderPath,
                              const QString& errorFolderPath);
    ~Qv_Tarvik_HotfolderWorker() override;

    Qv_Tarvik_HotfolderWorker(const Qv_Tarvik_HotfolderWorker&) = delete;
    Qv_Tarvik_HotfolderWorker& operator=(const Qv_Tarvik_HotfolderWorker&) = delete;

    static constexpr int cPollMs = 100;
    static constexpr int cSettleMs = 500;
    static constexpr int cRowsPerStrip = 100;
    // Rows converted and written at a time within a strip; divides cRowsPerStrip.
    static constexpr int cSharedBandRows = 20;
    // How long the metadata copy may take before it is given up.
    static constexpr int cExiftoolTimeoutMs = 60000;

    // The next file name whose size and modification time stayed the same over the settling
    // time, or empty.
    QString imageNameToProcess() const;
    bool processImage(const QString& sourcePath, const QString& outputPath);
    Image* loadImage(const QString& path) const;
    bool saveImage(const RawImage* pixels, const Qv_ColorProfileIF* sourceProfile, const char* iptc,
                   unsigned iptcSize, const QString& outputPath);
    // The same for a TIFF read strip by strip while it is converted.
    bool saveRows(TiffRows& rows, const Qv_ColorProfileIF* sourceProfile, const char* iptc, unsigned iptcSize,
                  const QString& outputPath);
    // What an image with this source profile is converted from and into for the file's pixels;
    // false when there is no conversion (spot outputs, a missing profile).
    bool chainSetup(const Qv_ColorProfileIF* sourceProfile,
                    Qv_Tarvik_ConversionSteps::ChainSetup& setup) const;
    static QString uniqueFilePath(const QString& path);
    static QString tifFilePath(const QString& path);

public slots:
    void process();
    void requestCancel();

signals:
    void finished();
    void progress(double progressFraction);
    void processing(QString imageName);
    void succeeded(QString imageName);
    void error(QString imageName);

private:
    // Where the converting threads find the rows of the image: pixels gives the image's shape
    // (and, loaded whole, its rows); rows(worker, startY) the image and row that hold startY
    // for that thread; read, when set, fetches a strip's rows first.
    struct Source
    {
        const RawImage* pixels = nullptr;
        std::function<bool(int worker, int startY, int rows)> read;
        std::function<std::pair<const RawImage*, int>(int worker, int startY)> rows;
    };
    bool writeTiff(const Source& from, const Qv_ColorProfileIF* sourceProfile, const char* iptc, unsigned iptcSize,
                   const QString& outputPath);
    static int threadsFor(int height);

    struct FileState
    {
        qint64 size = -1;
        qint64 modified = 0;
        bool operator==(const FileState& o) const { return size == o.size && modified == o.modified; }
    };
    static FileState stateOf(const QFileInfo& info);
    // The file is still as it was when imageNameToProcess() found it settled.
    bool isUnchanged(const QString& path) const;
    bool isCancelled() const;
    // Cancelled, or the program asked the worker's thread own to stop.
    bool isCancelled(const QThread* own) const;
    // Sleeps in short steps; false when cancelled meanwhile.
    bool pause(int ms) const;
    void copyMetadata(const QString& sourcePath, const QString& outputPath) const;
    static bool cancelCallback(void* user);
    static void progressCallback(void* user, double fraction);

    QString _inputFolderPath;
    QString _processedFolderPath;
    QString _doneFolderPath;
    QString _errorFolderPath;
    bool _cancelRequested = false;
    mutable QMutex _mutex;
    Qv_ColorProfileIF* _labProfile = nullptr;
    Qv_ColorProfileIF* _xyzProfile = nullptr;
    Qv_ColorProfileIF* _rgbProfile = nullptr;
    Qv_ColorProfileIF* _cmykProfile = nullptr;
    int _wantBitDepth;
    int _imageType;
    double _imageColorTemp;
    int _imageIlluminant;
    std::unique_ptr<SPECTRUM> _illuminantSpectrum;
    Qv_ColorProfileIF* _imageProfile = nullptr;
    Qv_ColorProfileIF* _workProfile = nullptr;
    int _workRenderIntent;
    bool _useOutputProfile;
    int _outputType;
    Qv_ColorProfileIF* _outputProfile = nullptr;
    int _outputRenderIntent;
    mutable FileState _settled;
};
