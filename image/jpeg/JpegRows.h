#pragma once

#include "image/core/ImageHeader.h"
#include "image/core/ImageRows.h"

#include <QString>

#include <memory>

class OpenedFile;

// A JPEG file decoded row by row instead of whole, for a caller that converts it as it goes.
// Its rows, metadata and failures are the whole-image loader's: the same decoding settings,
// CMYK as ink amounts (Adobe's inverted form turned), the embedded profile gathered from its
// chunks, the Exif values and the resolution (JFIF density, else Exif). The rows are given as
// they are stored, whatever Exif orientation the file states, as the loader gives them.
class JpegRows : public ImageRows
{
public:
    // Null for a file that is no JPEG, or one whose header or first scan the loader would not
    // take (the loader then gives the reason). The file's header (its shape, what its samples
    // mean, its embedded profile and Exif values) is read into header.
    static std::unique_ptr<JpegRows> open(const QString& path, ImageHeader& header);
    // The same from a file the caller opened (path names it, for its suffix); the rows read a
    // description of their own of that file.
    static std::unique_ptr<JpegRows> open(OpenedFile& file, const QString& path, ImageHeader& header);
    ~JpegRows() override;
    JpegRows(const JpegRows&) = delete;
    JpegRows& operator=(const JpegRows&) = delete;

    quint32 width() const override { return m_width; }
    quint32 height() const override { return m_height; }
    int channels() const override { return m_channels; }
    int bitsPerSample() const override { return 8; }
    // The next count rows in file order into rows (width × channels samples each); false when
    // they cannot be decoded (failure() says why) or would run past the image. After a failure
    // nothing more is read.
    bool read(quint32 count, unsigned char* rows) override;
    // Decodes the rows not read yet, to their end, without keeping them: whether the whole file
    // decodes, as the loader would have found. False with failure() set when it does not.
    bool readToEnd() override;
    // Why the last read failed, in the loader's words; empty when it asked for rows past the end.
    QString failure() const override { return m_failure; }

private:
    struct Decoder;
    JpegRows();

    std::unique_ptr<Decoder> m_decoder;
    quint32 m_width = 0;
    quint32 m_height = 0;
    int m_channels = 0;
    bool m_inverted = false;
    bool m_failed = false;
    QString m_failure;
};
