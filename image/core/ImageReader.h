#pragma once

#include "image/core/ImageHeader.h"
#include "image/core/ImageRows.h"
#include "image/core/LoadHooks.h"

#include <QByteArray>
#include <QString>

#include <memory>

class OpenedFile;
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
    // Each call reads one file opened once: the one the caller opened and sniffed (file), or,
    // given a path alone, one it opens itself. What is read is that descriptor, whatever is done
    // to the name meanwhile; path stays for the words of a failure, the suffix and a side file.

    // What the file says of itself; false, with why(), when it cannot be read as this format.
    bool header(const QString& path, ImageHeader& header);
    bool header(OpenedFile& file, const QString& path, ImageHeader& header);
    // The whole file: what it says of itself into header and its pixels into pixels, both of
    // which the caller emptied; the shape of the pixels is theirs alone (takeShapeOf). False,
    // with why(), when it cannot be read; a read asks hooks whether to stop and reports to them.
    bool read(const QString& path, ImageHeader& header, RawImage& pixels, const LoadHooks& hooks = {});
    bool read(OpenedFile& file, const QString& path, ImageHeader& header, RawImage& pixels,
              const LoadHooks& hooks = {});
    // The file's rows one by one, with its header into header; null where the format does not
    // stream or the file's rows are not given as they stand (the whole load then reads it). The
    // rows keep a descriptor of their own to the same file.
    std::unique_ptr<ImageRows> rows(const QString& path, ImageHeader& header);
    std::unique_ptr<ImageRows> rows(OpenedFile& file, const QString& path, ImageHeader& header);

    // Why the last call failed; empty after calls that succeeded.
    const QString& why() const { return m_why; }

    // For the steps of a read, in this folder or the format's: keeps the first reason given
    // (the innermost step knows it best) and returns false; whether the load is to stop; how
    // far it is (0 to 1).
    bool fail(const QString& reason);
    bool cancelled() const { return m_hooks.cancelRequested(); }
    void report(double fraction) const { m_hooks.report(fraction); }

protected:
    // The steps of a format, called while the file of the call is open (file(), openName()).
    virtual bool readHeader(const QString& path, ImageHeader& header) = 0;
    virtual bool readImage(const QString& path, ImageHeader& header, RawImage& pixels) = 0;
    virtual std::unique_ptr<ImageRows> readRows(const QString& path, ImageHeader& header);
    void clearWhy() { m_why.clear(); }

    // The file the current call reads.
    OpenedFile& file() const { return *m_file; }
    // A name that opens that very file ("/proc/self/fd/N"), for a library that opens by name:
    // the kernel resolves it to the descriptor, not to what the path names now.
    QString openName() const;

private:
    // A read that succeeded is refused when the file is shorter now than when it was opened.
    bool afterRead(const OpenedFile& file, bool read);

    QString m_why;
    LoadHooks m_hooks;
    OpenedFile* m_file = nullptr;
};

// The header's shape fields (size, channels, bits per sample) from the pixels.
void takeShapeOf(const RawImage& pixels, ImageHeader& header);

// A reader whose header comes from a whole load: for formats whose header cannot be had apart
// from their pixels (a PDF rendered by Ghostscript, a camera raw decoded by LibRaw) or that
// are small.
class WholeImageReader : public ImageReader
{
protected:
    bool readHeader(const QString& path, ImageHeader& header) override;
};
