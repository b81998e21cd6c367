#include "image/envi/CBinaryFileTulvo.h"
#include "colour/framework/io/OpenedFileNames.h"

#include "colour/maths/files/OpenedFile.h"
#include "image/core/ContainerLimits.h"
#include "image/core/RawImage.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>

namespace {

// A header is a short text; anything far larger is not one.
constexpr qint64 cMaxHeaderBytes = 16 * 1024 * 1024;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A decimal number at `from` (leading white space skipped), in the C locale whatever the
// user's locale.
bool numberAt(const QByteArray& text, int from, double* out)
{
    const char* p = text.constData() + from;
    const char* end = text.constData() + text.size();
    while (p < end && isBlank(*p))
        ++p;
    if (p < end && *p == '+')
        ++p;
    double value = 0.0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

// The integer behind `key` at its first occurrence, truncated toward zero.
bool countAfter(const QByteArray& text, const char* key, int* out)
{
    const int at = text.indexOf(key);
    double value = 0.0;
    if (at < 0 || !numberAt(text, at + int(std::strlen(key)), &value))
        return false;
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return false;
    *out = int(value);
    return true;
}

// The word behind `key` (an optional key: absent gives an empty text).
QByteArray wordAfter(const QByteArray& text, const char* key)
{
    const int at = text.indexOf(key);
    if (at < 0)
        return QByteArray();
    int p = at + int(std::strlen(key));
    while (p < text.size() && isBlank(text.at(p)))
        ++p;
    int e = p;
    while (e < text.size() && !isBlank(text.at(e)))
        ++e;
    return text.mid(p, e - p).toLower();
}

// The value of the "wavelength units" key, trimmed, or an empty text where the header has no
// such key. The key is matched at the start of a line in any case and with any blanks around
// the equals sign, as the format's writers put it.
QByteArray wavelengthUnits(const QByteArray& text)
{
    const QByteArray lower = text.toLower();
    const QByteArray key = "wavelength units";
    for (int at = lower.indexOf(key); at >= 0; at = lower.indexOf(key, at + 1)) {
        int before = at - 1;
        while (before >= 0 && (text.at(before) == ' ' || text.at(before) == '\t'))
            --before;
        if (before >= 0 && text.at(before) != '\n' && text.at(before) != '\r')
            continue;
        int p = at + key.size();
        while (p < text.size() && (text.at(p) == ' ' || text.at(p) == '\t'))
            ++p;
        if (p >= text.size() || text.at(p) != '=')
            continue;
        int end = text.indexOf('\n', p);
        if (end < 0)
            end = text.size();
        return text.mid(p + 1, end - p - 1).trimmed();
    }
    return QByteArray();
}

// Nanometres per unit of the header's wavelengths, or 0 for a unit that is no length this
// reader can turn into nanometres (wavenumbers, frequencies, band indexes, unknown). A header
// that names no unit is read in nanometres.
double nanometresPer(const QByteArray& units)
{
    const QString u = QString::fromUtf8(units).toLower();
    const auto is = [&u](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (u == QLatin1String(name))
                return true;
        return false;
    };
    if (u.isEmpty() || is({"nm", "nanometers", "nanometres", "nanometer", "nanometre"}))
        return 1.0;
    // The micro sign and the Greek small mu both stand for micro.
    if (is({"um", "micrometers", "micrometres", "micrometer", "micrometre", "microns", "micron"}) ||
        u == QString(QChar(0x00B5)) + QLatin1Char('m') || u == QString(QChar(0x03BC)) + QLatin1Char('m'))
        return 1000.0;
    return 0.0;
}

// 1 is the format's own code for 8-bit unsigned samples; 8 is read as the same, as files of
// this program's family write it.
bool isByteType(int dataType)
{
    return dataType == 1 || dataType == 8;
}

int bytesPerSample(int dataType)
{
    if (dataType == 4)
        return 4;
    if (isByteType(dataType))
        return 1;
    // Of the types above 8 only 12 holds 16-bit unsigned samples; 9, 13, 14 and 15 hold
    // complex or wider numbers that cannot be read as 16-bit values.
    if (dataType == 12)
        return 2;
    return 0;
}

// Percent to the stored 16-bit value, limited to 0..65535 (a value outside 0..100 % or one that
// is not a number does not wrap round).
quint16 encodePercent(float percent)
{
    const double v = double(percent) * 655.35;
    if (!(v > 0.0))
        return 0;
    if (v >= 65535.0)
        return 65535;
    return quint16(v);
}

} // namespace

CBinaryFileTulvo::CBinaryFileTulvo()
{
    _swapBytes = 1;
    reset();
}

void CBinaryFileTulvo::reset()
{
    _width = 0;
    _height = 0;
    _dataType = 0;
    _bands = 0;
    _wavelengths.clear();
    _data.clear();
    _interleave = cBIL;
    _bigEndianData = false;
    _headerOffset = 0;
}

bool CBinaryFileTulvo::open(const char* path)
{
    reset();
    if (_trace)
        std::fprintf(stderr, "CBinaryFileTulvo - File '%s'\n", path ? path : "");
    return CBinaryFile::open(path);
}

QString CBinaryFileTulvo::dataPathFor(const QString& headerPath)
{
    QString dataPath = headerPath;
    dataPath.replace(QLatin1String(".hdr"), QLatin1String(".raw"), Qt::CaseSensitive);
    return dataPath;
}

bool CBinaryFileTulvo::readHeader(const char* path)
{
    _width = _height = _dataType = _bands = 0;
    _wavelengths.clear();
    _interleave = cBIL;
    _bigEndianData = false;
    _headerOffset = 0;

    QFile file(QString::fromUtf8(path ? path : ""));
    if (!file.open(QIODevice::ReadOnly) || file.size() > cMaxHeaderBytes)
        return false;
    const QByteArray text = file.readAll();

    int width = 0, bands = 0, height = 0, dataType = 0;
    if (!countAfter(text, "samples = ", &width) || !countAfter(text, "bands = ", &bands) ||
        !countAfter(text, "lines = ", &height) || !countAfter(text, "data type = ", &dataType))
        return false;
    if (width <= 0 || height <= 0 || bands <= 0 || dataType <= 0)
        return false;

    // One wavelength per line, starting on the line after the key; the first letter of the key
    // is left out so that "Wavelength" and "wavelength" both match.
    int at = text.indexOf("avelength = {");
    if (at < 0)
        return false;
    const QByteArray units = wavelengthUnits(text);
    const double scale = nanometresPer(units);
    if (scale == 0.0) {
        // The unit as the header writes it, shortened: it is the file's text, not ours.
        QString named = QString::fromUtf8(units.left(40));
        if (units.size() > 40)
            named += QChar(0x2026);
        return fail(QCoreApplication::translate("Image", "the hyperspectral header gives its wavelengths in "
                                                         "\"%1\": only nanometres or micrometres can be read")
                        .arg(named));
    }
    QVector<float> wavelengths;
    for (int b = 0; b < bands; ++b) {
        const int lineFeed = text.indexOf('\n', at);
        if (lineFeed < 0)
            return false;  // fewer lines than bands: this also bounds the list by the text
        at = lineFeed + 1;
        double value = 0.0;
        if (!numberAt(text, at, &value))
            return false;
        wavelengths.append(float(value * scale));
    }

    // The sample order, byte order and data offset, when the header gives them; without them
    // the data are band-interleaved by line, little-endian, from the first byte.
    const QByteArray interleave = wordAfter(text, "interleave = ");
    if (interleave == "bsq")
        _interleave = cBSQ;
    else if (interleave == "bip")
        _interleave = cBIP;
    else if (!interleave.isEmpty() && interleave != "bil")
        return false;
    if (text.contains("byte order = ")) {
        int order = 0;
        if (!countAfter(text, "byte order = ", &order) || (order != 0 && order != 1))
            return false;
        _bigEndianData = order == 1;
    }
    if (text.contains("header offset = ")) {
        int offset = 0;
        if (!countAfter(text, "header offset = ", &offset) || offset < 0)
            return false;
        _headerOffset = quint64(offset);
    }

    _width = width;
    _height = height;
    _bands = bands;
    _dataType = dataType;
    _wavelengths = wavelengths;
    return true;
}

bool CBinaryFileTulvo::checkData(const char* path)
{
    OpenedFile file;
    quint64 recordBytes = 0;
    return openData(path, file, recordBytes);
}

bool CBinaryFileTulvo::openData(const char* path, OpenedFile& file, quint64& recordBytes)
{
    const int sampleBytes = bytesPerSample(_dataType);
    // Only the three encodings this reader knows: 32-bit float, 8-bit and 16-bit unsigned.
    if (sampleBytes == 0)
        return fail(QCoreApplication::translate("Image", "the hyperspectral header gives data type %1: only "
                                                         "8-bit or 16-bit unsigned or 32-bit float samples "
                                                         "can be read")
                        .arg(_dataType));
    if (_width <= 0 || _height <= 0 || _bands <= 0 || _wavelengths.size() != _bands)
        return false;
    const QString headerPath = QString::fromUtf8(path ? path : "");
    const QString dataPath = dataPathFor(headerPath);
    if (dataPath == headerPath)
        return false;  // the header itself is no data file

    file = openForReading(dataPath);
    if (!file.isOpen())
        return false;

    const quint64 width = quint64(_width);
    const quint64 height = quint64(_height);
    const quint64 bands = quint64(_bands);
    // Every count is checked against the real data, and against what the buffers can hold,
    // before anything is allocated: a short header with a large sparse data file passes the
    // first check only.
    const quint64 resampled = RawImage::bufferBytes(2, width, height, cTargetBands);
    if (resampled == 0 || !fitsQtContainer(resampled / 2, 2))
        return failTooLarge();
    // The lookup holds 16-bit band numbers: more bands than that cannot be addressed.
    if (_bands > 65536)
        return false;
    const quint64 recordSamples = bands * width;  // < 2^47: bands up to 2^16, width below 2^31
    recordBytes = recordSamples * quint64(sampleBytes);
    const quint64 fileSize = file.size();
    if (_headerOffset > fileSize || recordBytes > (fileSize - _headerOffset) / height)
        return false;
    // One line of every band is held at a time; a line longer than any buffer can be is refused.
    if (!fitsQtContainer(recordBytes, 1))
        return failTooLarge();
    return true;
}

bool CBinaryFileTulvo::readData(const char* path)
{
    OpenedFile file;
    quint64 recordBytes = 0;
    if (!openData(path, file, recordBytes))
        return false;
    const int sampleBytes = bytesPerSample(_dataType);
    const quint64 width = quint64(_width);
    const quint64 height = quint64(_height);
    const quint64 bands = quint64(_bands);
    for (int j = 0; j < cTargetBands; ++j) {
        const double target = 400.0 + 10.0 * j;
        double best = 99.0;
        WavelengthsLookup[j] = 0;
        for (int b = 0; b < _bands; ++b) {
            const double distance = std::fabs(double(_wavelengths[b]) - target);
            if (distance < best) {
                best = distance;
                WavelengthsLookup[j] = quint16(b);
            }
        }
    }
    _data.clear();
    std::unique_ptr<uchar[]> record(new (std::nothrow) uchar[recordBytes]);
    if (!record)
        return failOutOfMemory();
    _data.resize(int(width * height * cTargetBands));
    const quint64 rowBytes = width * quint64(sampleBytes);

    for (quint64 y = 0; y < height; ++y) {
        if (_interleave == cBSQ) {
            // One row of each band plane, gathered into the band-interleaved order.
            for (quint64 b = 0; b < bands; ++b) {
                if (!file.readAt(_headerOffset + (b * height + y) * rowBytes, record.get() + b * rowBytes, rowBytes))
                    return false;
            }
        } else {
            if (!file.readAt(_headerOffset + y * recordBytes, record.get(), recordBytes))
                return false;
        }
        quint16* out = _data.data() + y * width * cTargetBands;
        for (quint64 x = 0; x < width; ++x) {
            for (int j = 0; j < cTargetBands; ++j) {
                const quint64 b = WavelengthsLookup[j];
                const quint64 index = _interleave == cBIP ? x * bands + b : b * width + x;
                const uchar* s = record.get() + index * quint64(sampleBytes);
                float percent = 0.0f;
                if (_dataType == 4) {
                    quint32 bits = _bigEndianData ? qFromBigEndian<quint32>(s) : qFromLittleEndian<quint32>(s);
                    float value;
                    std::memcpy(&value, &bits, 4);
                    percent = value * 100.0f;
                } else if (isByteType(_dataType)) {
                    percent = float(s[0] / 2.55);
                } else {
                    const quint16 value = _bigEndianData ? qFromBigEndian<quint16>(s) : qFromLittleEndian<quint16>(s);
                    percent = float(value / 40.95);
                }
                *out++ = encodePercent(percent);
            }
        }
        reportProgress(double(y + 1) / double(height));
    }
    _bands = cTargetBands;
    return true;
}

bool CBinaryFileTulvo::readImage(int width, int height, int channels, short* out)
{
    if (width != _width || height != _height)
        return false;
    if (height == 0)
        return true;
    return copyDecodedImage(_data.constData(), quint64(_data.size()), width, height, channels, sizeof(quint16), out);
}
