#include "app/densitometer/Qv_Tarvik_TiffFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <tiffio.h>

#include <cstdio>

Qv_Tarvik_TiffFile::Qv_Tarvik_TiffFile(const QString& targetPath) : m_targetPath(targetPath)
{
    if (targetPath.isEmpty())
        return;
    const QFileInfo target(targetPath);
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    temp.setAutoRemove(false);
    if (!temp.open())
        return;
    m_tempPath = temp.fileName();
    // The finished file is an ordinary image file, not a private one.
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    temp.close();
    m_tiff = TIFFOpen(QFile::encodeName(m_tempPath).constData(), "w");
    if (!m_tiff) {
        QFile::remove(m_tempPath);
        m_tempPath.clear();
    }
}

Qv_Tarvik_TiffFile::~Qv_Tarvik_TiffFile()
{
    discard();
}

bool Qv_Tarvik_TiffFile::commit()
{
    if (!m_tiff)
        return false;
    // TIFFClose() reports nothing: the directory (with the embedded profile) is written by the
    // flush, and a file whose directory did not reach the disk must not replace the target.
    const bool flushed = TIFFFlush(m_tiff) == 1;
    TIFFClose(m_tiff);
    m_tiff = nullptr;
    // rename() replaces the target in one step.
    if (!flushed || std::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_targetPath).constData()) != 0) {
        QFile::remove(m_tempPath);
        m_tempPath.clear();
        return false;
    }
    m_tempPath.clear();
    return true;
}

void Qv_Tarvik_TiffFile::discard()
{
    if (m_tiff) {
        TIFFClose(m_tiff);
        m_tiff = nullptr;
    }
    if (!m_tempPath.isEmpty()) {
        QFile::remove(m_tempPath);
        m_tempPath.clear();
    }
}
