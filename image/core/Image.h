#pragma once

#include "image/core/ExifInfo.h"
#include "image/core/FileKinds.h"
#include "image/core/RawImage.h"
#include "image/core/TransferFunction.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QStringList>

class QFile;
typedef struct tiff TIFF;

// One loaded image file: pixels, camera names, embedded profile and IPTC bytes, transfer curves,
// Exif values, the kind of content, and the callbacks of a running load. An Image is a value
// used by one thread at a time; it holds no QPixmap, so loads can run in worker threads.
class Image
{
    Q_DECLARE_TR_FUNCTIONS(Image)

public:
    typedef bool (*CancelCallback)(void* user);
    typedef void (*ProgressCallback)(void* user, double fraction);

    // loadImage results.
    enum { cLoadUnreadable = 0, cLoadFailed = 1, cLoadOk = 2 };

    Image() = default;
    Image(const Image& other);
    Image& operator=(Image other) noexcept;
    ~Image();

    // Exchanges everything except the three callback fields, which stay with each object.
    void swap(Image& other) noexcept;

    // 2 loaded, 1 not loaded, 0 a file of a sniffed kind that cannot be opened or holds under 10 bytes.
    int loadImage(const QString& path);
    void getUniqueModel(const QString& path);

    // Takes over the handle and always closes it.
    bool loadTiffImage(TIFF* handle, const QString* path);
    bool loadOtherImage(const QString& path);
    // A JPEG's embedded profile and Exif values, and the Exif resolution where the file gave
    // none of its own; the camera names only where make and model are given.
    void loadJpegMetadata(const QString& path, QString* make, QString* model);
    static bool loadICCProfileFromJPEG(const QString& path, quint32* size, char** data, ExifInfo* exif,
                                       QString* make, QString* model);
    static bool loadExifFromTiffFile(ExifInfo* exif, QFile* file, quint64 ifdOffset, bool bigEndian);
    static bool loadExifFromTiffBuffer(ExifInfo* exif, const uchar* buffer, quint64 length, QString* make,
                                       QString* model);
    static bool loadExifFromIfdBuffer(ExifInfo* exif, const uchar* buffer, quint64 ifdOffset, quint64 length,
                                      bool bigEndian);
    static bool getRationalFromTiffBuf(const uchar* buffer, bool bigEndian, uint count, ExifInfo::Rational* out);
    static bool getSRationalFromTiffBuf(const uchar* buffer, bool bigEndian, uint count, ExifInfo::Rational* out);
    static bool getRationalFromTiffFile(QFile* file, quint64 offset, bool bigEndian, uint count,
                                        ExifInfo::Rational* out);
    static bool getSRationalFromTiffFile(QFile* file, quint64 offset, bool bigEndian, uint count,
                                         ExifInfo::Rational* out);
    static bool getStringFromTiffBuf(const uchar* buffer, uint count, QString* out);

    bool _debug = false;
    QImage _pixmap;
    QImage _prettyPixmap;
    bool _prettyValid = false;
    int _prettyBlack[3] = {0, 0, 0};
    int _prettyWhite[3] = {65535, 65535, 65535};
    double _prettyScale[3] = {1.0, 1.0, 1.0};
    double _prettyGamma = 1.0;
    RawImage _rawImage;
    QString _make;
    QString _model;
    bool _isRawFile = false;
    quint32 _iccProfileSize = 0;
    char* _iccProfile = nullptr;
    quint32 _iptcSize = 0;
    char* _iptc = nullptr;
    bool _isQvProfile = false;
    // The file says through its own format that its colours are sRGB, and embeds no profile: a
    // PNG's sRGB chunk (an iCCP chunk wins over it), Exif ColorSpace 1 in a JPEG or an RGB TIFF.
    // ColorSpace 0xFFFF (uncalibrated) says nothing.
    bool _declaresSrgb = false;
    TransferFunction _transferFunction;
    ExifInfo _exifInfo;
    double _progressScale = 1.0;
    double _progressEnd = 1.0;
    int _rawImageType = ImageKind::None; // an ImageKind
    // The name of each channel where the file names them (a PDF's separations); empty otherwise.
    QStringList _channelNames;
    QString _lastError;
    CancelCallback _cancelCallback = nullptr;
    ProgressCallback _progressCallback = nullptr;
    void* _callbackUserData = nullptr;

    // Preview images of the pixels (32-bit RGB) and the preview normalisation of raw values.
    void createPixmapFromRawImage();
    bool convertToPrettyColor(double* values, int count) const;

    // Reader helpers: ask the cancel callback / report a fraction, when set.
    bool isCancelRequested() const;
    void reportProgress(double fraction) const;

    // Why the last load failed, in words for the user ("the file ends before its image data");
    // empty after a load that succeeded or one that failed without a known reason.
    const QString& lastError() const { return _lastError; }
    // Keeps the first reason given during a load (the innermost reader knows it best) and
    // returns false, so that a reader can write `return fail(tr(...));`.
    bool fail(const QString& reason);

private:
    // Reads the metadata of files it streams as the loader does.
    friend class TiffRows;

    void reset();
    void trimCameraNames();
    bool loadRawImage(const QString& path);
    // A JPEG through libjpeg, decoded straight into the pixel buffer: RGB as three channels,
    // CMYK (also Adobe's inverted form) as four, so that its embedded CMYK profile applies.
    bool loadJpegImage(const QString& path);
    // A PNG through libpng, decoded straight into the pixel buffer with its embedded profile:
    // grey as one channel, colour and palette files as three, 16-bit samples kept at 16 bits.
    bool loadPngImage(const QString& path);
    // The readers of the remaining file kinds (hyperspectral, PDF, tagged spectral, swatch).
    bool loadBinaryFileImage(FileReader reader, const QString& path);
    // A file whose first bytes choose its reader: TIFF, JPEG, PNG or a picture Qt reads (BMP).
    bool loadByFirstBytes(const QString& path, const QByteArray& head);
    bool readTiffStrips(TIFF* handle, const QString* path);
    void readTiffMetadata(TIFF* handle, const QString* path);
};

bool image_isCancelReqCallback(void* image);
void image_progressCallback(void* image, double fraction);
