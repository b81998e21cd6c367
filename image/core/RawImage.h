#pragma once

#include "image/core/RawImageIF.h"

// The one implementation of RawImageIF: pixels and their shape alone. What the file says of them
// (camera, resolution, orientation) is its header's (ImageHeader).
class RawImage : public RawImageIF
{
public:
    // Largest pixel buffer accepted from any source (allocate, the byte form, the loaders): 4 GiB.
    static constexpr quint64 cMaxBufferBytes = quint64(1) << 32;
    static constexpr int cExtraSize = 60;
    static constexpr int cHeaderSize = 248;
    static constexpr int cTrailerSize = 7;

    RawImage() = default;
    RawImage(const RawImageIF& source);
    RawImage(const RawImage& source);
    RawImage& operator=(const RawImage& source);
    RawImage(RawImage&& source) noexcept { swap(source); }
    RawImage& operator=(RawImage&& source) noexcept
    {
        swap(source);
        return *this;
    }
    ~RawImage() override;

    void swap(RawImage& other) noexcept;

    // Pixel bytes of an image with these sizes, or 0 when the sizes are out of range: the sample
    // type is not 1 to 3, a size is 0, the sample count reaches 2^32 or the bytes exceed the cap.
    static quint64 bufferBytes(int sampleType, quint64 width, quint64 height, quint64 channels);
    static int sampleTypeForBits(int bitsPerSample);

    void fromByteArray(const QByteArray& bytes) override;
    QByteArray toByteArray() const override;
    // Leaves the image empty (sample type 0) when the sizes are out of range or memory is short.
    void allocate(uint width, uint height, ushort channels, ushort bitsPerSample) override;
    bool freeData() override;
    void setData(const uchar* data) override;
    void setData(const ushort* data) override;
    void setData(const float* data) override;
    uchar getSample8(uint index) const override { return _data[index]; }
    ushort getSample16(uint index) const override { return reinterpret_cast<const ushort*>(_data)[index]; }
    float getSample32(uint index) const override { return reinterpret_cast<const float*>(_data)[index]; }
    const uchar* getRow8(uint y) const override { return _data + quint64(y) * getBytesPerRow(); }
    uchar* getRow8(uint y) override { return _data + quint64(y) * getBytesPerRow(); }
    const ushort* getRow16(uint y) const override { return reinterpret_cast<const ushort*>(getRow8(y)); }
    ushort* getRow16(uint y) override { return reinterpret_cast<ushort*>(getRow8(y)); }
    const float* getRow32(uint y) const override { return reinterpret_cast<const float*>(getRow8(y)); }
    float* getRow32(uint y) override { return reinterpret_cast<float*>(getRow8(y)); }
    uchar getValue8(uint x, uint y, uint c) const override { return getSample8(index(x, y, c)); }
    ushort getValue16(uint x, uint y, uint c) const override { return getSample16(index(x, y, c)); }
    float getValue32(uint x, uint y, uint c) const override { return getSample32(index(x, y, c)); }
    uchar getValue16As8(uint x, uint y, uint c) const override { return uchar(getValue16(x, y, c) >> 8); }
    const uchar* getPixel8(uint x, uint y) const override { return _data + index(x, y, 0); }
    uchar* getPixel8(uint x, uint y) override { return _data + index(x, y, 0); }
    const ushort* getPixel16(uint x, uint y) const override
    {
        return reinterpret_cast<const ushort*>(_data) + index(x, y, 0);
    }
    ushort* getPixel16(uint x, uint y) override { return reinterpret_cast<ushort*>(_data) + index(x, y, 0); }
    const float* getPixel32(uint x, uint y) const override
    {
        return reinterpret_cast<const float*>(_data) + index(x, y, 0);
    }
    float* getPixel32(uint x, uint y) override { return reinterpret_cast<float*>(_data) + index(x, y, 0); }
    void setValue8(uint x, uint y, uint c, uchar value) override { _data[index(x, y, c)] = value; }
    void setValue16(uint x, uint y, uint c, ushort value) override
    {
        reinterpret_cast<ushort*>(_data)[index(x, y, c)] = value;
    }
    void setValue32(uint x, uint y, uint c, float value) override
    {
        reinterpret_cast<float*>(_data)[index(x, y, c)] = value;
    }
    const char* getInfo() const override;
    int getSampleType() const override { return _sampleType; }
    quint32 getWidth() const override { return _width; }
    quint32 getHeight() const override { return _height; }
    quint16 getChannels() const override { return _channels; }
    quint16 getBitsPerSample() const override;
    quint16 getBytesPerSample() const override;
    quint32 getBytesPerRow() const override;
    bool getMinMax(int* min, int* max, int count) const override;

    // Bytes of the pixel buffer (height × bytes per row), 0 when empty.
    quint64 getDataSize() const;

    uchar* _data = nullptr;
    qint32 _sampleType = 0;
    quint32 _width = 0;
    quint32 _height = 0;
    quint16 _channels = 0;
    uchar _extra[cExtraSize] = {};

private:
    // How the buffer was had (PixelMemory), for its release.
    quint64 _mapped = 0;

    quint32 index(uint x, uint y, uint c) const { return (y * _width + x) * _channels + c; }
    void copyPixelsFrom(const void* data);
};
