#pragma once

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/match/Qv_ColorWorldIF.h"

#include <QString>

class QImage;
class Qv_BezierLut;
class Qv_Spline1;

// A typed view of pixel memory: width, height, colour space, bits per channel, channel count
// and three signed byte offsets to the next row, column and channel. Sample (r, c, k) lies at
// data(0) + r * rowOffset + c * columnOffset + k * channelOffset. Samples are unsigned 8-bit
// (1..8 bits), unsigned 16-bit in host order (9..16 bits) or, for invert only, float (32 bits).
//
// 16-bit CIELab samples use the ICC version 2 encoding throughout the program: L* 100 is
// 0xFF00 and a*, b* are (value + 128) * 256; 8-bit CIELab is L* * 2.55 and value + 128.
//
// Images come from the static factories and are deleted by the caller. A factory gives null
// for arguments that cannot describe an image (negative sizes, sizes whose byte count
// overflows, a null buffer, a QImage that is not 32 bits per pixel) or when memory runs out.
class Qv_ColorImageIF
{
public:
    virtual ~Qv_ColorImageIF() = default;

    virtual unsigned char* data(int row) = 0;
    virtual const unsigned char* data(int row) const = 0;
    virtual unsigned char* data(int row, int column, int channel) = 0;
    virtual const unsigned char* data(int row, int column, int channel) const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual Qv_ColorProfileIF::eColorSpace colorSpace() const = 0;
    virtual int bitsPerChannel() const = 0;
    virtual int bytesPerChannel() const = 0;
    virtual int bitsPerPixel() const = 0;
    virtual int bytesPerPixel() const = 0;
    virtual bool isByteEntry() const = 0;
    virtual bool isWordEntry() const = 0;
    virtual int channels() const = 0;
    virtual long long rowOffset() const = 0;
    virtual long long columnOffset() const = 0;
    virtual long long channelOffset() const = 0;
    virtual const Qv_ColorProfileIF* colorProfile() const = 0;
    // Keeps a copy of the profile (none for null), replacing the one held before.
    virtual void setColorProfile(const Qv_ColorProfileIF* profile) = 0;

    // Writes an uncompressed single-layer Photoshop document; false when the image cannot be
    // stored that way or the file cannot be written (an existing file is then left whole).
    virtual bool saveAsPSD(const QString& path) const = 0;
    virtual bool applyNeutralizeAndGamma(double* neutral, const Qv_BezierLut* curve, const Qv_Spline1* spline,
                                         double gamma, double gain) = 0;
    virtual bool applyShadingCorrection(const Qv_ColorImageIF& reference, double referenceWhite,
                                        int referenceChannel) = 0;
    // Grey-world white balance of an RGB image: factors[0..2] scale the channel means to their mean.
    virtual bool autoWhiteBalance(double* factors) const = 0;
    virtual bool autoWhiteBalance(double* factors, double left, double right, double top, double bottom) const = 0;
    virtual bool autoWhiteBalance(double* factors, int left, int right, int top, int bottom) const = 0;
    // CIELab as TIFF stores it (signed a*, b*; 16-bit L* on the full scale) to and from the
    // ICC encoding described above.
    virtual bool convertLab_CIE2ICC() = 0;
    virtual bool convertLab_ICC2CIE() = 0;
    virtual bool copyFrom(const Qv_ColorImageIF& source) = 0;
    virtual bool copyFrom(const Qv_ColorImageIF& source, int rows, int sourceRow, int destinationRow) = 0;
    virtual bool copyFrom_fillChannels(const Qv_ColorImageIF& source) = 0;
    virtual bool copyFrom_fillChannels(const Qv_ColorImageIF& source, int rows, int sourceRow,
                                       int destinationRow) = 0;
    virtual bool copyRowFrom(const Qv_ColorImageIF& source, int sourceRow, int destinationRow,
                             bool fillChannels) = 0;
    // lastChannel below 0 stands for the last channel.
    virtual bool invert(int firstChannel, int lastChannel) = 0;

    // Interleaved image with its own memory; extra channels are untouched slots after each
    // pixel's channels; with reverse, channel 0 lies last in memory.
    static Qv_ColorImageIF* createColorImage(int width, int height, Qv_ColorProfileIF::eColorSpace space,
                                             int bitsPerChannel, int channels, int extraChannels, bool reverse);
    // The same layout over the caller's memory, which must outlive the image; buffer is the
    // address of channel 0 of the first pixel.
    static Qv_ColorImageIF* createColorImage(void* buffer, int width, int height,
                                             Qv_ColorProfileIF::eColorSpace space, int bitsPerChannel,
                                             int channels, int extraChannels, bool reverse);
    // A read view of the pixels of a 32-bit QImage (RGB32 or ARGB32): 8 bits, channels red,
    // green, blue; alpha is no channel. The image is not detached: do not write through it.
    static Qv_ColorImageIF* createColorImage(const QImage& image, Qv_ColorProfileIF::eColorSpace space);
    // A view for writing: detaches the QImage first, so that copies sharing its pixels keep them.
    static Qv_ColorImageIF* createColorImage(QImage& image, Qv_ColorProfileIF::eColorSpace space);
    static Qv_ColorImageIF* createColorImage(int width, int height, Qv_ColorProfileIF::eColorSpace space,
                                             int bitsPerChannel, int channels, long long rowOffset,
                                             long long columnOffset, long long channelOffset);
    static Qv_ColorImageIF* createColorImage(void* buffer, int width, int height,
                                             Qv_ColorProfileIF::eColorSpace space, int bitsPerChannel,
                                             int channels, long long rowOffset, long long columnOffset,
                                             long long channelOffset);

    // This image converted into a new image in the destination profile, from the image's own
    // profile; null without a profile or when the conversion fails.
    Qv_ColorImageIF* createMatched(const Qv_ColorProfileIF& destination,
                                   Qv_ColorWorldIF::eRenderingIntent intent,
                                   const Qv_ColorimetryIF::xyzColor* outputWhite) const;
};
