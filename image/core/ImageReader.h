#pragma once

#include "image/core/ImageHeader.h"
#include "image/core/ImageRows.h"

#include <QByteArray>
#include <QString>

#include <memory>

class Image;

// One image format: whether a file's first bytes are of it, what a file of it says of itself
// without its pixels, and its pixels, whole or (for a format that streams) row by row. Each
// failure keeps its reason in words for the user. A reader serves one file at a time.
class ImageReader
{
public:
    // How many of a file's first bytes a sniff is given (FileKinds::headOf): room for a mark as
    // far in as a RIFF container's form type (bytes 8 to 11) and for the header fields that
    // follow the marks of most formats.
    static constexpr int cHeadBytes = 64;

    virtual ~ImageReader() = default;

    // Whether the first bytes of a file (cHeadBytes of them, or the whole file where it is
    // shorter) are this format's. Looks at head alone, so that every reader can be asked.
    virtual bool sniff(const QByteArray& head) const = 0;
    // What the file says of itself; false, with why(), when it cannot be read as this format.
    virtual bool header(const QString& path, ImageHeader& header) = 0;
    // The whole file into image, which the caller emptied; false, with the reason in
    // image.lastError() and why(), when it cannot be read.
    bool read(const QString& path, Image& image);
    // The file's rows one by one, with its header into header; null where the format does not
    // stream or the file's rows are not given as they stand (the whole load then reads it).
    virtual std::unique_ptr<ImageRows> rows(const QString& path, ImageHeader& header);

    // Why the last call failed; empty after calls that succeeded.
    const QString& why() const { return m_why; }

protected:
    virtual bool readImage(const QString& path, Image& image) = 0;
    // Keeps the first reason given (the innermost step knows it best) and returns false.
    bool fail(const QString& reason);
    void clearWhy() { m_why.clear(); }

private:
    QString m_why;
};

// A reader whose header comes from a whole load: for formats whose header cannot be had apart
// from their pixels (a PDF rendered by Ghostscript, a camera raw decoded by LibRaw) or that
// are small.
class WholeImageReader : public ImageReader
{
public:
    bool header(const QString& path, ImageHeader& header) override;
};
