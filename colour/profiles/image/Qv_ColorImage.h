/*
 * Declares the one concrete colour image, which addresses any sample through three signed byte
 * offsets from an origin pointer. The same offsets describe interleaved, channel-reversed or
 * QImage pixel layouts. It also offers static helpers that the factories and the tone, PSD and
 * copy code share: the offset arithmetic, the byte width of a depth, and unaligned reads and
 * writes of 8- or 16-bit entries. Instances come only from the Qv_ColorImageIF factories, which
 * check the offsets and size before constructing one.
 */
#pragma once

#include "colour/profiles/image/Qv_ColorImageIF.h"

// The one implementation of the typed colour image. The block is the memory the image
// allocated (null for a view of memory it does not own); origin is sample (0, 0, 0).
class Qv_ColorImage : public Qv_ColorImageIF
{
public:
    // Takes over block (may be null); origin must lie inside it, or in the caller's memory.
    Qv_ColorImage(unsigned char* block, unsigned char* origin, int width, int height,
                  Qv_ColorProfileIF::eColorSpace space, int bitsPerChannel, int channels, long long rowOffset,
                  long long columnOffset, long long channelOffset);
    ~Qv_ColorImage() override;
    // Copying is refused because the image may hold the only pointer to the block it allocated, so
    // two images would then claim one block.
    Qv_ColorImage(const Qv_ColorImage&) = delete;
    Qv_ColorImage& operator=(const Qv_ColorImage&) = delete;

    unsigned char* data(int row) override;
    const unsigned char* data(int row) const override;
    unsigned char* data(int row, int column, int channel) override;
    const unsigned char* data(int row, int column, int channel) const override;
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    Qv_ColorProfileIF::eColorSpace colorSpace() const override { return m_space; }
    int bitsPerChannel() const override { return m_bits; }
    // Rounds the bit depth up to whole bytes, as bytesForBits does.
    int bytesPerChannel() const override { return bytesForBits(m_bits); }
    int bitsPerPixel() const override { return m_channels * m_bits; }
    // Counts only the image's channels, so it is smaller than columnOffset when the image was made
    // with extra channel slots. For example, 8-bit RGB with one extra slot gives 3 bytes per pixel
    // but a column offset of 4.
    int bytesPerPixel() const override { return m_channels * bytesPerChannel(); }
    // A 32-bit float image is neither a byte nor a word entry, so every method that checks these
    // two refuses it.
    bool isByteEntry() const override { return m_bits >= 1 && m_bits <= 8; }
    bool isWordEntry() const override { return m_bits >= 9 && m_bits <= 16; }
    int channels() const override { return m_channels; }
    long long rowOffset() const override { return m_rowOffset; }
    long long columnOffset() const override { return m_columnOffset; }
    long long channelOffset() const override { return m_channelOffset; }
    const Qv_ColorProfileIF* colorProfile() const override { return m_profile; }
    void setColorProfile(const Qv_ColorProfileIF* profile) override;

    bool saveAsPSD(const QString& path) const override;
    bool applyNeutralizeAndGamma(double* neutral, const Qv_BezierLut* curve, const Qv_Spline1* spline,
                                 double gamma, double gain) override;
    bool applyShadingCorrection(const Qv_ColorImageIF& reference, double referenceWhite,
                                int referenceChannel) override;
    bool autoWhiteBalance(double* factors) const override;
    bool autoWhiteBalance(double* factors, double left, double right, double top, double bottom) const override;
    bool autoWhiteBalance(double* factors, int left, int right, int top, int bottom) const override;
    bool convertLab_CIE2ICC() override;
    bool convertLab_ICC2CIE() override;
    bool copyFrom(const Qv_ColorImageIF& source) override;
    bool copyFrom(const Qv_ColorImageIF& source, int rows, int sourceRow, int destinationRow) override;
    bool copyFrom_fillChannels(const Qv_ColorImageIF& source) override;
    bool copyFrom_fillChannels(const Qv_ColorImageIF& source, int rows, int sourceRow,
                               int destinationRow) override;
    bool copyRowFrom(const Qv_ColorImageIF& source, int sourceRow, int destinationRow,
                     bool fillChannels) override;
    bool invert(int firstChannel, int lastChannel) override;

    // Highest and lowest byte offset from the origin that a sample can have; both 0 when
    // width or height is below 1.
    static long long maxOffset(int width, int height, int channels, long long rowOffset, long long columnOffset,
                               long long channelOffset);
    // For example, reversed 8-bit RGB has a channel offset of -1, so the lowest sample lies 2
    // bytes below the origin and this returns -2.
    static long long minOffset(int width, int height, int channels, long long rowOffset, long long columnOffset,
                               long long channelOffset);
    // Returns row * rowOffset + column * columnOffset + channel * channelOffset. For example,
    // interleaved 8-bit RGB 10 pixels wide gives (1, 2, 1) as 30 + 6 + 1 = 37.
    static long long offset(int row, int column, int channel, long long rowOffset, long long columnOffset,
                            long long channelOffset);
    // 1 to 8 bits give 1 byte, 9 to 16 bits give 2, and 32 bits gives 4.
    static int bytesForBits(int bits) { return (bits + 7) / 8; }

    // Reading and writing one entry of 8 or 16 bits, wherever it lies (no alignment assumed).
    static unsigned readEntry(const unsigned char* p, bool word);
    static void writeEntry(unsigned char* p, bool word, unsigned value);

private:
    bool convertLab(bool toIcc);

    unsigned char* m_block;
    // This is the address of sample (0, 0, 0), not necessarily the start of the block. When some
    // offset is negative, samples lie below it, and the owning factory sets it to block minus the
    // lowest offset.
    unsigned char* m_origin;
    int m_width;
    int m_height;
    Qv_ColorProfileIF::eColorSpace m_space;
    int m_bits;
    int m_channels;
    long long m_rowOffset;
    long long m_columnOffset;
    long long m_channelOffset;
    const Qv_ColorProfileIF* m_profile = nullptr;
};
