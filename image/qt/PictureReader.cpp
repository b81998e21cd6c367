#include "image/qt/PictureReader.h"

#include "image/core/LoadReasons.h"
#include "image/core/RawImage.h"
#include "image/qt/PictureChecks.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QImage>
#include <QImageReader>

namespace {

// Why a decoded picture that is not of 32-bit pixels is refused, in words for the user.
QString depthFailure(const QImage& picture)
{
    switch (picture.format()) {
    case QImage::Format_Grayscale16:
        return QCoreApplication::translate("Image", "16-bit grey images are not supported");
    case QImage::Format_Grayscale8:
        return QCoreApplication::translate("Image", "8-bit grey images are not supported");
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return QCoreApplication::translate("Image", "black-and-white (1-bit) images are not supported");
    case QImage::Format_Indexed8:
        return QCoreApplication::translate("Image", "images with a colour palette are not supported");
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return QCoreApplication::translate("Image", "16-bit colour images are not supported");
    default:
        return QCoreApplication::translate("Image", "images of %1 bits per pixel are not supported")
            .arg(picture.depth());
    }
}

// The format a file's suffix claims, as users know it.
QString formatName(const QString& suffix)
{
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        return QStringLiteral("TIFF");
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return QStringLiteral("JPEG");
    return suffix.toUpper();
}

// The file's own account of itself, checked before a decoder believes it: a short file is
// refused as cut, and a declared size past the program's limit before anything is decoded or
// allocated for it. Empty when the file may be decoded.
QString layoutFailure(const QString& path, QImageReader& reader)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && checkPictureLayout(file) == PictureLayout::Cut)
        return fileEndsEarlyReason();
    file.close();
    const QSize declared = reader.size();
    if (declared.isValid() &&
        RawImage::bufferBytes(1, quint64(declared.width()), quint64(declared.height()), 3) == 0)
        return imageTooLargeReason(quint64(declared.width()), quint64(declared.height()));
    return QString();
}

// Tells Qt's reader to go by the file's first bytes: its name is no guide, since files come
// here by their bytes whatever their suffix, and Qt takes a ".dib" for a bitmap without its file
// header.
void byContent(QImageReader& reader)
{
    reader.setDecideFormatFromContent(true);
}

// openName opens the checked file (its descriptor's name).
bool loadPicture(const QString& openName, ImageReader& into, ImageHeader& header, RawImage& pixels)
{
    QImageReader reader(openName);
    byContent(reader);
    const QString failure = layoutFailure(openName, reader);
    if (!failure.isEmpty())
        return into.fail(failure);
    const QImage picture = reader.read();
    // Qt's BMP reader keeps the rows it could not read as they were allocated and calls the
    // picture whole: a file its owner shortened while it was read is the short file it became.
    QFile file(openName);
    if (file.open(QIODevice::ReadOnly) && checkPictureLayout(file) == PictureLayout::Cut)
        return into.fail(fileEndsEarlyReason());
    return takeQtPicture(picture, into, header, pixels);
}

} // namespace

bool PictureReader::sniff(const QByteArray& head) const
{
    // BMP; the table also sends here what no other reader's first bytes claim, for Qt's plug-ins.
    return head.startsWith("BM");
}

bool PictureReader::readHeader(const QString& path, ImageHeader& header)
{
    const QString name = openName();
    QImageReader reader(name);
    byContent(reader);
    const QString failure = layoutFailure(name, reader);
    if (!failure.isEmpty())
        return fail(failure);
    const QSize size = reader.size();
    // Taken as a number: for a damaged file a plug-in may answer with a value that is no
    // format at all.
    const int format = int(reader.imageFormat());
    // Only the formats takeQtPicture reads as they come; of any other the decoded picture
    // decides.
    const bool known = format == int(QImage::Format_RGB32) || format == int(QImage::Format_ARGB32) ||
                       format == int(QImage::Format_ARGB32_Premultiplied);
    if (!size.isValid() || size.isEmpty() || !known)
        return WholeImageReader::readHeader(path, header);
    header = ImageHeader();
    header.width = quint32(size.width());
    header.height = quint32(size.height());
    header.channels = 3;
    header.bitsPerSample = 8;
    header.kind = ImageKind::Rgb;
    return true;
}

bool PictureReader::readImage(const QString& path, ImageHeader& header, RawImage& pixels)
{
    if (loadPicture(openName(), *this, header, pixels))
        return true;
    // A file that no reader recognises at all is named for a format it does not hold; the
    // reason of a format Qt knows (a truncated PNG) is kept.
    QImageReader probe(openName());
    byContent(probe);
    if (!probe.canRead()) {
        clearWhy();
        fail(
            QCoreApplication::translate("Image", "not a %1 file").arg(formatName(FileKinds::suffixOf(path))));
    }
    return false;
}

bool takeQtPicture(const QImage& picture, ImageReader& reader, ImageHeader& header, RawImage& pixels)
{
    if (picture.isNull()) {
        qDebug("Image::loadImage(): image not loaded!");
        return false;
    }
    if (picture.depth() != 32) {
        qDebug("Image::loadImage(): wrong image depth!");
        return reader.fail(depthFailure(picture));
    }
    RawImage& raw = pixels;
    header.kind = ImageKind::Rgb;
    raw.freeData();
    raw.allocate(uint(picture.width()), uint(picture.height()), 3, 8);
    if (raw.getSampleType() == 0)
        return false;
    const int width = picture.width();
    const int height = picture.height();
    for (int y = 0; y < height; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        uchar* dst = raw.getRow8(uint(y));
        for (int x = 0; x < width; ++x, dst += 3) {
            dst[0] = uchar(qRed(src[x]));
            dst[1] = uchar(qGreen(src[x]));
            dst[2] = uchar(qBlue(src[x]));
        }
        reader.report(double(y + 1) / height);
        if (reader.cancelled())
            return false;
    }
    return true;
}
