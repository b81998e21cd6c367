#include "image/tiff/TiffSaveFile.h"

#include <QFile>

#include <tiffio.h>

#include <fcntl.h>
#include <unistd.h>

TiffSaveFile::TiffSaveFile(const QString& targetPath) : m_file(targetPath)
{
    if (!m_file.isOpen())
        return;
    // The temporary file is new and empty. Opening it by name with "w" would truncate it, and
    // on ext4 closing a truncated file starts the writeback of all its data in close() (a
    // guard for programs that rewrite files in place): 50 ms of waiting for a 200 MB export,
    // which the rename over the target already covers where a file is replaced.
    const QByteArray name = QFile::encodeName(m_file.fileName());
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        m_tiff = TIFFFdOpen(fd, name.constData(), "w");
        if (!m_tiff)
            ::close(fd);
    }
    if (!m_tiff)
        m_file.discard();
}

TiffSaveFile::~TiffSaveFile()
{
    discard();
}

bool TiffSaveFile::commit()
{
    if (!m_tiff)
        return false;
    // TIFFClose() reports nothing: the directory (with the embedded profile) is written by the
    // flush, and a file whose directory did not reach the disk must not replace the target.
    const bool flushed = TIFFFlush(m_tiff) == 1;
    TIFFClose(m_tiff);
    m_tiff = nullptr;
    if (!flushed) {
        m_file.discard();
        return false;
    }
    return m_file.commit();
}

void TiffSaveFile::discard()
{
    if (m_tiff) {
        TIFFClose(m_tiff);
        m_tiff = nullptr;
    }
    m_file.discard();
}
