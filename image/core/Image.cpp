#include "image/core/Image.h"

#include "image/core/ImageReader.h"
#include "image/tiff/TiffOpen.h"
#include "image/tiff/TiffReader.h"

#include <tiffio.h>
#include <utility>

namespace {

QString cutTrailingBlanks(QString text)
{
    int n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    text.truncate(n);
    return text;
}

void trimNames(QString& make, QString& model)
{
    make = cutTrailingBlanks(make);
    model = cutTrailingBlanks(model);
    if (!make.isEmpty() && model.startsWith(make, Qt::CaseSensitive)) {
        model.remove(0, make.size());
        int blanks = 0;
        while (blanks < model.size() && model.at(blanks) == QLatin1Char(' '))
            ++blanks;
        model.remove(0, blanks);
    }
}

} // namespace

bool Image::fail(const QString& reason)
{
    if (_lastError.isEmpty())
        _lastError = reason;
    return false;
}

void Image::reset()
{
    // A load starts from an empty image; what the caller set for the load itself stays.
    Image fresh;
    fresh._debug = _debug;
    fresh._progressScale = _progressScale;
    fresh._progressEnd = _progressEnd;
    // freeData keeps the reserved bytes of the pixel buffer, as every load always found them.
    _rawImage.freeData();
    fresh._rawImage.swap(_rawImage);
    *this = std::move(fresh);
}

void Image::trimCameraNames()
{
    trimNames(_header.make, _header.model);
}

int Image::loadImage(const QString& path)
{
    reset();
    QString why;
    const std::unique_ptr<ImageReader> reader = FileKinds::imageReader(path, &why);
    if (!reader) {
        fail(why);
        return cLoadUnreadable;
    }
    const bool ok = reader->read(path, *this);
    trimCameraNames();
    if (ok)
        _lastError.clear();
    else
        fail(tr("the file holds no image this program can read"));
    return ok ? cLoadOk : cLoadFailed;
}

ImageHeader Image::header() const
{
    ImageHeader header = _header;
    header.width = _rawImage.getWidth();
    header.height = _rawImage.getHeight();
    header.channels = _rawImage.getChannels();
    header.bitsPerSample = _rawImage.getBitsPerSample();
    header.xResolution = _rawImage._xResolution;
    header.yResolution = _rawImage._yResolution;
    header.resolutionUnit = _rawImage._resolutionUnit;
    header.orientation = _rawImage._orientation;
    return header;
}

void Image::getUniqueModel(const QString& path)
{
    _header.make.clear();
    _header.model.clear();
    const QByteArray head = FileKinds::headOf(path);
    if (head.isEmpty() || !TiffReader().sniff(head))
        return;
    TIFF* tiff = openTiffForReading(path);
    if (!tiff)
        return;
    char* text = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_MAKE, &text) == 1 && text && *text)
        _header.make = QString::fromLatin1(text);
    text = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_MODEL, &text) == 1 && text && *text)
        _header.model = QString::fromLatin1(text);
    TIFFClose(tiff);
    trimNames(_header.make, _header.model);
}

bool image_isCancelReqCallback(void* image)
{
    return image && static_cast<Image*>(image)->isCancelRequested();
}

void image_progressCallback(void* image, double fraction)
{
    if (image)
        static_cast<Image*>(image)->reportProgress(fraction);
}
