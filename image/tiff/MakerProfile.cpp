/*
 * Recognises the maker's own ICC profiles by two marks. The tag table must list the maker's
 * private tag, and a "cprt" notice must contain the maker's name. All reads go through a
 * bounds-checked view of the given bytes.
 */
#include "image/tiff/MakerProfile.h"

#include "colour/maths/FourCC.h"
#include "image/core/ByteView.h"

#include <QByteArray>

namespace {

const char cMakerName[] = "Quorvel";
constexpr quint32 cMakerPrivateTag = fourcc("wofl");

bool containsName(const uchar* text, quint64 size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(text), int(size));
    const QByteArray name(cMakerName);
    if (bytes.contains(name))
        return true;
    // The name is also looked for with each character followed by a zero byte, as in two-byte
    // text.
    QByteArray wide;
    for (char c : name) {
        wide.append(c);
        wide.append('\0');
    }
    return bytes.contains(wide);
}

} // namespace

bool isMakerProfile(const char* data, quint64 size)
{
    const ByteView view(reinterpret_cast<const uchar*>(data), size, true);
    quint32 count = 0;
    // The tag count is the big-endian number right after the 128-byte ICC header; an empty table
    // is refused.
    if (!view.u32(128, &count) || count == 0)
        return false;
    bool named = false, privateTag = false;
    for (quint64 i = 0; i < count; ++i) {
        // Each entry holds signature, offset and size as 12 bytes: entry 0 at 132, entry 2 at 156.
        const quint64 entry = 132 + 12 * i;
        quint32 signature = 0, offset = 0, length = 0;
        if (!view.u32(entry, &signature) || !view.u32(entry + 4, &offset) || !view.u32(entry + 8, &length))
            break;  // the table claims more entries than the bytes hold
        if (signature == cMakerPrivateTag)
            privateTag = true;
        // The 2^30 bound keeps the int conversion in containsName from overflowing.
        if (signature == fourcc("cprt") && view.contains(offset, length) && length < (1u << 30))
            named = named || containsName(view.at(offset), length);
    }
    return named && privateTag;
}
