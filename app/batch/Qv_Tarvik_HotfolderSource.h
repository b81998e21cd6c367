#pragma once

#include "colour/maths/files/DescriptorPaths.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include <unistd.h>

// How a hot folder reaches the files it reads: through the descriptor each was opened with,
// under a name of a private folder, so that whatever is put under the file's own name meanwhile
// is not what gets read.
namespace Qv_Tarvik_HotfolderSource {

// Closes a descriptor when it goes out of scope. Not copied: a copy would close it twice, the
// second time perhaps a descriptor another thread has opened since.
struct Descriptor
{
    int fd = -1;
    explicit Descriptor(int opened = -1)
        : fd(opened)
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A name for the file behind a descriptor of this process, for readers and programs that take
// a path.
inline QString descriptorPath(int fd)
{
    return QString::fromStdString(processDescriptorPath(fd));
}

// ".suffix" of the name when it is plain letters and digits, else nothing: the readers choose
// by it, and exiftool reads '%' in a name as a format. Anchored at the very end: "$" would also
// match before a final line feed, and hand "tif\n" on.
inline QString plainSuffix(const QString& path)
{
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z0-9]{1,16}\\z"));
    const QString suffix = QFileInfo(path).suffix();
    return plain.match(suffix).hasMatch() ? QLatin1Char('.') + suffix : QString();
}

} // namespace Qv_Tarvik_HotfolderSource
