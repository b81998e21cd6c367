#pragma once

#include "image/core/ImageHeader.h"
#include "image/core/ImageRows.h"

#include <QString>

#include <memory>
#include <vector>

class RawImage;
typedef struct tiff TIFF;

// A TIFF file read row by row instead of whole, for a caller that converts it as it goes. Only
// files the whole-image loader reads (readTiffLayout) and whose rows it takes over as they are
// (8- or 16-bit unsigned samples: RGB with three, separated with four) are opened so; their rows
// then hold what the loader gives. Rows stored as they stand (uncompressed, in this machine's
// byte order) are read from the file straight into the caller's rows, with no copy between.
class TiffRows : public ImageRows
{
public:
    // Null for any other file, or one libtiff cannot open. The file's header (its shape, what
    // its samples mean, its metadata) is read into header.
    static std::unique_ptr<TiffRows> open(const QString& path, ImageHeader& header);
    ~TiffRows() override;
    TiffRows(const TiffRows&) = delete;
    TiffRows& operator=(const TiffRows&) = delete;

    quint32 width() const override { return m_width; }
    quint32 height() const override { return m_height; }
    int channels() const override { return m_channels; }
    int bitsPerSample() const override { return m_bits; }
    bool read(quint32 count, unsigned char* rows) override;
    // A file that ends early says so; libtiff's other troubles have no words for the user.
    QString failure() const override;
    // The rows need no decoding: what is not read yet says nothing more.
    bool readToEnd() override { return true; }
    // Whether a strip of the file reaches past its end (cut off, or still being copied).
    bool endsEarly() const;

private:
    TiffRows() = default;

    TIFF* m_tiff = nullptr;
    quint32 m_width = 0;
    quint32 m_height = 0;
    int m_channels = 0;
    int m_bits = 0;
    quint32 m_next = 0;
    // Uncompressed rows as they stand: where each strip starts; empty when libtiff decodes them.
    std::vector<quint64> m_stripOffsets;
    quint32 m_rowsPerStrip = 0;
};
