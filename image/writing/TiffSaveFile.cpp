#include "image/writing/TiffSaveFile.h"

#include "image/writing/FileSyncer.h"

#include <QFile>

#include <tiffio.h>

#include <exception>
#include <limits>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The descriptor libtiff writes through, and the errno of its first failed write: through
// libtiff's own file access a full disk could not be told apart from a fault of the file.
struct TiffWriteAccess
{
    int fd = -1;
    int error = 0;
};

namespace {

int& errorOf(thandle_t io)
{
    return static_cast<TiffWriteAccess*>(io)->error;
}

int fdOf(thandle_t io)
{
    return static_cast<TiffWriteAccess*>(io)->fd;
}

tmsize_t readIo(thandle_t io, void* data, tmsize_t size)
{
    tmsize_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fdOf(io), static_cast<char*>(data) + done, std::size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

tmsize_t writeIo(thandle_t io, void* data, tmsize_t size)
{
    tmsize_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fdOf(io), static_cast<const char*>(data) + done, std::size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (errorOf(io) == 0)
                errorOf(io) = n < 0 ? errno : ENOSPC;
            return -1;
        }
        done += n;
    }
    return done;
}

toff_t seekIo(thandle_t io, toff_t offset, int whence)
{
    const off_t at = ::lseek(fdOf(io), off_t(offset), whence);
    return at < 0 ? toff_t(-1) : toff_t(at);
}

int closeIo(thandle_t io)
{
    return ::close(fdOf(io));
}

toff_t sizeIo(thandle_t io)
{
    struct stat st;
    return ::fstat(fdOf(io), &st) == 0 ? toff_t(st.st_size) : 0;
}

int mapIo(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapIo(thandle_t, void*, toff_t) {}

} // namespace

TiffSaveFile::TiffSaveFile(const QString& targetPath, Qv_SaveFile::Place place)
    : m_file(targetPath, place), m_io(new TiffWriteAccess)
{
    if (!m_file.isOpen())
        return;
    // The temporary file is new and empty, and written through the descriptor it was made
    // with: by name, another file could stand in its place meanwhile where others write, and
    // opening it with "w" would truncate it, which on ext4 makes close() start the writeback of
    // all its data (a guard for programs that rewrite files in place).
    // libtiff's name is only for its messages: the file the user chose.
    const QByteArray name = QFile::encodeName(targetPath);
    m_io->fd = ::fcntl(m_file.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (m_io->fd >= 0) {
        m_tiff = TIFFClientOpen(name.constData(), "w", m_io.get(), readIo, writeIo, seekIo, closeIo, sizeIo, mapIo,
                                unmapIo);
        if (!m_tiff)
            ::close(m_io->fd);
    } else {
        m_io->error = errno;
    }
    if (!m_tiff)
        m_file.discard();
}

TiffSaveFile::~TiffSaveFile()
{
    discard();
}

void TiffSaveFile::syncWhileWriting()
{
    if (m_tiff)
        FileSyncer::requestOn(m_syncer, m_file.descriptor());
}

bool TiffSaveFile::appendToStrip(const unsigned char* data, quint64 bytes)
{
    if (!m_tiff || bytes > quint64(std::numeric_limits<tmsize_t>::max()))
        return false;
    if (TIFFWriteRawStrip(m_tiff, 0, const_cast<unsigned char*>(data), tmsize_t(bytes)) != tmsize_t(bytes))
        return false;
    wrote(bytes);
    return true;
}

void TiffSaveFile::wrote(quint64 bytes)
{
    if (m_tiff)
        FileSyncer::wrote(m_syncer, m_file.descriptor(), m_unsent, bytes);
}

bool TiffSaveFile::reserve(quint64 bytes)
{
    if (!m_tiff)
        return false;
    struct stat st;
    if (bytes == 0 || bytes > quint64(std::numeric_limits<off_t>::max()) || ::fstat(m_io->fd, &st) != 0)
        return true;
    int result;
    do {
        result = ::fallocate(m_io->fd, FALLOC_FL_KEEP_SIZE, st.st_size, off_t(bytes));
    } while (result != 0 && errno == EINTR);
    if (result == 0 || (errno != ENOSPC && errno != EDQUOT && errno != EFBIG))
        return true;
    if (m_io->error == 0)
        m_io->error = errno;
    return false;
}

bool TiffSaveFile::stopSyncing()
{
    if (!m_syncer)
        return true;
    const bool ok = m_syncer->stop();
    if (!ok && m_io->error == 0)
        m_io->error = m_syncer->error();
    m_syncer.reset();
    return ok;
}

bool TiffSaveFile::close()
{
    if (!m_tiff)
        return m_closed;
    const bool synced = stopSyncing();
    // TIFFClose() reports nothing: the directory (with the embedded profile) is written by the
    // flush, and a file whose directory did not reach the disk must not replace the target.
    const bool flushed = TIFFFlush(m_tiff) == 1 && synced;
    TIFFClose(m_tiff);
    m_tiff = nullptr;
    if (!flushed)
        m_file.discard();
    m_closed = flushed;
    return flushed;
}

bool TiffSaveFile::commit(const std::function<bool()>& lastCheck)
{
    return close() && m_file.commit(lastCheck);
}

QString TiffSaveFile::errorString() const
{
    if (m_io->error != 0)
        return QString::fromLocal8Bit(std::strerror(m_io->error));
    if (!m_file.errorString().isEmpty())
        return m_file.errorString();
    return m_file.error() != 0 ? QString::fromLocal8Bit(std::strerror(m_file.error())) : QString();
}

int TiffSaveFile::error() const
{
    return m_io->error ? m_io->error : m_file.error();
}

void TiffSaveFile::discard()
{
    stopSyncing();
    if (m_tiff) {
        TIFFClose(m_tiff);
        m_tiff = nullptr;
    }
    m_closed = false;
    m_file.discard();
}
