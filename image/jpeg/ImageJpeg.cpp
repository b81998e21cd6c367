#include "image/core/Image.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Reads exactly n bytes, or fails.
bool readExact(QFile& file, qint64 n, QByteArray* out)
{
    if (n < 0)
        return false;
    *out = file.read(n);
    return out->size() == n;
}

} // namespace

bool Image::loadICCProfileFromJPEG(const QString& path, quint32* size, char** data, ExifInfo* exif, QString* make,
                                   QString* model)
{
    std::vector<QByteArray> parts;
    std::vector<bool> filled;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly) && readExact(file, 2, &bytes) && uchar(bytes[0]) == 0xFF &&
        uchar(bytes[1]) == 0xD8) {
        for (;;) {
            if (!readExact(file, 2, &bytes))
                break;
            const uchar m0 = uchar(bytes[0]), m1 = uchar(bytes[1]);
            if (m0 == 0xFF && (m1 == 0xD9 || m1 == 0xDA))
                break;
            if (!readExact(file, 2, &bytes))
                break;
            const qint64 length = qint64(uchar(bytes[0])) << 8 | uchar(bytes[1]);
            if (length < 2)
                break;
            const qint64 segmentEnd = file.pos() + length - 2;
            if (m0 == 0xFF && m1 == 0xE1) {
                if (length >= 8 && !readExact(file, 6, &bytes))
                    break;
                if (length >= 8 && std::memcmp(bytes.constData(), "Exif\0", 5) == 0) {
                    if (!readExact(file, length - 8, &bytes))
                        break;
                    loadExifFromTiffBuffer(exif, reinterpret_cast<const uchar*>(bytes.constData()),
                                           quint64(bytes.size()), make, model);
                }
            } else if (m0 == 0xFF && m1 == 0xE2 && length >= 16) {
                if (!readExact(file, 12, &bytes))
                    break;
                if (std::memcmp(bytes.constData(), "ICC_PROFILE\0", 12) == 0) {
                    if (!readExact(file, 2, &bytes))
                        break;
                    const int sequence = uchar(bytes[0]);
                    const int chunks = uchar(bytes[1]);
                    if (parts.empty()) {
                        parts.resize(size_t(chunks));
                        filled.assign(size_t(chunks), false);
                    }
                    int slot = -1;
                    if (length >= 17 && sequence != 0 && size_t(sequence) <= parts.size() && chunks != 0) {
                        if (!filled[size_t(sequence - 1)]) {
                            slot = sequence - 1;
                        } else {
                            const int limit = std::min<int>(chunks, int(parts.size()));
                            for (int i = 0; i < limit && slot < 0; ++i)
                                if (!filled[size_t(i)])
                                    slot = i;
                        }
                    }
                    bool stored = false;
                    if (slot >= 0 && readExact(file, length - 16, &bytes)) {
                        parts[size_t(slot)] = bytes;
                        filled[size_t(slot)] = true;
                        stored = true;
                    }
                    const bool complete =
                        !parts.empty() && std::find(filled.begin(), filled.end(), false) == filled.end();
                    if (parts.empty() || complete || !stored)
                        break;
                }
            }
            if (!file.seek(segmentEnd))
                break;
        }
    }
    file.close();

    if (parts.empty() || std::find(filled.begin(), filled.end(), false) != filled.end())
        return false;
    quint64 total = 0;
    for (const QByteArray& chunk : parts)
        total += quint64(chunk.size());
    if (total == 0 || !size || !data)
        return false;
    char* profile = new char[total];
    quint64 at = 0;
    for (const QByteArray& chunk : parts) {
        std::memcpy(profile + at, chunk.constData(), size_t(chunk.size()));
        at += quint64(chunk.size());
    }
    *data = profile;
    *size = quint32(total);
    return true;
}
