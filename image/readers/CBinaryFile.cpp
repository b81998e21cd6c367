#include "image/readers/CBinaryFile.h"

#include "colour/maths/files/OpenedFile.h"

#include <QCoreApplication>

#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace {

template <typename T> T reversed(T value)
{
    uchar bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i) {
        const uchar b = bytes[i];
        bytes[i] = bytes[sizeof(T) - 1 - i];
        bytes[sizeof(T) - 1 - i] = b;
    }
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

} // namespace

CBinaryFile::~CBinaryFile()
{
    close();
}

bool CBinaryFile::openWithMode(const char* path, const char* mode)
{
    close();
    _lastError.clear();
    if (!path)
        return false;
    _file = std::fopen(path, mode);
    if (!_file)
        return false;
    struct stat info;
    if (fstat(fileno(_file), &info) != 0 || !S_ISREG(info.st_mode)) {
        // Only plain files: a folder or a device has no size to check counts against.
        close();
        return false;
    }
    _fileSize = quint64(info.st_size);
    return true;
}

bool CBinaryFile::open(const char* path)
{
    close();
    _lastError.clear();
    if (!path)
        return false;
    // Opened once without waiting, so that a FIFO or a device is refused rather than waited on;
    // the stream then reads that very file through its descriptor's name, whatever is renamed
    // over path meanwhile. "e": it does not leak into a program started while it is read.
    const OpenedFile checked(path);
    return checked.isOpen() && openWithMode(checked.descriptorPath().c_str(), "rbe");
}

bool CBinaryFile::openWrite(const char* path)
{
    return openWithMode(path, "wb");
}

void CBinaryFile::close()
{
    if (_file)
        std::fclose(_file);
    _file = nullptr;
    _fileSize = 0;
}

bool CBinaryFile::seek(quint64 offset)
{
    if (!_file || offset > quint64(std::numeric_limits<off_t>::max()))
        return false;
    return fseeko(_file, off_t(offset), SEEK_SET) == 0;
}

quint64 CBinaryFile::position() const
{
    if (!_file)
        return 0;
    const off_t at = ftello(_file);
    return at < 0 ? 0 : quint64(at);
}

bool CBinaryFile::remains(quint64 count) const
{
    if (!_file)
        return false;
    const quint64 at = position();
    return at <= _fileSize && count <= _fileSize - at;
}

bool CBinaryFile::readBytes(void* out, quint64 count)
{
    if (!_file)
        return false;
    if (count == 0)
        return true;
    return std::fread(out, 1, size_t(count), _file) == size_t(count);
}

bool CBinaryFile::readU8(quint8* out)
{
    return readBytes(out, 1);
}

bool CBinaryFile::readU16(quint16* out)
{
    if (!readBytes(out, 2))
        return false;
    if (_swapBytes)
        *out = reversed(*out);
    return true;
}

bool CBinaryFile::readU32(quint32* out)
{
    if (!readBytes(out, 4))
        return false;
    if (_swapBytes)
        *out = reversed(*out);
    return true;
}

bool CBinaryFile::readU64(quint64* out)
{
    if (!readBytes(out, 8))
        return false;
    if (_swapBytes)
        *out = reversed(*out);
    return true;
}

bool CBinaryFile::readF32(float* out)
{
    quint32 bits = 0;
    if (!readU32(&bits))
        return false;
    std::memcpy(out, &bits, 4);
    return true;
}

bool CBinaryFile::readF64(double* out)
{
    quint64 bits = 0;
    if (!readU64(&bits))
        return false;
    std::memcpy(out, &bits, 8);
    return true;
}

bool CBinaryFile::copyDecodedImage(const void* from, quint64 available, int width, int height, int channels,
                                   quint64 valueSize, void* out) const
{
    if (!out || width <= 0 || height <= 0 || channels <= 0 ||
        quint64(width) * quint64(height) * quint64(channels) > available)
        return false;
    const quint64 rowBytes = quint64(width) * quint64(channels) * valueSize;
    for (int y = 0; y < height; ++y) {
        if (isCancelRequested())
            return false;
        std::memcpy(static_cast<char*>(out) + quint64(y) * rowBytes,
                    static_cast<const char*>(from) + quint64(y) * rowBytes, rowBytes);
        reportProgress(0.1 + 0.9 * double(y + 1) / double(height));
    }
    return true;
}

bool CBinaryFile::fail(const QString& reason)
{
    if (_lastError.isEmpty())
        _lastError = reason;
    return false;
}

bool CBinaryFile::failTooLarge()
{
    return fail(QCoreApplication::translate("CBinaryFile", "the image is larger than the program can open"));
}

bool CBinaryFile::failOutOfMemory()
{
    return fail(QCoreApplication::translate("CBinaryFile", "there is not enough memory to open the image"));
}
