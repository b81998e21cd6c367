#include "colour/profiles/image/Qv_ColorImage.h"
#include "colour/framework/io/Qv_SaveFile.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>

namespace {

// Photoshop documents are limited to 30000 pixels a side and 56 channels.
constexpr int kMaxSide = 30000;
constexpr int kMaxChannels = 56;

enum PsdMode : quint16 {
    modeGrayscale = 1,
    modeRGB = 3,
    modeCMYK = 4,
    modeMultichannel = 7,
    modeLab = 9,
};

void put16(QByteArray& out, unsigned v)
{
    out.append(char((v >> 8) & 0xff));
    out.append(char(v & 0xff));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, v >> 16);
    put16(out, v & 0xffff);
}

quint16 psdMode(Qv_ColorProfileIF::eColorSpace space, int channels)
{
    if (channels == 3 && space == static_cast<Qv_ColorProfileIF::eColorSpace>(fourcc("Lab ")))
        return modeLab;
    switch (channels) {
    case 1:
        return modeGrayscale;
    case 3:
        return modeRGB;
    case 4:
        return modeCMYK;
    default:
        return modeMultichannel;
    }
}

} // namespace

bool Qv_ColorImage::saveAsPSD(const QString& path) const
{
    if (path.isEmpty() || (!isByteEntry() && !isWordEntry()) || m_width < 1 || m_height < 1 ||
        m_width > kMaxSide || m_height > kMaxSide || m_channels > kMaxChannels)
        return false;
    const bool word = isWordEntry();
    const quint16 mode = psdMode(m_space, m_channels);
    const int shift = word ? 16 - m_bits : 0;

    // Written through the pending file's descriptor: its temporary name fits beside a target
    // of any name, where a QSaveFile's does not beside the longest.
    Qv_SaveFile::Pending pending(path);
    QFile file;
    if (!pending.isOpen() || !file.open(pending.descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return false;

    QByteArray header;
    header.append("8BPS", 4);
    put16(header, 1);
    header.append(6, '\0');
    put16(header, static_cast<unsigned>(m_channels));
    put32(header, static_cast<quint32>(m_height));
    put32(header, static_cast<quint32>(m_width));
    put16(header, word ? 16 : 8);
    put16(header, mode);
    put32(header, 0); // colour-mode data
    put32(header, 0); // image resources
    put32(header, 0); // layers and masks
    put16(header, 0); // raw image data
    if (file.write(header) != header.size())
        return false;

    // One channel plane at a time, one row at a time, read through the image's own offsets.
    QByteArray row;
    row.reserve(m_width * (word ? 2 : 1));
    for (int k = 0; k < m_channels; ++k) {
        for (int r = 0; r < m_height; ++r) {
            row.clear();
            for (int c = 0; c < m_width; ++c) {
                unsigned v = readEntry(data(r, c, k), word);
                if (!word) {
                    row.append(char(v));
                    continue;
                }
                v = (v << shift) & 0xffffu;
                // 16-bit Lab documents carry L* on the full scale; ours ends at 0xFF00.
                if (mode == modeLab && k == 0)
                    v = std::min(65535u, (v * 257u + 128u) / 256u);
                put16(row, v);
            }
            if (file.write(row) != row.size())
                return false;
        }
    }
    const bool flushed = file.flush() && file.error() == QFileDevice::NoError;
    file.close();
    return flushed && pending.commit();
}
