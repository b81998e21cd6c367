/*
 * Keeps one image's pixels in a single PixelMemory buffer, sized by bufferBytes, with width,
 * height, channels and sample type set only once that buffer exists. Refused sizes or short memory
 * leave the image empty with sample type 0 and a null buffer. Copies and assignment go through the
 * RawImageIF constructor and swap. The byte form is a 248-byte little-endian header, the pixels
 * and a zeroed 7-byte trailer.
 */
#include "image/core/RawImage.h"

#include "image/core/ContainerLimits.h"
#include "image/core/PixelMemory.h"

#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

// The byte form copies the buffer as it is, so its 16-bit and float samples are little-endian only
// because memory is.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the byte form stores samples little-endian as held in memory");

namespace {

// Sample types 1 to 3 are 8-bit, 16-bit and float; any other type gives 0, which bufferBytes takes
// as out of range.
int bytesForSampleType(int sampleType)
{
    switch (sampleType) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    default: return 0;
    }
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
    // The extra bytes come only from another RawImage; from any other RawImageIF they stay zero.
    if (auto* raw = dynamic_cast<const RawImage*>(&source))
        std::memcpy(_extra, raw->_extra, sizeof(_extra));
    // A source of sample type 0 gives an empty copy; if allocate refuses, _data stays null and
    // nothing is copied.
    if (source.getSampleType() == 0)
        return;
    allocate(source.getWidth(), source.getHeight(), source.getChannels(), source.getBitsPerSample());
    if (_data)
        std::memcpy(_data, source.getRow8(0), getDataSize());
}

RawImage::RawImage(const RawImage& source) : RawImage(static_cast<const RawImageIF&>(source)) {}

RawImage& RawImage::operator=(const RawImage& source)
{
    // Copy-and-swap: the old buffer ends up in copy and is released by its destructor, and
    // self-assignment works because the copy is made before the swap.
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
    // Example: 30000 × 20000 pixels × 4 channels is 2.4e9 samples, under 2^32, but at 2 bytes each
    // 4.8e9 bytes reaches the 4 GiB cap, so 0.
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

quint64 RawImage::getDataSize() const
{
    if (!_data)
        return 0;
    // getBytesPerRow fits 32 bits because the whole buffer stays under the 4 GiB cap.
    return quint64(_height) * getBytesPerRow();
}

void RawImage::allocate(uint width, uint height, ushort channels, ushort bitsPerSample)
{
    // Freed first, so a refused size or a failed allocation leaves the image empty rather than
    // holding the old pixels.
    freeData();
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
    // Reports whether there were pixels to free; the state is reset either way.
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
    // The source must hold at least getDataSize() bytes; a null pointer on either side copies
    // nothing.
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
    // Any type other than 2 or 3, the empty type 0 among them, reads as 8 bits.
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
    // Float and empty images are not scanned, so each channel asked for reports 65535 as minimum
    // and 0 as maximum.
    if (!min || !max || count < 0 || _channels < count)
        return false;
    const int n = std::min<int>(_channels, 3);
    int lo[3] = {65535, 65535, 65535};
    int hi[3] = {0, 0, 0};
    if (_data && (_sampleType == 1 || _sampleType == 2)) {
        const quint64 samples = quint64(_width) * _height * _channels;
        for (quint64 i = 0; i < samples; ++i) {
            // Samples are interleaved, so the index modulo the channel count is the channel;
            // channels past the third are skipped.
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
    // Header, pixels and trailer must fit one QByteArray.
    if (!fitsQtContainer(length + cHeaderSize + cTrailerSize, 1))
        return QByteArray();  // QByteArray cannot hold it
    char header[cHeaderSize] = {};
    char* p = header;
    // Layout: bytes 0 to 7 zero, token at 8, version 1 at 16, sample type at 24, width 28, height
    // 32, channels 36, extra bytes 176 to 235, pixel length at 240.
    std::memcpy(p + 8, StructIF::cRawImageToken, 8);
    putLE<qint32>(p + 16, 1);
    putLE<qint32>(p + 24, _sampleType);
    putLE<quint32>(p + 28, _width);
    putLE<quint32>(p + 32, _height);
    putLE<quint16>(p + 36, _channels);
    // The places of a resolution (38 to 47) and of a camera make and model (48 to 175) stay
    // zero: those are the file's header's, and whoever reads the form back has the file.
    std::memcpy(p + 176, _extra, cExtraSize);
    putLE<qint64>(p + 240, qint64(length));
    // The array is zero-filled, which gives the trailer its zeros.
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
    // Shorter than a header, without the token at 8, or of a version other than 1: the image stays
    // empty.
    if (size < quint64(cHeaderSize) || std::memcmp(p + 8, StructIF::cRawImageToken, 8) != 0 ||
        getLE<qint32>(p + 16) != 1)
        return;
    // The byte form may come from a file: every size is checked against the array before use.
    const qint32 type = getLE<qint32>(p + 24);
    const quint32 width = getLE<quint32>(p + 28);
    const quint32 height = getLE<quint32>(p + 32);
    const quint16 channels = getLE<quint16>(p + 36);
    // The length is recomputed from the shape rather than read from offset 240, and bufferBytes
    // refuses a bad type, a zero size or more than the cap.
    const quint64 length = bufferBytes(type, width, height, channels);
    // The pixels must fit after the header; the trailer is not required.
    if (length == 0 || size - cHeaderSize < length)
        return;
    _data = PixelMemory::allocate(length, _mapped);
    if (!_data)
        return;
    _sampleType = type;
    _width = width;
    _height = height;
    _channels = channels;
    // Older forms hold a resolution and camera names as well: the file's header gives them.
    std::memcpy(_extra, p + 176, cExtraSize);
    std::memcpy(_data, p + cHeaderSize, length);
}

RawImageIF* RawImageIF::create()
{
    return new RawImage;
}

RawImageIF* RawImageIF::create(uint width, uint height, ushort channels, ushort bitsPerSample)
{
    // The image may come back empty when allocate refuses the sizes or memory is short.
    auto* image = new RawImage;
    image->allocate(width, height, channels, bitsPerSample);
    return image;
}

RawImageIF* RawImageIF::create(const RawImageIF& source)
{
    // Any other RawImageIF gives null here, though the RawImage constructor would accept it.
    if (!dynamic_cast<const RawImage*>(&source))
        return nullptr;
    return new RawImage(source);
}
