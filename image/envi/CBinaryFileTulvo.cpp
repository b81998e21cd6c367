#include "image/envi/CBinaryFileTulvo.h"
#include "image/envi/EnviHeader.h"
#include "image/envi/EnviPair.h"
#include "colour/framework/io/OpenedFileNames.h"

#include "colour/maths/files/OpenedFile.h"
#include "image/core/ContainerLimits.h"
#include "image/core/LoadReasons.h"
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

// The decimal number that `text` is, blanks around it aside, in the C locale whatever the user's
// locale. What is not wholly a number is refused: "55O", "5 50" or "0x226" for 550 would
// otherwise be read as the digits in front and move a band, or a count, to another value. Where
// `unit` is given, a word after the number goes there for the caller to weigh, and only that.
bool numberIn(const QByteArray& text, double* out, QByteArray* unit = nullptr)
{
    const QByteArray trimmed = text.trimmed();
    const char* p = trimmed.constData();
    const char* end = p + trimmed.size();
    if (p < end && *p == '+')
        ++p;
    double value = 0.0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value))
        return false;
    const QByteArray after = QByteArray(result.ptr, int(end - result.ptr)).trimmed();
    if (unit)
        *unit = after;
    else if (!after.isEmpty())
        return false;
    *out = value;
    return true;
}

// A header's text for a reason: at most 40 characters of it on one line. It is the file's
// text, not ours.
QString shown(const QByteArray& text)
{
    QString named = QString::fromUtf8(text.left(40)).simplified();
    if (text.size() > 40)
        named += QChar(0x2026);
    return named;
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
    EnviHeader header({"samples", "lines", "bands", "data type", "wavelength", "wavelength units", "interleave",
                       "byte order", "header offset"});
    if (!header.parse(file.read(cMaxHeaderBytes)))
        return fail(header.why());
    // Text without a single key is no header at all: the caller says so.
    if (!header.hasKeys())
        return false;

    const auto missing = [this](const char* key) {
        return fail(QCoreApplication::translate("Image", "the hyperspectral header gives no \"%1\"")
                        .arg(QLatin1String(key)));
    };
    const auto wrong = [this, &header](const char* key) {
        return fail(QCoreApplication::translate("Image", "the hyperspectral header's \"%1\" is \"%2\", which cannot "
                                                         "be used")
                        .arg(QLatin1String(key), shown(header.value(key))));
    };
    // An integer key from `least` to `most`; a number written with decimals is truncated toward
    // zero, as the format's writers read it.
    const auto whole = [&](const char* key, int least, int most, int* out) {
        if (!header.has(key))
            return missing(key);
        double value = 0.0;
        if (!numberIn(header.value(key), &value) || !(value > -2147483648.0 && value < 2147483648.0) ||
            int(value) < least || int(value) > most)
            return wrong(key);
        *out = int(value);
        return true;
    };
    constexpr int cMost = std::numeric_limits<int>::max();
    int width = 0, height = 0, bands = 0, dataType = 0;
    // The band lookup holds 16-bit band numbers: more bands than that cannot be addressed.
    if (!whole("samples", 1, cMost, &width) || !whole("lines", 1, cMost, &height) ||
        !whole("bands", 1, 65536, &bands) || !whole("data type", 1, cMost, &dataType))
        return false;

    if (!header.has("wavelength"))
        return missing("wavelength");
    const QByteArray units = header.value("wavelength units");
    const double scale = nanometresPer(units);
    if (scale == 0.0)
        return fail(QCoreApplication::translate("Image", "the hyperspectral header gives its wavelengths in "
                                                         "\"%1\": only nanometres or micrometres can be read")
                        .arg(shown(units)));
    // One wavelength a band, laid out in any way: counted before anything is split, so that the
    // work is bounded by the bands.
    const QByteArray list = header.value("wavelength");
    const int values = list.isEmpty() ? 0 : list.count(',') + 1;
    if (values != bands)
        return fail(QCoreApplication::translate("Image", "the number of values in the hyperspectral header's "
                                                         "\"wavelength\" list (%1) is not its number of bands (%2)")
                        .arg(values)
                        .arg(bands));
    QVector<float> wavelengths;
    wavelengths.reserve(bands);
    for (const QByteArray& item : list.split(',')) {
        double value = 0.0;
        QByteArray unit;
        // A wavelength may name its unit, as long as it is the header's.
        if (!numberIn(item, &value, &unit) || (!unit.isEmpty() && nanometresPer(unit) != scale))
            return fail(QCoreApplication::translate("Image", "the hyperspectral header's \"wavelength\" list holds "
                                                             "\"%1\", which is not a number")
                            .arg(shown(item.trimmed())));
        wavelengths.append(float(value * scale));
    }

    // The sample order, byte order and data offset, when the header gives them; without them
    // the data are band-interleaved by line, little-endian, from the first byte.
    if (header.has("interleave")) {
        const QByteArray interleave = header.value("interleave").toLower();
        if (interleave == "bsq")
            _interleave = cBSQ;
        else if (interleave == "bip")
            _interleave = cBIP;
        else if (interleave != "bil")
            return wrong("interleave");
    }
    if (header.has("byte order")) {
        int order = 0;
        if (!whole("byte order", 0, 1, &order))
            return false;
        _bigEndianData = order == 1;
    }
    if (header.has("header offset")) {
        int offset = 0;
        if (!whole("header offset", 0, cMost, &offset))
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

quint64 CBinaryFileTulvo::dataBytes() const
{
    const quint64 sampleBytes = quint64(bytesPerSample(_dataType));
    if (sampleBytes == 0 || _width <= 0 || _height <= 0 || _bands <= 0)
        return 0;
    quint64 bytes = sampleBytes;
    for (const quint64 count : {quint64(_width), quint64(_height), quint64(_bands)})
        if (__builtin_mul_overflow(bytes, count, &bytes))
            return 0;
    return __builtin_add_overflow(bytes, _headerOffset, &bytes) ||
                   bytes > quint64(std::numeric_limits<qint64>::max())
               ? 0
               : bytes;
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
    const QString dataPath = enviDataPathFor(headerPath);
    if (dataPath.isEmpty())
        return false;  // a header not named "*.hdr" has no data file to go with it

    file = openForReading(dataPath);
    // A pipe, a device or a folder under the data file's name is no data file, and says so; a
    // data file that is not there at all is the caller's "missing".
    if (!file.isOpen())
        return file.fault() == OpenedFile::Fault::NotRegular ? fail(openFailureReason(file)) : false;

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
                    return fail(fileShortenedReason());
            }
        } else {
            if (!file.readAt(_headerOffset + y * recordBytes, record.get(), recordBytes))
                return fail(fileShortenedReason());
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
