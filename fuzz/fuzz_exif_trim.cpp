// The Exif trim over a TIFF as exiftool wrote it from a customer's tags: the file is taken apart
// and rewritten in place, so it must neither read nor write beyond what the file holds, nor
// change its length.
#include "FuzzSupport.h"

#include "image/writing/TiffExifTrim.h"

#include <QFile>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The tags exiftool adds to every Exif directory it makes (ComponentsConfiguration, ColorSpace),
// as the hot folder takes them out, and one that is in none of them.
constexpr std::initializer_list<quint16> cTags = {37121, 40961, 0xFFFF};

qint64 sizeOf(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = FuzzSupport::writeInput(QStringLiteral("exif.tif"), data, size);
    if (path.isEmpty())
        return 0;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return 0;
    QString why;
    TiffExifTrim::removeExifEntries(fd, cTags, &why);
    // The directory keeps its place and its room: the file is as long as before.
    if (sizeOf(fd) != qint64(size))
        std::abort();
    ::close(fd);
    return 0;
}
