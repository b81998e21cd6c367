/*
 * Moves pixel rows between Qv_ColorImageIF images and the buffers Little CMS transforms. For the
 * exact path readRow and writeRow turn entries into doubles in 0..1 and back using entryScale. For
 * the precalculated path directFormat describes the image's own memory as a Little CMS format when
 * its layout allows it; otherwise gather and scatter pack the channels into 16-bit words described
 * by packedFormat.
 */
#include "colour/profiles/lcms/Qv_LcmsImageRows.h"

#include "colour/profiles/image/Qv_ColorImage.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr auto kNone = static_cast<Qv_ColorProfileIF::eColorSpace>(fourcc("    "));
constexpr auto kLab = static_cast<Qv_ColorProfileIF::eColorSpace>(fourcc("Lab "));

bool isLabV2(const Qv_ColorImageIF& image)
{
    return image.colorSpace() == kLab && image.isWordEntry();
}

// 16-bit CIELab images carry the version 2 encoding; 8-bit Lab is the same in both.
cmsUInt32Number colourSpaceBits(const Qv_ColorImageIF& image, int pixelType)
{
    // The transform's Lab type is replaced by the image's own Lab encoding: 16-bit images get the
    // version 2 type, 8-bit images the plain one.
    if (pixelType == PT_Lab || pixelType == PT_LabV2)
        return COLORSPACE_SH(isLabV2(image) ? PT_LabV2 : PT_Lab);
    return COLORSPACE_SH(cmsUInt32Number(pixelType));
}

} // namespace

int Qv_LcmsImageRows::usableChannels(const Qv_ColorImageIF& image)
{
    // An image with no colour space has all its channels usable.
    if (image.colorSpace() == kNone)
        return image.channels();
    return std::min(image.channels(), Qv_ColorProfileIF::colorChannelsFromSpace(image.colorSpace()));
}

double Qv_LcmsImageRows::entryScale(const Qv_ColorImageIF& image)
{
    return entryScale(image.isByteEntry() ? 8 : 16, image.colorSpace());
}

// 65280 is the version 2 Lab value for L* 100, so a stored 0xFF00 reads as 1.0.
double Qv_LcmsImageRows::entryScale(int bits, Qv_ColorProfileIF::eColorSpace space)
{
    if (bits <= 8)
        return 255.0;
    return space == kLab ? 65280.0 : 65535.0;
}

bool Qv_LcmsImageRows::directFormat(const Qv_ColorImageIF& image, int n, int pixelType, cmsUInt32Number& format,
                                    long long& shift)
{
    const int bpc = image.bytesPerChannel();
    const long long channelStep = image.channelOffset();
    const long long pixelStep = image.columnOffset();
    // Needs adjacent channels one entry apart, forwards or backwards, and a pixel step that is a
    // whole number of entries.
    if ((bpc != 1 && bpc != 2) || n < 1 || n > 15 || std::llabs(channelStep) != bpc || pixelStep <= 0 ||
        pixelStep % bpc != 0)
        return false;
    const long long slotCount = pixelStep / bpc;
    const int channels = image.channels();
    // The extra-channel field of a Little CMS format holds at most 7, and the pixel must have room
    // for all the image's channels.
    if (slotCount < channels || slotCount - n > 7)
        return false;
    // 16-bit entries must start on even addresses in every row.
    if (bpc == 2 && (reinterpret_cast<std::uintptr_t>(image.data(0)) % 2 != 0 || image.rowOffset() % 2 != 0))
        return false;
    const cmsUInt32Number base = colourSpaceBits(image, pixelType) | CHANNELS_SH(n) | BYTES_SH(bpc);
    const auto extra = cmsUInt32Number(slotCount - n);
    // For example 8-bit RGBA with three transform channels has a pixel step of 4, giving 1 extra
    // slot, no shift.
    if (channelStep > 0) {
        format = base | EXTRA_SH(extra);
        shift = 0;
        return true;
    }
    // Reversed: channel 0 lies last. Little CMS puts extra slots after the swapped channels
    // with SWAPFIRST, before them without it.
    if (channels == n) {
        format = base | DOSWAP_SH(1) | (extra ? SWAPFIRST_SH(1) | EXTRA_SH(extra) : 0);
        shift = -(n - 1) * bpc;
        return true;
    }
    // All slots are channels and the extra ones lie before the reversed colour channels, so DOSWAP
    // without SWAPFIRST; for example four reversed 8-bit channels with three used give a shift of
    // -3.
    if (slotCount == channels) {
        format = base | DOSWAP_SH(1) | EXTRA_SH(extra);
        shift = -(channels - 1) * bpc;
        return true;
    }
    // Other reversed layouts are refused, and the caller packs the rows instead.
    return false;
}

cmsUInt32Number Qv_LcmsImageRows::packedFormat(const Qv_ColorImageIF& image, int n, int pixelType)
{
    return colourSpaceBits(image, pixelType) | CHANNELS_SH(cmsUInt32Number(n)) | BYTES_SH(2);
}

void Qv_LcmsImageRows::gather(const Qv_ColorImageIF& image, int row, int n, std::uint16_t* out)
{
    const bool word = image.isWordEntry();
    for (int c = 0; c < image.width(); ++c)
        for (int k = 0; k < n; ++k) {
            const unsigned v = Qv_ColorImage::readEntry(image.data(row, c, k), word);
            *out++ = std::uint16_t(word ? v : v * 257u); // the expansion Little CMS uses for 8 bits
        }
}

void Qv_LcmsImageRows::scatter(const std::uint16_t* in, Qv_ColorImageIF& image, int row, int n)
{
    const bool word = image.isWordEntry();
    for (int c = 0; c < image.width(); ++c)
        for (int k = 0; k < n; ++k) {
            const unsigned v = *in++;
            // Rounds a 16-bit value to 8 bits within 32-bit unsigned arithmetic: 65535 gives 255
            // and 32896 (128 * 257) gives 128.
            Qv_ColorImage::writeEntry(image.data(row, c, k), word, word ? v : (v * 65281u + 8388608u) >> 24);
        }
}

void Qv_LcmsImageRows::readRow(const Qv_ColorImageIF& image, int row, int n, double* out)
{
    const bool word = image.isWordEntry();
    const double scale = entryScale(image);
    for (int c = 0; c < image.width(); ++c)
        for (int k = 0; k < n; ++k)
            *out++ = Qv_ColorImage::readEntry(image.data(row, c, k), word) / scale;
}

void Qv_LcmsImageRows::writeRow(const double* in, Qv_ColorImageIF& image, int row, int n)
{
    const bool word = image.isWordEntry();
    const double scale = entryScale(image);
    const double full = word ? 65535.0 : 255.0;
    for (int c = 0; c < image.width(); ++c)
        for (int k = 0; k < n; ++k) {
            // Rounds half up and clamps to the entry's full range; a 16-bit Lab value of 1.0
            // becomes 65280, though the clamp allows up to 65535.
            const double v = std::floor(*in++ * scale + 0.5);
            const double limited = v > 0.0 ? (v < full ? v : full) : 0.0; // NaN gives 0
            Qv_ColorImage::writeEntry(image.data(row, c, k), word, unsigned(limited));
        }
}

// Sets every channel from first onwards to 0 in every pixel of the image.
void Qv_LcmsImageRows::clearChannels(Qv_ColorImageIF& image, int first)
{
    const bool word = image.isWordEntry();
    for (int r = 0; r < image.height(); ++r)
        for (int c = 0; c < image.width(); ++c)
            for (int k = first; k < image.channels(); ++k)
                Qv_ColorImage::writeEntry(image.data(r, c, k), word, 0);
}
