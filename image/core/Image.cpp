#include "image/core/Image.h"

#include "image/tiff/TiffOpen.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cstring>
#include <new>
#include <tiffio.h>
#include <utility>

namespace {

char* copyBytes(const char* data, quint32 size)
{
    if (!data || size == 0)
        return nullptr;
    char* copy = new char[size];
    std::memcpy(copy, data, size);
    return copy;
}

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

// The first ten bytes; empty, with the reason in *why, when the file cannot be opened or is shorter.
QByteArray readHead(const QString& path, QString* why = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = Image::tr("the file cannot be opened for reading");
        return QByteArray();
    }
    QByteArray head = file.read(10);
    if (head.size() != 10) {
        if (why)
            *why = Image::tr("the file is too short to hold an image");
        head.clear();
    }
    return head;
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

bool isTiffHead(const QByteArray& head)
{
    return (head.at(0) == 'I' && head.at(1) == 'I') || (head.at(0) == 'M' && head.at(1) == 'M');
}

// Every JPEG starts with the start-of-image marker followed by the next marker's 0xFF; the
// first segment need not be JFIF or Exif (an ICC chunk in APP2 may come first).
bool isJpegHead(const QByteArray& head)
{
    return uchar(head.at(0)) == 0xFF && uchar(head.at(1)) == 0xD8 && uchar(head.at(2)) == 0xFF;
}

bool isPngHead(const QByteArray& head)
{
    return head.startsWith("\x89PNG\r\n\x1a\n");
}

} // namespace

Image::Image(const Image& other)
    : _debug(other._debug),
      _pixmap(other._pixmap),
      _prettyPixmap(other._prettyPixmap),
      _prettyValid(other._prettyValid),
      _prettyGamma(other._prettyGamma),
      _rawImage(other._rawImage),
      _make(other._make),
      _model(other._model),
      _isRawFile(other._isRawFile),
      _iccProfileSize(other._iccProfile ? other._iccProfileSize : 0),
      _iccProfile(copyBytes(other._iccProfile, other._iccProfileSize)),
      _iptcSize(other._iptc ? other._iptcSize : 0),
      _iptc(copyBytes(other._iptc, other._iptcSize)),
      _isQvProfile(other._isQvProfile),
      _declaresSrgb(other._declaresSrgb),
      _transferFunction(other._transferFunction),
      _exifInfo(other._exifInfo),
      _progressScale(other._progressScale),
      _progressEnd(other._progressEnd),
      _rawImageType(other._rawImageType),
      _channelNames(other._channelNames),
      _lastError(other._lastError)
{
    for (int c = 0; c < 3; ++c) {
        _prettyBlack[c] = other._prettyBlack[c];
        _prettyWhite[c] = other._prettyWhite[c];
        _prettyScale[c] = other._prettyScale[c];
    }
}

Image& Image::operator=(Image other) noexcept
{
    swap(other);
    return *this;
}

Image::~Image()
{
    delete[] _iccProfile;
    delete[] _iptc;
}

void Image::swap(Image& other) noexcept
{
    std::swap(_debug, other._debug);
    _pixmap.swap(other._pixmap);
    _prettyPixmap.swap(other._prettyPixmap);
    std::swap(_prettyValid, other._prettyValid);
    std::swap(_prettyBlack, other._prettyBlack);
    std::swap(_prettyWhite, other._prettyWhite);
    std::swap(_prettyScale, other._prettyScale);
    std::swap(_prettyGamma, other._prettyGamma);
    _rawImage.swap(other._rawImage);
    _make.swap(other._make);
    _model.swap(other._model);
    std::swap(_isRawFile, other._isRawFile);
    std::swap(_iccProfileSize, other._iccProfileSize);
    std::swap(_iccProfile, other._iccProfile);
    std::swap(_iptcSize, other._iptcSize);
    std::swap(_iptc, other._iptc);
    std::swap(_isQvProfile, other._isQvProfile);
    std::swap(_declaresSrgb, other._declaresSrgb);
    _transferFunction.swap(other._transferFunction);
    std::swap(_exifInfo, other._exifInfo);
    std::swap(_progressScale, other._progressScale);
    std::swap(_progressEnd, other._progressEnd);
    std::swap(_rawImageType, other._rawImageType);
    _channelNames.swap(other._channelNames);
    _lastError.swap(other._lastError);
}

bool Image::isCancelRequested() const
{
    return _cancelCallback && _cancelCallback(_callbackUserData);
}

void Image::reportProgress(double fraction) const
{
    if (_progressCallback)
        _progressCallback(_callbackUserData, fraction);
}

bool Image::fail(const QString& reason)
{
    if (_lastError.isEmpty())
        _lastError = reason;
    return false;
}

void Image::reset()
{
    _lastError.clear();
    _make.clear();
    _model.clear();
    _isRawFile = false;
    delete[] _iccProfile;
    _iccProfile = nullptr;
    _iccProfileSize = 0;
    delete[] _iptc;
    _iptc = nullptr;
    _iptcSize = 0;
    _isQvProfile = false;
    _declaresSrgb = false;
    _transferFunction.clear();
    _exifInfo = ExifInfo();
    _rawImageType = ImageKind::None;
    _channelNames.clear();
    _rawImage.freeData();
    _pixmap = QImage();
    _prettyPixmap = QImage();
    _prettyValid = false;
    for (int c = 0; c < 3; ++c) {
        _prettyBlack[c] = 0;
        _prettyWhite[c] = 65535;
        _prettyScale[c] = 1.0;
    }
    _prettyGamma = 1.0;
}

void Image::trimCameraNames()
{
    trimNames(_make, _model);
}

int Image::loadImage(const QString& path)
{
    reset();
    const FileReader reader = FileKinds::of(path).reader;
    bool ok = false;
    switch (reader) {
    case FileReader::Hyperspectral:
    case FileReader::PdfSeparations:
    case FileReader::TaggedSpectral:
    case FileReader::Swatch:
        ok = loadBinaryFileImage(reader, path);
        break;
    case FileReader::ByFirstBytes: {
        QString why;
        const QByteArray head = readHead(path, &why);
        if (head.isEmpty()) {
            fail(why);
            return cLoadUnreadable;
        }
        ok = loadByFirstBytes(path, head);
        break;
    }
    case FileReader::MeasurementChart:
    case FileReader::ChartDescription:
    case FileReader::CameraRaw:
        // Charts are drawn into pictures by the image tab's loader; here they are no image.
        ok = FileKinds::isMeasurementFile(path) ? fail(tr("a measurement file, not an image"))
                                                : loadRawImage(path);
        break;
    }
    trimCameraNames();
    if (ok)
        _lastError.clear();
    else
        fail(tr("the file holds no image this program can read"));
    return ok ? cLoadOk : cLoadFailed;
}

bool Image::loadByFirstBytes(const QString& path, const QByteArray& head)
{
    if (isTiffHead(head)) {
        TIFF* tiff = openTiffForReading(path);
        return tiff ? loadTiffImage(tiff, &path) : fail(tiffOpenFailure(path));
    }
    if (isJpegHead(head)) {
        if (!loadJpegImage(path))
            return false;
        loadJpegMetadata(path, &_make, &_model);
        return true;
    }
    if (isPngHead(head))
        return loadPngImage(path);
    if (loadOtherImage(path))
        return true;
    // A file that no reader recognises at all is named for a format it does not hold; the
    // reason of a format Qt knows (a truncated PNG) is kept.
    if (!QImageReader(path).canRead()) {
        _lastError.clear();
        fail(tr("not a %1 file").arg(formatName(FileKinds::suffixOf(path))));
    }
    return false;
}

void Image::getUniqueModel(const QString& path)
{
    _make.clear();
    _model.clear();
    const QByteArray head = readHead(path);
    if (head.isEmpty() || !isTiffHead(head))
        return;
    TIFF* tiff = openTiffForReading(path);
    if (!tiff)
        return;
    char* text = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_MAKE, &text) == 1 && text && *text)
        _make = QString::fromLatin1(text);
    text = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_MODEL, &text) == 1 && text && *text)
        _model = QString::fromLatin1(text);
    TIFFClose(tiff);
    trimNames(_make, _model);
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
