/*
 * Implements the factories: each checks that the arguments describe an image, then either
 * allocates an owned block or wraps memory it does not own. Interleaved layouts first turn width,
 * depth and channel counts into the three byte offsets. Every layout, given or derived, then
 * passes through blockSize, which bounds all products and works out the byte span from the lowest
 * to the highest sample. QImage views skip that check and map the 32-bit pixel words onto red,
 * green and blue through the host's byte order.
 */
#include "colour/profiles/image/Qv_ColorImageIF.h"

#include "colour/profiles/image/Qv_ColorImage.h"

#include <QImage>
#include <QtEndian>

#include <limits>
#include <new>

namespace {

// Bits 1..16 are 8- or 16-bit entries; 32 is a float sample (invert only).
bool validDepth(int bits)
{
    // Depths 17 to 31 and above 32 are refused, as are 0 and negatives.
    return (bits >= 1 && bits <= 16) || bits == 32;
}

bool validShape(int width, int height, int bits, int channels)
{
    // A width or height of 0 is allowed and gives an empty image, but at least one channel is
    // required.
    return width >= 0 && height >= 0 && channels >= 1 && validDepth(bits);
}

// Byte count of an interleaved row and of the whole image, refusing what does not fit.
bool interleavedOffsets(int width, int height, int bits, int channels, int extraChannels, bool reverse,
                        long long& rowOffset, long long& columnOffset, long long& channelOffset)
{
    if (!validShape(width, height, bits, channels) || extraChannels < 0)
        return false;
    // For example, 16 bits with 3 channels and 1 extra slot at width 100 gives b = 2 and 4 slots.
    // That makes a column offset of 8, a row offset of 800, and a channel offset of 2, or -2 when
    // reversed.
    const long long b = Qv_ColorImage::bytesForBits(bits);
    const long long slotCount = static_cast<long long>(channels) + extraChannels;
    long long row = 0;
    long long all = 0;
    // Both the row length and the whole image byte count must fit in 64 bits. The product b *
    // slotCount cannot overflow itself, since b is at most 4.
    if (__builtin_mul_overflow(b * slotCount, static_cast<long long>(width), &row) ||
        __builtin_mul_overflow(row, static_cast<long long>(height), &all))
        return false;
    columnOffset = b * slotCount;
    rowOffset = row;
    channelOffset = reverse ? -b : b;
    return true;
}

// Size of the block an image with these offsets owns, or -1 when it cannot be described.
long long blockSize(int width, int height, int bits, int channels, long long rowOffset, long long columnOffset,
                    long long channelOffset, long long& lowest)
{
    if (!validShape(width, height, bits, channels))
        return -1;
    // Every product and sum must stay far inside 64 bits; so must each offset.
    const long long limit = std::numeric_limits<long long>::max() / 4;
    long long r, c, k;
    // Taking height - 1 and width - 1, clamped to 0, gives the span of the last sample from the
    // first, so an empty image spans nothing.
    if (__builtin_mul_overflow(rowOffset, static_cast<long long>(height > 0 ? height - 1 : 0), &r) ||
        __builtin_mul_overflow(columnOffset, static_cast<long long>(width > 0 ? width - 1 : 0), &c) ||
        __builtin_mul_overflow(channelOffset, static_cast<long long>(channels - 1), &k))
        return -1;
    // Keeping each term within a quarter of the range lets minOffset and maxOffset add the three
    // terms, and this function add a sample's bytes, without overflowing.
    if (r > limit || r < -limit || c > limit || c < -limit || k > limit || k < -limit)
        return -1;
    lowest = Qv_ColorImage::minOffset(width, height, channels, rowOffset, columnOffset, channelOffset);
    const long long highest =
        Qv_ColorImage::maxOffset(width, height, channels, rowOffset, columnOffset, channelOffset);
    // For example, interleaved 8-bit RGB of 2 x 2 has offsets 6, 3 and 1. The highest sample is 6
    // + 3 + 2 = 11 and the lowest is 0, so the size is 12 bytes.
    const long long size = highest - lowest + Qv_ColorImage::bytesForBits(bits);
    if (size < 0 || static_cast<unsigned long long>(size) > std::numeric_limits<std::size_t>::max() / 2)
        return -1;
    return size;
}

Qv_ColorImageIF* ownedImage(int width, int height, Qv_ColorProfileIF::eColorSpace space, int bits, int channels,
                            long long rowOffset, long long columnOffset, long long channelOffset)
{
    long long lowest = 0;
    const long long size = blockSize(width, height, bits, channels, rowOffset, columnOffset, channelOffset, lowest);
    if (size < 0)
        return nullptr;
    unsigned char* block = size > 0 ? new (std::nothrow) unsigned char[static_cast<std::size_t>(size)] : nullptr;
    if (size > 0 && !block)
        return nullptr;
    // Setting the origin to block minus lowest puts the lowest-addressed sample at block[0]. For
    // reversed 8-bit RGB, lowest is -2, so the origin is block + 2.
    return new Qv_ColorImage(block, block - lowest, width, height, space, bits, channels, rowOffset, columnOffset,
                             channelOffset);
}

Qv_ColorImageIF* viewImage(void* buffer, int width, int height, Qv_ColorProfileIF::eColorSpace space, int bits,
                           int channels, long long rowOffset, long long columnOffset, long long channelOffset)
{
    long long lowest = 0;
    // The size is only checked here, not used. The caller's buffer must cover the whole span from
    // lowest to highest around the given address.
    if (!buffer || blockSize(width, height, bits, channels, rowOffset, columnOffset, channelOffset, lowest) < 0)
        return nullptr;
    return new Qv_ColorImage(nullptr, static_cast<unsigned char*>(buffer), width, height, space, bits, channels,
                             rowOffset, columnOffset, channelOffset);
}

bool is32Bit(const QImage& image)
{
    return !image.isNull() && (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32);
}

// RGB32 and ARGB32 pixels are 32-bit words 0xAARRGGBB: in memory B, G, R, A on little-endian
// machines and A, R, G, B on big-endian ones.
Qv_ColorImageIF* qimageView(const uchar* bits, const QImage& image, Qv_ColorProfileIF::eColorSpace space)
{
    // On little-endian hosts red is byte 2 of each word and the channel offset -1 steps to green
    // at 1 and blue at 0. On big-endian hosts red is byte 1 and +1 steps to 2 and 3. The column
    // offset of 4 skips alpha, and bytesPerLine carries any row padding.
    const bool little = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    uchar* red = const_cast<uchar*>(bits) + (little ? 2 : 1);
    return new Qv_ColorImage(nullptr, red, image.width(), image.height(), space, 8, 3, image.bytesPerLine(), 4,
                             little ? -1 : 1);
}

} // namespace

Qv_ColorImageIF* Qv_ColorImageIF::createColorImage(int width, int height, Qv_ColorProfileIF::eColorSpace space,
                                                   int bitsPerChannel, int channels, int extraChannels,
                                                   bool reverse)
{
    long long row, column, channel;
    if (!interleavedOffsets(width, height, bitsPerChannel, channels, extraChannels, reverse, row, column, channel))
        return nullptr;
    return ownedImage(width, height, space, bitsPerChannel, channels, row, column, channel);
}

Qv_ColorImageIF* Qv_ColorImageIF::createColorImage(void* buffer, int width, int height,
                                                   Qv_ColorProfileIF::eColorSpace space, int bitsPerChannel,
                                                   int channels, int extraChannels, bool reverse)
{
    long long row, column, channel;
    if (!interleavedOffsets(width, height, bitsPerChannel, channels, extraChannels, reverse, row, column, channel))
        return nullptr;
    return viewImage(buffer, width, height, space, bitsPerChannel, channels, row, column, channel);
}

Qv_ColorImageIF* Qv_ColorImageIF::createColorImage(const QImage& image, Qv_ColorProfileIF::eColorSpace space)
{
    if (!is32Bit(image))
        return nullptr;
    // The pointer is cast to non-const inside qimageView, so writing through this view would
    // change pixels that other QImage copies share.
    return qimageView(image.constBits(), image, space);
}

Qv_ColorImageIF* Qv_ColorImageIF::createColorImage(QImage& image, Qv_ColorProfileIF::eColorSpace space)
{
    if (!is32Bit(image))
        return nullptr;
    uchar* bits = image.bits(); // detaches from copies that share the pixels
    if (!bits)
        return nullptr;
    return qimageView(bits, image, space);
}

Qv_ColorImageIF* Qv_ColorImageIF::createColorImage(int width, int height, Qv_ColorProfileIF::eColorSpace space,
                                                   int bitsPerChannel, int channels, long long rowOffset,
                                                   long long columnOffset, long long channelOffset)
{
    // These offsets are taken as given: only blockSize checks them, so any signs and overlaps it
    // accepts are allowed.
    return ownedImage(width, height, space, bitsPerChannel, channels, rowOffset, columnOffset, channelOffset);
}

Qv_ColorImageIF* Qv_ColorImageIF::createColorImage(void* buffer, int width, int height,
                                                   Qv_ColorProfileIF::eColorSpace space, int bitsPerChannel,
                                                   int channels, long long rowOffset, long long columnOffset,
                                                   long long channelOffset)
{
    return viewImage(buffer, width, height, space, bitsPerChannel, channels, rowOffset, columnOffset,
                     channelOffset);
}
