#pragma once

#include "image/core/ImageHeader.h"
#include "image/core/LoadHooks.h"
#include "image/core/RawImage.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>

#include <utility>

// The previews made of an image's pixels for showing (32-bit RGB), and the normalisation of a
// camera raw's values that its second, stretched preview uses.
struct ImagePreviews
{
    QImage pixmap;
    QImage prettyPixmap;
    bool prettyValid = false;
    int prettyBlack[3] = {0, 0, 0};
    int prettyWhite[3] = {65535, 65535, 65535};
    double prettyScale[3] = {1.0, 1.0, 1.0};
    double prettyGamma = 1.0;
};

class OpenedFile;

// One loaded image file: what the file says of itself (its header) and its pixels, loaded by the
// reader the table of file kinds gives (FileKinds::imageReader), and the previews made of them.
// An Image is a plain value used by one thread at a time (the hooks of a running load stay with
// the object, see OwnLoadHooks); it holds no QPixmap, so loads can run in worker threads.
class Image
{
    Q_DECLARE_TR_FUNCTIONS(Image)

public:
    // loadImage results.
    enum { cLoadUnreadable = 0, cLoadFailed = 1, cLoadOk = 2 };

    Image() = default;
    // An image of these pixels, of which the header says the rest (its shape is theirs).
    Image(ImageHeader header, RawImage pixels) : m_header(std::move(header)), m_pixels(std::move(pixels)) {}

    // Exchanges everything but the load hooks, which stay with each object.
    void swap(Image& other) noexcept { std::swap(*this, other); }

    // 2 loaded, 1 not loaded, 0 a file of a sniffed kind that cannot be opened or holds no
    // first bytes. Why it failed is lastError().
    int loadImage(const QString& path);
    // The same for a file the caller opened (path names it, for its suffix and the words of a
    // failure): what is loaded is that descriptor.
    int loadImage(OpenedFile& file, const QString& path);
    // The camera make and model a TIFF names, into the header; both empty for any other file.
    void getUniqueModel(const QString& path);

    // What the file says of the pixels and carries beside them, with the pixels' shape.
    ImageHeader header() const;
    const RawImage& pixels() const { return m_pixels; }
    RawImage& pixels() { return m_pixels; }
    bool isCameraRaw() const { return m_header.cameraRaw; }
    // The header's transfer curves, kept as long as the image is.
    const TransferFunction& transferFunction() const { return m_header.transferFunction; }

    // Asked and told as a load runs; kept by this object, not by the picture (see OwnLoadHooks).
    LoadHooks& loadHooks() { return m_hooks; }
    // The share of the progress a load reports up to and the end the preview reports up to.
    void setProgressSplit(double loadEnd, double previewEnd)
    {
        m_progressScale = loadEnd;
        m_progressEnd = previewEnd;
    }

    // Preview images of the pixels and the preview normalisation of raw values.
    void createPixmapFromRawImage();
    const ImagePreviews& previews() const { return m_previews; }
    bool convertToPrettyColor(double* values, int count) const;

    // Why the last load failed, in words for the user ("the file ends before its image data");
    // empty after a load that succeeded or one that failed without a known reason.
    const QString& lastError() const { return m_lastError; }

private:
    void reset();
    // Keeps the first reason given during a load and returns false.
    bool fail(const QString& reason);
    // The reader's hooks: the object's own, with the load's share of the progress.
    LoadHooks readerHooks();
    static bool cancelRequested(void* image);
    static void loadProgress(void* image, double fraction);

    ImageHeader m_header;
    RawImage m_pixels;
    ImagePreviews m_previews;
    double m_progressScale = 1.0;
    double m_progressEnd = 1.0;
    QString m_lastError;
    OwnLoadHooks m_hooks;
};
