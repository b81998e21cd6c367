#pragma once

#include <QByteArray>
#include <QtGlobal>

// The pixel buffer of every loaded image: width × height pixels of interleaved samples of one
// type (8-bit unsigned, 16-bit unsigned or 32-bit float), rows without gaps. The accessors check nothing: the caller keeps its
// coordinates inside the image and picks the accessor width from getSampleType().
class RawImageIF
{
public:
    struct StructIF {
        // The byte form starts with these 8 characters (no terminator).
        static constexpr char cRawImageToken[9] = "RawImage";
    };

    virtual ~RawImageIF() = default;

    virtual void fromByteArray(const QByteArray& bytes) = 0;
    virtual QByteArray toByteArray() const = 0;
    virtual void allocate(uint width, uint height, ushort channels, ushort bitsPerSample) = 0;
    virtual bool freeData() = 0;
    virtual void setData(const uchar* data) = 0;
    virtual void setData(const ushort* data) = 0;
    virtual void setData(const float* data) = 0;
    virtual uchar getSample8(uint index) const = 0;
    virtual ushort getSample16(uint index) const = 0;
    virtual float getSample32(uint index) const = 0;
    virtual const uchar* getRow8(uint y) const = 0;
    virtual uchar* getRow8(uint y) = 0;
    virtual const ushort* getRow16(uint y) const = 0;
    virtual ushort* getRow16(uint y) = 0;
    virtual const float* getRow32(uint y) const = 0;
    virtual float* getRow32(uint y) = 0;
    virtual uchar getValue8(uint x, uint y, uint c) const = 0;
    virtual ushort getValue16(uint x, uint y, uint c) const = 0;
    virtual float getValue32(uint x, uint y, uint c) const = 0;
    virtual uchar getValue16As8(uint x, uint y, uint c) const = 0;
    virtual const uchar* getPixel8(uint x, uint y) const = 0;
    virtual uchar* getPixel8(uint x, uint y) = 0;
    virtual const ushort* getPixel16(uint x, uint y) const = 0;
    virtual ushort* getPixel16(uint x, uint y) = 0;
    virtual const float* getPixel32(uint x, uint y) const = 0;
    virtual float* getPixel32(uint x, uint y) = 0;
    virtual void setValue8(uint x, uint y, uint c, uchar value) = 0;
    virtual void setValue16(uint x, uint y, uint c, ushort value) = 0;
    virtual void setValue32(uint x, uint y, uint c, float value) = 0;
    // The text lives in a per-thread buffer: valid until the same thread calls getInfo again.
    virtual const char* getInfo() const = 0;
    virtual int getSampleType() const = 0;
    virtual quint32 getWidth() const = 0;
    virtual quint32 getHeight() const = 0;
    virtual quint16 getChannels() const = 0;
    virtual quint16 getBitsPerSample() const = 0;
    virtual quint16 getBytesPerSample() const = 0;
    virtual quint32 getBytesPerRow() const = 0;
    virtual bool getMinMax(int* min, int* max, int count) const = 0;

    // Owning pointers; the caller deletes.
    static RawImageIF* create();
    static RawImageIF* create(uint width, uint height, ushort channels, ushort bitsPerSample);
    // A copy when the argument is a RawImage, else null.
    static RawImageIF* create(const RawImageIF& source);
};
