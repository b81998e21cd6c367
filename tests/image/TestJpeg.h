#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

// Writes a CMYK JPEG with libjpeg: `ink` holds four samples a pixel as ink amounts (0 no ink),
// row by row. With `adobe` the file carries Adobe's marker and its samples inverted, as Adobe's
// writers store them; without it the samples are stored as they are. `space` is JCS_CMYK or
// JCS_YCCK. `icc`, when given, is embedded.
inline bool writeCmykJpeg(const QString& path, int width, int height, const std::vector<unsigned char>& ink,
                          J_COLOR_SPACE space, bool adobe, const QByteArray& icc = {})
{
    if (ink.size() != size_t(width) * size_t(height) * 4)
        return false;
    FILE* out = std::fopen(path.toUtf8().constData(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, space);
    jpeg_set_quality(&info, 100, TRUE);
    info.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    if (!icc.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(icc.constData()), unsigned(icc.size()));
    std::vector<unsigned char> row(size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (size_t i = 0; i < row.size(); ++i) {
            const unsigned char v = ink[size_t(y) * row.size() + i];
            row[i] = adobe ? static_cast<unsigned char>(255 - v) : v;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(out) == 0;
}
