#include "image/raw/RawDecoding.h"

#include "image/core/ImageReader.h"
#include "colour/maths/toolkit/RowBands.h"

#include <algorithm>
#include <utility>
#include <vector>

int libRaw_progressCallback(void* data, LibRaw_progress stage, int iteration, int expected)
{
    if (!data)
        return 0;
    const auto* reader = static_cast<const ImageReader*>(data);
    if (expected > 0) {
        double base = -1.0, weight = 0.0;
        switch (stage) {
        case LIBRAW_PROGRESS_IDENTIFY: base = 0.05, weight = 0.05; break;
        case LIBRAW_PROGRESS_LOAD_RAW: base = 0.10, weight = 0.05; break;
        case LIBRAW_PROGRESS_SCALE_COLORS: base = 0.15, weight = 0.05; break;
        case LIBRAW_PROGRESS_PRE_INTERPOLATE: base = 0.20, weight = 0.05; break;
        case LIBRAW_PROGRESS_INTERPOLATE: base = 0.25, weight = 0.60; break;
        case LIBRAW_PROGRESS_CONVERT_RGB: base = 0.85, weight = 0.05; break;
        default: break;
        }
        if (base >= 0.0)
            reader->report(base + weight * iteration / expected);
    }
    return reader->cancelled() ? 1 : 0;
}

int rawDecimationFactor(int width, int height)
{
    const int longer = std::max(width, height);
    return longer > 2000 ? longer / 2000 : 1;
}

int copyMemImageDecimated(const LibRaw& decoder, void* scan0, int stride, int bgr, int decimation)
{
    const int n = decimation < 1 ? 1 : decimation;
    const libraw_data_t& d = decoder.imgdata;
    if (d.progress_flags < LIBRAW_PROGRESS_PRE_INTERPOLATE)
        return LIBRAW_OUT_OF_ORDER_CALL;
    // After processing the image buffer is width x height pixels of four samples; a reduced
    // buffer (half-size decoding) is not what this copy reads.
    const int iw = d.sizes.width, ih = d.sizes.height;
    if (!d.image || d.sizes.iwidth != iw || d.sizes.iheight != ih || iw < 1 || ih < 1)
        return LIBRAW_UNSPECIFIED_ERROR;
    const int flip = d.sizes.flip;
    int height = ih, width = iw;
    if (flip & 4)
        std::swap(height, width);
    auto flipIndex = [&](int row, int col) -> long long {
        if (flip & 4)
            std::swap(row, col);
        if (flip & 2)
            row = ih - 1 - row;
        if (flip & 1)
            col = iw - 1 - col;
        return (long long)row * iw + col;
    };
    // The flip maps output rows and columns onto the buffer linearly: an origin and two steps.
    const long long origin = flipIndex(0, 0);
    const long long columnStep = flipIndex(0, 1) - origin;
    const long long rowStep = flipIndex(1, 0) - origin;
    const int colors = std::min(std::max(int(d.idata.colors), 1), 4);
    int order[4];
    for (int c = 0; c < colors; ++c)
        order[c] = bgr ? colors - 1 - c : c;
    const bool eightBits = d.params.output_bps == 8;
    // Only rows and columns n - 1, 2n - 1, ... are kept; each kept row is read and written
    // straight from its own position, so bands of rows can go to separate threads.
    const int rows = height / n, columns = width / n;
    const long long keptColumnStep = columnStep * n;
    const ushort(*const image)[4] = d.image;
    uchar* const out = static_cast<uchar*>(scan0);
    inBands(rows, columns, [=](int first, int last) {
        for (int r = first; r < last; ++r) {
            long long source = origin + (long long)(r * n + n - 1) * rowStep + (long long)(n - 1) * columnStep;
            uchar* p8 = out + (long long)r * stride;
            ushort* p16 = reinterpret_cast<ushort*>(p8);
            for (int c = 0; c < columns; ++c, source += keptColumnStep) {
                const ushort* pixel = image[source];
                for (int k = 0; k < colors; ++k) {
                    if (eightBits)
                        *p8++ = uchar(pixel[order[k]] >> 8);
                    else
                        *p16++ = pixel[order[k]];
                }
            }
        }
    });
    return 0;
}
