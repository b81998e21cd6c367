/*
 * Wraps a block of pixel samples addressed from an origin through signed row, column and channel
 * byte offsets, so flipped, interleaved and planar layouts share one code path. The image owns the
 * block and a private copy of its colour profile, and frees both in its destructor. Every sample
 * is reached through data() and offset(), and readEntry and writeEntry handle 8-bit and 16-bit
 * entries. On top of these sit region white balance summed in parallel row bands, Lab encoding
 * conversion, row copies that rescale bit depth and can fill missing channels, and inversion.
 */
#include "colour/profiles/image/Qv_ColorImage.h"

#include "colour/maths/toolkit/RowBands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

// Rounds to the nearest integer and clamps to 0 .. full; negatives and NaN give 0. For example,
// 127.6 gives 128, and 300 with full = 255 gives 255.
unsigned roundEntry(double v, unsigned full)
{
    const double r = std::floor(v + 0.5);
    if (!(r > 0.0))
        return 0;
    return r >= full ? full : static_cast<unsigned>(r);
}

} // namespace

Qv_ColorImage::Qv_ColorImage(unsigned char* block, unsigned char* origin, int width, int height,
                             Qv_ColorProfileIF::eColorSpace space, int bitsPerChannel, int channels,
                             long long rowOffset, long long columnOffset, long long channelOffset)
    : m_block(block), m_origin(origin), m_width(width), m_height(height), m_space(space), m_bits(bitsPerChannel),
      m_channels(channels), m_rowOffset(rowOffset), m_columnOffset(columnOffset), m_channelOffset(channelOffset)
{
}

Qv_ColorImage::~Qv_ColorImage()
{
    // The block is released with delete[], so it must come from new[] or be null; the origin may
    // point anywhere inside it.
    delete m_profile;
    delete[] m_block;
}

unsigned char* Qv_ColorImage::data(int row)
{
    // The row offset may be negative, as for a bottom-up layout, and then later rows lie at lower
    // addresses.
    return m_origin + row * m_rowOffset;
}

const unsigned char* Qv_ColorImage::data(int row) const
{
    return m_origin + row * m_rowOffset;
}

unsigned char* Qv_ColorImage::data(int row, int column, int channel)
{
    return m_origin + offset(row, column, channel, m_rowOffset, m_columnOffset, m_channelOffset);
}

const unsigned char* Qv_ColorImage::data(int row, int column, int channel) const
{
    return m_origin + offset(row, column, channel, m_rowOffset, m_columnOffset, m_channelOffset);
}

void Qv_ColorImage::setColorProfile(const Qv_ColorProfileIF* profile)
{
    // The copy is made before the old profile is deleted, so passing the image's own profile back
    // in still works.
    const Qv_ColorProfileIF* copy = profile ? Qv_ColorProfileIF::createProfile(*profile) : nullptr;
    delete m_profile;
    m_profile = copy;
}

// Adds the positive extents of each axis. For example, 4 x 3 pixels with 3 channels and offsets
// -12, 3, 1 give r = -24, c = 9, k = 2, hence a maximum of 11; the matching minOffset is -24.
long long Qv_ColorImage::maxOffset(int width, int height, int channels, long long rowOffset,
                                   long long columnOffset, long long channelOffset)
{
    if (width < 1 || height < 1)
        return 0;
    const long long r = rowOffset * (height - 1);
    const long long c = columnOffset * (width - 1);
    const long long k = channelOffset * (std::max(channels, 1) - 1);
    return std::max(0LL, r) + std::max(0LL, c) + std::max(0LL, k);
}

long long Qv_ColorImage::minOffset(int width, int height, int channels, long long rowOffset,
                                   long long columnOffset, long long channelOffset)
{
    if (width < 1 || height < 1)
        return 0;
    const long long r = rowOffset * (height - 1);
    const long long c = columnOffset * (width - 1);
    const long long k = channelOffset * (std::max(channels, 1) - 1);
    return std::min(0LL, r) + std::min(0LL, c) + std::min(0LL, k);
}

long long Qv_ColorImage::offset(int row, int column, int channel, long long rowOffset, long long columnOffset,
                                long long channelOffset)
{
    // The offsets are long long, so each product is computed in 64 bits even for large images.
    return row * rowOffset + column * columnOffset + channel * channelOffset;
}

unsigned Qv_ColorImage::readEntry(const unsigned char* p, bool word)
{
    if (!word)
        return *p;
    std::uint16_t v;
    // memcpy reads a 16-bit sample at any alignment, in the machine's byte order.
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Qv_ColorImage::writeEntry(unsigned char* p, bool word, unsigned value)
{
    if (!word) {
        *p = static_cast<unsigned char>(value);
        return;
    }
    const std::uint16_t v = static_cast<std::uint16_t>(value);
    std::memcpy(p, &v, sizeof v);
}

bool Qv_ColorImage::autoWhiteBalance(double* factors) const
{
    return autoWhiteBalance(factors, 0.0, 1.0, 0.0, 1.0);
}

bool Qv_ColorImage::autoWhiteBalance(double* factors, double left, double right, double top, double bottom) const
{
    // Rounds a fraction of the image size to a pixel coordinate, limited to plus or minus 1e9 so
    // the int conversion cannot overflow; 0.25 of a 1000-pixel width gives 250.
    auto px = [](double v) {
        const double r = std::floor(v + 0.5);
        return r < -1e9 ? -1000000000 : r > 1e9 ? 1000000000 : static_cast<int>(r);
    };
    return autoWhiteBalance(factors, px(left * m_width), px(right * m_width), px(top * m_height),
                            px(bottom * m_height));
}

bool Qv_ColorImage::autoWhiteBalance(double* factors, int left, int right, int top, int bottom) const
{
    if (!factors || m_space != static_cast<Qv_ColorProfileIF::eColorSpace>(fourcc("RGB ")) || m_channels < 3)
        return false;
    // The region is clipped to the image, so a rectangle partly outside still uses its inside
    // part.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_width);
    bottom = std::min(bottom, m_height);
    if (top >= bottom)
        return false;
    if (!isByteEntry() && !isWordEntry())
        return false;
    if (left >= right)
        return false;
    // Whole sums: exact whatever the order, so the rows are summed in bands on every core (a
    // raw's first picture waits for them) and the bands' sums added.
    const bool word = isWordEntry();
    const long long column = columnOffset(), channel = channelOffset();
    std::mutex mutex;
    std::uint64_t sum[3] = {0, 0, 0};
    // Each band sums into its own counters and takes the lock only once, to add its totals to the
    // shared sums.
    const auto add = [&](int first, int last, auto sample) {
        std::uint64_t band[3] = {0, 0, 0};
        for (int r = first; r < last; ++r) {
            const unsigned char* p = data(r, left, 0);
            for (int c = left; c < right; ++c, p += column)
                for (int k = 0; k < 3; ++k)
                    band[k] += sample(p + k * channel);
        }
        const std::lock_guard<std::mutex> lock(mutex);
        for (int k = 0; k < 3; ++k)
            sum[k] += band[k];
    };
    // inBands passes row ranges relative to the region, which are shifted by top here.
    inBands(bottom - top, right - left, [&](int first, int last) {
        if (word)
            add(top + first, top + last, [](const unsigned char* p) { return readEntry(p, true); });
        else
            add(top + first, top + last, [](const unsigned char* p) { return unsigned(*p); });
    });
    // A zero channel sum would make its factor a division by zero, so the balance is refused
    // instead.
    if (sum[0] == 0 || sum[1] == 0 || sum[2] == 0)
        return false;
    // Each factor is the mean of the three sums divided by its own sum. Sums of 100, 200 and 300
    // give a mean of 200 and factors of 2, 1 and about 0.667, which bring all three channels to
    // the mean.
    const double m = (double(sum[0]) + double(sum[1]) + double(sum[2])) / 3.0;
    for (int k = 0; k < 3; ++k)
        factors[k] = m / double(sum[k]);
    return true;
}

bool Qv_ColorImage::convertLab_CIE2ICC()
{
    return convertLab(true);
}

bool Qv_ColorImage::convertLab_ICC2CIE()
{
    return convertLab(false);
}

// a* and b* move between signed and offset form by flipping their top bit; 16-bit L* moves
// between the full scale (TIFF) and 0xFF00 for 100 (ICC).
bool Qv_ColorImage::convertLab(bool toIcc)
{
    if (m_channels < 3 || (!isByteEntry() && !isWordEntry()))
        return false;
    const bool word = isWordEntry();
    // Flipping the top bit moves a* and b* between two's complement and offset form: 0xFF (-1)
    // becomes 0x7F, and back again.
    const unsigned flip = word ? 0x8000u : 0x80u;
    for (int r = 0; r < m_height; ++r) {
        for (int c = 0; c < m_width; ++c) {
            if (word) {
                unsigned char* pl = data(r, c, 0);
                const unsigned L = readEntry(pl, true);
                // Going to ICC, 65535 scales to 65280 (0xFF00); going back, 65280 x 257 / 256
                // gives 65535 again.
                const double scaled = toIcc ? L * 65280.0 / 65535.0 : L * 257.0 / 256.0;
                writeEntry(pl, true, std::min(65535u, static_cast<unsigned>(scaled + 0.5)));
            }
            for (int k = 1; k < 3; ++k) {
                unsigned char* p = data(r, c, k);
                writeEntry(p, word, readEntry(p, word) ^ flip);
            }
        }
    }
    return true;
}

bool Qv_ColorImage::copyFrom(const Qv_ColorImageIF& source)
{
    // Only the heights are compared here; the width is checked for each row in copyRowFrom.
    if (source.height() != m_height)
        return false;
    return copyFrom(source, m_height, 0, 0);
}

bool Qv_ColorImage::copyFrom(const Qv_ColorImageIF& source, int rows, int sourceRow, int destinationRow)
{
    // Copying stops at the first row that fails, and the rows already copied stay written.
    for (int i = 0; i < rows; ++i)
        if (!copyRowFrom(source, sourceRow + i, destinationRow + i, false))
            return false;
    return true;
}

bool Qv_ColorImage::copyFrom_fillChannels(const Qv_ColorImageIF& source)
{
    if (source.height() != m_height)
        return false;
    return copyFrom_fillChannels(source, m_height, 0, 0);
}

bool Qv_ColorImage::copyFrom_fillChannels(const Qv_ColorImageIF& source, int rows, int sourceRow,
                                          int destinationRow)
{
    for (int i = 0; i < rows; ++i)
        if (!copyRowFrom(source, sourceRow + i, destinationRow + i, true))
            return false;
    return true;
}

bool Qv_ColorImage::copyRowFrom(const Qv_ColorImageIF& source, int sourceRow, int destinationRow, bool fillChannels)
{
    if (sourceRow < 0 || sourceRow >= source.height() || destinationRow < 0 || destinationRow >= m_height ||
        source.width() != m_width)
        return false;
    if (m_width == 0)
        return true;
    if ((!source.isByteEntry() && !source.isWordEntry()) || (!isByteEntry() && !isWordEntry()))
        return false;
    const int sb = source.bitsPerChannel();
    // The scale maps the source's full range onto the destination's; 8 to 16 bits gives 65535 /
    // 255 = 257, so 255 becomes 65535. A bit depth of 0 on either side leaves values unscaled.
    const double t = (sb == 0 || m_bits == 0) ? 1.0 : (std::ldexp(1.0, m_bits) - 1.0) / (std::ldexp(1.0, sb) - 1.0);
    const unsigned full = (1u << m_bits) - 1u;
    const bool sWord = source.isWordEntry();
    const bool dWord = isWordEntry();
    const int sChannels = source.channels();
    for (int c = 0; c < m_width; ++c) {
        for (int j = 0; j < m_channels; ++j) {
            unsigned v = 0;
            // Destination channels beyond the source's are 0, or with fillChannels repeat the
            // source's last channel, so a grey source fills all three RGB channels.
            if (j < sChannels)
                v = readEntry(source.data(sourceRow, c, j), sWord);
            else if (fillChannels)
                v = readEntry(source.data(sourceRow, c, sChannels - 1), sWord);
            if (t != 1.0)
                v = roundEntry(v * t, full);
            // The value is clamped to the destination entry's range before writing, since unscaled
            // values can exceed it.
            writeEntry(data(destinationRow, c, j), dWord, std::min(v, dWord ? 65535u : 255u));
        }
    }
    return true;
}

// Every sample is addressed through the image's own offsets, so reversed, strided and
// QImage layouts stay inside the image.
bool Qv_ColorImage::invert(int firstChannel, int lastChannel)
{
    // A negative last channel means every channel from firstChannel up to the last one.
    if (lastChannel < 0)
        lastChannel = m_channels - 1;
    if (firstChannel < 0 || lastChannel < firstChannel || lastChannel >= m_channels)
        return false;
    // 32-bit samples are treated as floats on a 0..1 scale and inverted as 1 - v.
    const bool isFloat = m_bits == 32;
    if (!isByteEntry() && !isWordEntry() && !isFloat)
        return false;
    const bool word = isWordEntry();
    for (int r = 0; r < m_height; ++r) {
        for (int c = 0; c < m_width; ++c) {
            for (int k = firstChannel; k <= lastChannel; ++k) {
                unsigned char* p = data(r, c, k);
                if (isFloat) {
                    float v;
                    std::memcpy(&v, p, sizeof v);
                    v = 1.0f - v;
                    std::memcpy(p, &v, sizeof v);
                } else {
                    // Integer samples are inverted against their full range, so 0 and 255 swap in
                    // 8 bits.
                    writeEntry(p, word, (word ? 65535u : 255u) - readEntry(p, word));
                }
            }
        }
    }
    return true;
}
