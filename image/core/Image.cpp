#include "image/core/Image.h"
#include "colour/framework/io/OpenedFileNames.h"

#include "colour/maths/files/OpenedFile.h"
#include "image/core/ImageReader.h"
#include "image/core/LoadReasons.h"
#include "image/tiff/TiffOpen.h"
#include "image/tiff/TiffReader.h"

#include <QFile>

#include <tiffio.h>
#include <utility>

namespace {

QString cutTrailingBlanks(QString text)
{
    int n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    text.truncate(n);
    return text;
}

void trimNames(QString& make, QString& model)
{
    make = cutTrailingBlanks(make);
    model = cutTrailingBlanks(model);
    if (!make.isEmpty() && model.startsWith(make, Qt::CaseSensitive)) {
        model.remove(0, make.size());
        int blanks = 0;
        while (blanks < model.size() && model.at(blanks) == QLatin1Char(' '))
            ++blanks;
        model.remove(0, blanks);
    }
}

} // namespace

bool Image::fail(const QString& reason)
{
    if (m_lastError.isEmpty())
        m_lastError = reason;
    return false;
}

void Image::reset()
{
    // A load starts from an empty image; what the caller set for the load itself stays, and
    // freeData keeps the reserved bytes of the pixel buffer, as every load always found them.
    m_header = ImageHeader();
    m_pixels.freeData();
    m_previews = ImagePreviews();
    m_lastError.clear();
}

bool Image::cancelRequested(void* image)
{
    return static_cast<Image*>(image)->m_hooks.cancelRequested();
}

void Image::loadProgress(void* image, double fraction)
{
    const Image* self = static_cast<Image*>(image);
    self->m_hooks.report(fraction * self->m_progressScale);
}

LoadHooks Image::readerHooks()
{
    LoadHooks hooks;
    hooks.cancel = &Image::cancelRequested;
    hooks.progress = &Image::loadProgress;
    hooks.user = this;
    return hooks;
}

int Image::loadImage(const QString& path)
{
    // Opened once: the sniff and the reader read this descriptor, so that what is shown is the
    // file that was checked, whatever is renamed over its name meanwhile.
    OpenedFile file = openForReading(path);
    return loadImage(file, path);
}

int Image::loadImage(OpenedFile& file, const QString& path)
{
    reset();
    if (!file.isOpen()) {
        fail(openFailureReason(file));
        return FileKinds::of(file, path).reader == FileReader::ByFirstBytes ? cLoadUnreadable : cLoadFailed;
    }
    QString why;
    const std::unique_ptr<ImageReader> reader = FileKinds::imageReader(file, path, &why);
    if (!reader) {
        fail(why);
        return cLoadUnreadable;
    }
    const bool ok = reader->read(file, path, m_header, m_pixels, readerHooks());
    trimNames(m_header.make, m_header.model);
    if (ok)
        return cLoadOk;
    // What a failed read left is no image.
    m_header = ImageHeader();
    m_pixels.freeData();
    fail(reader->why());
    fail(tr("the file holds no image this program can read"));
    return cLoadFailed;
}

ImageHeader Image::header() const
{
    ImageHeader header = m_header;
    takeShapeOf(m_pixels, header);
    return header;
}

void Image::getUniqueModel(const QString& path)
{
    m_header.make.clear();
    m_header.model.clear();
    OpenedFile file = openForReading(path);
    const QByteArray head = FileKinds::headOf(file);
    if (head.isEmpty() || !TiffReader().sniff(head))
        return;
    TIFF* tiff = openTiffForReading(descriptorName(file));
    if (!tiff)
        return;
    char* text = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_MAKE, &text) == 1 && text && *text)
        m_header.make = QString::fromLatin1(text);
    text = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_MODEL, &text) == 1 && text && *text)
        m_header.model = QString::fromLatin1(text);
    TIFFClose(tiff);
    trimNames(m_header.make, m_header.model);
}
