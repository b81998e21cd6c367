#include "image/raw/RawDecoding.h"

#include "image/core/Image.h"

#include <algorithm>
#include <utility>

int libRaw_progressCallback(void* data, LibRaw_progress stage, int iteration, int expected)
{
    if (!data)
        return 0;
    auto* image = static_cast<Image*>(data);
    if (image->_progressCallback && expected > 0) {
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
            image->reportProgress(base + weight * iteration / expected);
    }
    return image->isCancelRequested() ? 1 : 0;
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
    const int colors = std::min(std::max(int(d.idata.colors), 1), 4);
    const bool eightBits = d.params.output_bps == 8;
    long long source = flipIndex(0, 0);
    const long long columnStep = flipIndex(0, 1) - source;
    const long long rowStep = flipIndex(1, 0) - flipIndex(0, width);
    uchar* out = static_cast<uchar*>(scan0);
    for (int row = 0; row < height; ++row, source += rowStep) {
        if (n >= 2 && row % n != n - 1) {
            source += (long long)width * columnStep;
            continue;
        }
        uchar* p8 = out;
        ushort* p16 = reinterpret_cast<ushort*>(out);
        for (int col = 0; col < width; ++col, source += columnStep) {
            if (n >= 2 && col % n != n - 1)
                continue;
            const ushort* pixel = d.image[source];
            for (int c = 0; c < colors; ++c) {
                const ushort value = pixel[bgr ? colors - 1 - c : c];
                if (eightBits)
                    *p8++ = uchar(value >> 8);
                else
                    *p16++ = value;
            }
        }
        out += stride;
    }
    return 0;
}
