#pragma once

#include "image/core/ExifInfo.h"
#include "image/core/FileKinds.h"
#include "image/core/ImageHeader.h"
#include "image/core/LoadHooks.h"
#include "image/core/RawImage.h"
#include "image/core/TransferFunction.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QStringList>

#include <utility>

class QFile;

// One loaded image file: its header (what the pixels mean, camera names, embedded profile and
// IPTC bytes, Exif values), its pixels and transfer curves, and the preview made of them. An Image is a plain value used by one thread at a time
// (the hooks of a running load stay with the object, see OwnLoadHooks); it holds no QPixmap, so
// loads can run in worker threads.
class Image
{
    Q_DECLARE_TR_FUNCTIONS(Image)

public:
    // loadImage results.
    enum { cLoadUnreadable = 0, cLoadFailed = 1, cLoadOk = 2 };

    // Exchanges everything but the load hooks, which stay with each object.
    void swap(Image& other) noexcept { std::swap(*this, other); }

    // 2 loaded, 1 not loaded, 0 a file of a sniffed kind that cannot be opened or holds under 10 bytes.
    // The reader is the one the table of file kinds gives (FileKinds::imageReader).
    int loadImage(const QString& path);
    void getUniqueModel(const QString& path);

    // What the loaded image holds: the shape of its pixels, what they mean and the file's metadata.
    ImageHeader header() const;
    static bool loadICCProfileFromJPEG(const QString& path, QByteArray* profile, ExifInfo* exif,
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
    // What the file says of the pixels and carries beside them. Its size, channels, bits,
    // resolution and orientation are those of _rawImage: header() fills them in from there.
    ImageHeader _header;
    RawImage _rawImage;
    bool _isRawFile = false;
    TransferFunction _transferFunction;
    double _progressScale = 1.0;
    double _progressEnd = 1.0;
    QString _lastError;
    OwnLoadHooks _hooks;

    // Preview images of the pixels (32-bit RGB) and the preview normalisation of raw values.
    void createPixmapFromRawImage();
    bool convertToPrettyColor(double* values, int count) const;

    // Reader helpers: ask the cancel callback / report a fraction, when set.
    bool isCancelRequested() const { return _hooks.cancelRequested(); }
    void reportProgress(double fraction) const { _hooks.report(fraction); }

    // Why the last load failed, in words for the user ("the file ends before its image data");
    // empty after a load that succeeded or one that failed without a known reason.
    const QString& lastError() const { return _lastError; }
    // Keeps the first reason given during a load (the innermost reader knows it best) and
    // returns false, so that a reader can write `return fail(tr(...));`.
    bool fail(const QString& reason);

private:
    void reset();
    void trimCameraNames();
};

bool image_isCancelReqCallback(void* image);
void image_progressCallback(void* image, double fraction);
