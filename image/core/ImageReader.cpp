#include "image/core/ImageReader.h"
#include "colour/framework/io/OpenedFileNames.h"

#include "colour/maths/files/OpenedFile.h"
#include "image/core/LoadReasons.h"
#include "image/core/RawImage.h"

#include <QFile>

#include <utility>

namespace {

// Points the reader at a file for one call and away from it again, however the call ends.
template <class Call> auto during(OpenedFile*& slot, OpenedFile& file, Call&& call)
{
    OpenedFile* const before = std::exchange(slot, &file);
    struct Restore
    {
        OpenedFile*& slot;
        OpenedFile* before;
        ~Restore() { slot = before; }
    } restore{slot, before};
    return call();
}

} // namespace

bool ImageReader::header(const QString& path, ImageHeader& header)
{
    OpenedFile opened = openForReading(path);
    return this->header(opened, path, header);
}

bool ImageReader::header(OpenedFile& file, const QString& path, ImageHeader& header)
{
    clearWhy();
    if (!file.isOpen()) {
        header = ImageHeader();
        return fail(openFailureReason(file));
    }
    return afterRead(file, during(m_file, file, [&] { return readHeader(path, header); }));
}

bool ImageReader::read(const QString& path, ImageHeader& header, RawImage& pixels, const LoadHooks& hooks)
{
    OpenedFile opened = openForReading(path);
    return read(opened, path, header, pixels, hooks);
}

bool ImageReader::read(OpenedFile& file, const QString& path, ImageHeader& header, RawImage& pixels,
                       const LoadHooks& hooks)
{
    clearWhy();
    if (!file.isOpen())
        return fail(openFailureReason(file));
    m_hooks = hooks;
    const bool ok = afterRead(file, during(m_file, file, [&] { return readImage(path, header, pixels); }));
    m_hooks = LoadHooks();
    // A reason given on the way to a load that succeeded was not the end of it.
    if (ok)
        clearWhy();
    return ok;
}

std::unique_ptr<ImageRows> ImageReader::rows(const QString& path, ImageHeader& header)
{
    OpenedFile opened = openForReading(path);
    return rows(opened, path, header);
}

std::unique_ptr<ImageRows> ImageReader::rows(OpenedFile& file, const QString& path, ImageHeader& header)
{
    clearWhy();
    if (!file.isOpen()) {
        fail(openFailureReason(file));
        return nullptr;
    }
    return during(m_file, file, [&] { return readRows(path, header); });
}

std::unique_ptr<ImageRows> ImageReader::readRows(const QString&, ImageHeader&)
{
    return nullptr;
}

bool ImageReader::afterRead(const OpenedFile& file, bool read)
{
    // Libraries that read by name, or take a short read for the end of their data, give a file
    // cut while they read it as a whole one with rows they never filled.
    if (read && file.shrank()) {
        // Whatever was said on the way to the read it took for a success is not why it failed.
        clearWhy();
        return fail(fileShortenedReason());
    }
    return read;
}

QString ImageReader::openName() const
{
    return m_file ? descriptorName(*m_file) : QString();
}

bool ImageReader::fail(const QString& reason)
{
    if (m_why.isEmpty())
        m_why = reason;
    return false;
}

bool WholeImageReader::readHeader(const QString& path, ImageHeader& header)
{
    RawImage pixels;
    header = ImageHeader();
    if (!read(file(), path, header, pixels))
        return false;
    takeShapeOf(pixels, header);
    return true;
}

void takeShapeOf(const RawImage& pixels, ImageHeader& header)
{
    header.width = pixels.getWidth();
    header.height = pixels.getHeight();
    header.channels = pixels.getChannels();
    header.bitsPerSample = pixels.getBitsPerSample();
}
