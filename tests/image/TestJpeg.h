#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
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

// How writeRgbJpeg lays out its file: the luma sampling (2 × 2 is 4:2:0, 1 × 1 is 4:4:4), a
// progressive sequence of scans, restart markers every so many MCU rows, a grey file.
struct JpegForm {
    int hSampling = 2;
    int vSampling = 2;
    bool progressive = false;
    int restartRows = 0;
    bool grey = false;
    int quality = 90;
};

// A JPEG written by libjpeg from `rgb` (three samples a pixel, row by row; a grey file keeps
// the first of each three), with `icc` embedded when given; empty when the sizes do not match.
inline QByteArray writeRgbJpeg(int width, int height, const std::vector<unsigned char>& rgb, const JpegForm& form = {},
                               const QByteArray& icc = {})
{
    if (rgb.size() != size_t(width) * size_t(height) * 3)
        return {};
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = form.grey ? 1 : 3;
    info.in_color_space = form.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, form.quality, TRUE);
    info.comp_info[0].h_samp_factor = form.hSampling;
    info.comp_info[0].v_samp_factor = form.vSampling;
    info.restart_in_rows = form.restartRows;
    if (form.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    if (!icc.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(icc.constData()), unsigned(icc.size()));
    std::vector<unsigned char> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        const unsigned char* from = rgb.data() + size_t(y) * row.size();
        for (int x = 0; x < width; ++x)
            if (form.grey)
                row[size_t(x)] = from[size_t(x) * 3];
            else
                for (int c = 0; c < 3; ++c)
                    row[size_t(x) * 3 + size_t(c)] = from[size_t(x) * 3 + size_t(c)];
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(out), int(size));
    std::free(out);
    return bytes;
}

// A picture with edges, gradients and noise, so that every DCT coefficient and the chroma
// upsampling matter; the same for the same sizes.
inline std::vector<unsigned char> busyPicture(int width, int height)
{
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    unsigned noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
            noise = noise * 1664525u + 1013904223u;
            p[0] = static_cast<unsigned char>(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<unsigned char>(((x / 5 + y / 3) % 2) ? 220 : 30);
            p[2] = static_cast<unsigned char>(noise >> 24);
        }
    return rgb;
}
