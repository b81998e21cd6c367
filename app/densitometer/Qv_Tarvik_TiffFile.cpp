#include "app/densitometer/Qv_Tarvik_TiffFile.h"

#include <QFile>

#include <tiffio.h>

Qv_Tarvik_TiffFile::Qv_Tarvik_TiffFile(const QString& targetPath) : m_file(targetPath)
{
    if (!m_file.isOpen())
        return;
    m_tiff = TIFFOpen(QFile::encodeName(m_file.fileName()).constData(), "w");
    if (!m_tiff)
        m_file.discard();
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
    if (!flushed) {
        m_file.discard();
        return false;
    }
    return m_file.commit();
}

void Qv_Tarvik_TiffFile::discard()
{
    if (m_tiff) {
        TIFFClose(m_tiff);
        m_tiff = nullptr;
    }
    m_file.discard();
}
