#include "image/core/RawImage.h"

#include "image/core/ContainerLimits.h"
#include "image/core/PixelMemory.h"

#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the byte form stores samples little-endian as held in memory");

namespace {

int bytesForSampleType(int sampleType)
{
    switch (sampleType) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    default: return 0;
    }
}

void copyText(char* field, const char* text)
{
    std::memset(field, 0, RawImage::cTextSize);
    if (text)
        std::strncpy(field, text, RawImage::cTextSize - 1);  // longer texts are cut; the last byte stays 0
}

template <typename T> void putLE(char* at, T value)
{
    qToLittleEndian(value, at);
}

template <typename T> T getLE(const char* at)
{
    return qFromLittleEndian<T>(at);
}

} // namespace

RawImage::RawImage(const RawImageIF& source)
{
    if (auto* raw = dynamic_cast<const RawImage*>(&source))
        std::memcpy(_extra, raw->_extra, sizeof(_extra));
    if (source.getSampleType() == 0)
        return;
    float xr = 0.0f, yr = 0.0f;
    if (auto* raw = dynamic_cast<const RawImage*>(&source)) {
        xr = raw->_xResolution;
        yr = raw->_yResolution;
    }
    allocate(source.getWidth(), source.getHeight(), source.getChannels(), source.getBitsPerSample(),
             source.getMake(), source.getModel(), xr, yr);
    if (auto* raw = dynamic_cast<const RawImage*>(&source)) {
        _resolutionUnit = raw->_resolutionUnit;
        _orientation = raw->_orientation;
    }
    if (_data)
        std::memcpy(_data, source.getRow8(0), getDataSize());
}

RawImage::RawImage(const RawImage& source) : RawImage(static_cast<const RawImageIF&>(source)) {}

RawImage& RawImage::operator=(const RawImage& source)
{
    RawImage copy(source);
    swap(copy);
    return *this;
}

RawImage::~RawImage()
{
    freeData();
}

void RawImage::swap(RawImage& other) noexcept
{
    std::swap(_data, other._data);
    std::swap(_mapped, other._mapped);
    std::swap(_sampleType, other._sampleType);
    std::swap(_width, other._width);
    std::swap(_height, other._height);
    std::swap(_channels, other._channels);
    std::swap(_xResolution, other._xResolution);
    std::swap(_yResolution, other._yResolution);
    std::swap(_resolutionUnit, other._resolutionUnit);
    std::swap(_orientation, other._orientation);
    std::swap(_make, other._make);
    std::swap(_model, other._model);
    std::swap(_extra, other._extra);
}

quint64 RawImage::bufferBytes(int sampleType, quint64 width, quint64 height, quint64 channels)
{
    const int bytes = bytesForSampleType(sampleType);
    if (bytes == 0 || width == 0 || height == 0 || channels == 0)
        return 0;
    // Each factor is below 2^32, so the products below cannot wrap in 64 bits before the checks.
    if (width > 0xFFFFFFFFu || height > 0xFFFFFFFFu || channels > 0xFFFFu)
        return 0;
    const quint64 pixels = width * height;
    if (pixels > 0xFFFFFFFFu)
        return 0;
    const quint64 samples = pixels * channels;
    if (samples > 0xFFFFFFFFu)
        return 0;
    const quint64 total = samples * quint64(bytes);
    if (total >= cMaxBufferBytes)
        return 0;
    return total;
}

int RawImage::sampleTypeForBits(int bitsPerSample)
{
    switch (bitsPerSample) {
    case 8: return 1;
    case 16: return 2;
    case 32: return 3;
    default: return 0;
    }
}

void RawImage::setResolution(double x, double y, quint16 unit)
{
    const bool usable = unit >= 1 && unit <= 3 && x > 0.0 && y > 0.0 && x < 1e9 && y < 1e9;
    _xResolution = usable ? float(x) : 0.0f;
    _yResolution = usable ? float(y) : 0.0f;
    _resolutionUnit = usable ? unit : 0;
}

void RawImage::setOrientation(int orientation)
{
    _orientation = orientation >= 1 && orientation <= 8 ? quint16(orientation) : 0;
}

void RawImage::copyResolution(const RawImage& from)
{
    _xResolution = from._xResolution;
    _yResolution = from._yResolution;
    _resolutionUnit = from._resolutionUnit;
}

quint64 RawImage::getDataSize() const
{
    if (!_data)
        return 0;
    return quint64(_height) * getBytesPerRow();
}

void RawImage::allocate(uint width, uint height, ushort channels, ushort bitsPerSample, const char* make,
                        const char* model, float xResolution, float yResolution)
{
    freeData();
    copyText(_make, make);
    copyText(_model, model);
    _xResolution = xResolution;
    _yResolution = yResolution;
    // A caller that gives a resolution without a unit means pixels per inch.
    _resolutionUnit = xResolution > 0.0f && yResolution > 0.0f ? 2 : 0;
    _orientation = 0;
    const int type = sampleTypeForBits(bitsPerSample);
    const quint64 bytes = bufferBytes(type, width, height, channels);
    if (bytes == 0)
        return;
    _data = PixelMemory::allocate(bytes, _mapped);
    if (!_data)
        return;
    _sampleType = type;
    _width = width;
    _height = height;
    _channels = channels;
}

bool RawImage::freeData()
{
    const bool had = _sampleType >= 1 && _sampleType <= 3 && _data;
    PixelMemory::release(_data, _mapped);
    _data = nullptr;
    _mapped = 0;
    _sampleType = 0;
    _width = 0;
    _height = 0;
    _channels = 0;
    return had;
}

void RawImage::copyPixelsFrom(const void* data)
{
    if (_data && data)
        std::memcpy(_data, data, getDataSize());
}

void RawImage::setData(const uchar* data)
{
    copyPixelsFrom(data);
}

void RawImage::setData(const ushort* data)
{
    copyPixelsFrom(data);
}

void RawImage::setData(const float* data)
{
    copyPixelsFrom(data);
}

quint16 RawImage::getBitsPerSample() const
{
    return _sampleType == 3 ? 32 : _sampleType == 2 ? 16 : 8;
}

quint16 RawImage::getBytesPerSample() const
{
    return _sampleType == 3 ? 4 : _sampleType == 2 ? 2 : 1;
}

quint32 RawImage::getBytesPerRow() const
{
    return _width * quint32(_channels) * getBytesPerSample();
}

const char* RawImage::getInfo() const
{
    // One buffer per thread, so loaders in several workers never write over each other's text.
    thread_local char info[128];
    std::snprintf(info, sizeof(info), "image width=%d, height=%d, channels=%d, bits=%d\n", int(_width), int(_height),
                  int(_channels), int(getBitsPerSample()));
    return info;
}

bool RawImage::getMinMax(int* min, int* max, int count) const
{
    if (!min || !max || count < 0 || _channels < count)
        return false;
    const int n = std::min<int>(_channels, 3);
    int lo[3] = {65535, 65535, 65535};
    int hi[3] = {0, 0, 0};
    if (_data && (_sampleType == 1 || _sampleType == 2)) {
        const quint64 samples = quint64(_width) * _height * _channels;
        for (quint64 i = 0; i < samples; ++i) {
            const int c = int(i % _channels);
            if (c >= n)
                continue;
            const int v = _sampleType == 2 ? reinterpret_cast<const ushort*>(_data)[i] : _data[i];
            lo[c] = std::min(lo[c], v);
            hi[c] = std::max(hi[c], v);
        }
    }
    // Only as many entries as the caller asked for and the image has are written.
    for (int c = 0; c < std::min(n, count); ++c) {
        min[c] = lo[c];
        max[c] = hi[c];
    }
    return true;
}

QByteArray RawImage::toByteArray() const
{
    const quint64 length = getDataSize();
    if (!fitsQtContainer(length + cHeaderSize + cTrailerSize, 1))
        return QByteArray();  // QByteArray cannot hold it
    char header[cHeaderSize] = {};
    char* p = header;
    std::memcpy(p + 8, StructIF::cRawImageToken, 8);
    putLE<qint32>(p + 16, 1);
    putLE<qint32>(p + 24, _sampleType);
    putLE<quint32>(p + 28, _width);
    putLE<quint32>(p + 32, _height);
    putLE<quint16>(p + 36, _channels);
    putLE<quint16>(p + 38, _resolutionUnit);
    putLE<float>(p + 40, _xResolution);
    putLE<float>(p + 44, _yResolution);
    std::memcpy(p + 48, _make, cTextSize);
    std::memcpy(p + 112, _model, cTextSize);
    std::memcpy(p + 176, _extra, cExtraSize);
    putLE<qint64>(p + 240, qint64(length));
    QByteArray out(int(length + cHeaderSize + cTrailerSize), '\0');
    std::memcpy(out.data(), header, cHeaderSize);
    if (length)
        std::memcpy(out.data() + cHeaderSize, _data, length);
    return out;
}

void RawImage::fromByteArray(const QByteArray& bytes)
{
    freeData();
    const quint64 size = quint64(bytes.size());
    const char* p = bytes.constData();
    if (size < quint64(cHeaderSize) || std::memcmp(p + 8, StructIF::cRawImageToken, 8) != 0 ||
        getLE<qint32>(p + 16) != 1)
        return;
    // The byte form may come from a file: every size is checked against the array before use.
    const qint32 type = getLE<qint32>(p + 24);
    const quint32 width = getLE<quint32>(p + 28);
    const quint32 height = getLE<quint32>(p + 32);
    const quint16 channels = getLE<quint16>(p + 36);
    const quint64 length = bufferBytes(type, width, height, channels);
    if (length == 0 || size - cHeaderSize < length)
        return;
    _data = PixelMemory::allocate(length, _mapped);
    if (!_data)
        return;
    _sampleType = type;
    _width = width;
    _height = height;
    _channels = channels;
    _xResolution = getLE<float>(p + 40);
    _yResolution = getLE<float>(p + 44);
    // Older byte forms leave the unit's place 0: their resolution, when set, was per inch.
    _resolutionUnit = getLE<quint16>(p + 38);
    if (_resolutionUnit > 3)
        _resolutionUnit = 0;
    if (_resolutionUnit == 0 && _xResolution > 0.0f && _yResolution > 0.0f)
        _resolutionUnit = 2;
    // The byte form keeps decoded camera raws, which are upright.
    _orientation = 0;
    std::memcpy(_make, p + 48, cTextSize);
    std::memcpy(_model, p + 112, cTextSize);
    _make[cTextSize - 1] = '\0';
    _model[cTextSize - 1] = '\0';
    std::memcpy(_extra, p + 176, cExtraSize);
    std::memcpy(_data, p + cHeaderSize, length);
}

RawImageIF* RawImageIF::create()
{
    return new RawImage;
}

RawImageIF* RawImageIF::create(uint width, uint height, ushort channels, ushort bitsPerSample, const char* make,
                               const char* model, float xResolution, float yResolution)
{
    auto* image = new RawImage;
    image->allocate(width, height, channels, bitsPerSample, make, model, xResolution, yResolution);
    return image;
}

RawImageIF* RawImageIF::create(const RawImageIF& source)
{
    if (!dynamic_cast<const RawImage*>(&source))
        return nullptr;
    return new RawImage(source);
}
