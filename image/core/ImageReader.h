#pragma once

#include "image/core/ImageHeader.h"
#include "image/core/ImageRows.h"
#include "image/core/LoadHooks.h"

#include <QByteArray>
#include <QString>

#include <memory>

class RawImage;

// One image format: whether a file's first bytes are of it, what a file of it says of itself
// without its pixels, and its header and pixels, whole or (for a format that streams) row by
// row. A reader fills the two and nothing else; each failure keeps its reason in words for the
// user. A reader serves one file at a time.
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
    // The whole file: what it says of itself into header and its pixels into pixels, both of
    // which the caller emptied; the shape of the pixels is theirs alone (takeShapeOf). False,
    // with why(), when it cannot be read; a read asks hooks whether to stop and reports to them.
    bool read(const QString& path, ImageHeader& header, RawImage& pixels, const LoadHooks& hooks = {});
    // The file's rows one by one, with its header into header; null where the format does not
    // stream or the file's rows are not given as they stand (the whole load then reads it).
    virtual std::unique_ptr<ImageRows> rows(const QString& path, ImageHeader& header);

    // Why the last call failed; empty after calls that succeeded.
    const QString& why() const { return m_why; }

    // For the steps of a read, in this folder or the format's: keeps the first reason given
    // (the innermost step knows it best) and returns false; whether the load is to stop; how
    // far it is (0 to 1).
    bool fail(const QString& reason);
    bool cancelled() const { return m_hooks.cancelRequested(); }
    void report(double fraction) const { m_hooks.report(fraction); }

protected:
    virtual bool readImage(const QString& path, ImageHeader& header, RawImage& pixels) = 0;
    void clearWhy() { m_why.clear(); }

private:
    QString m_why;
    LoadHooks m_hooks;
};

// The header's shape fields (size, channels, bits per sample) from the pixels.
void takeShapeOf(const RawImage& pixels, ImageHeader& header);

// A reader whose header comes from a whole load: for formats whose header cannot be had apart
// from their pixels (a PDF rendered by Ghostscript, a camera raw decoded by LibRaw) or that
// are small.
class WholeImageReader : public ImageReader
{
public:
    bool header(const QString& path, ImageHeader& header) override;
};
