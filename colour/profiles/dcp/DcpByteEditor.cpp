#include "colour/profiles/dcp/DcpByteEditor.h"

#include "colour/profiles/dcp/DcpDirectory.h"

#include <cstring>
#include <limits>

bool DcpByteEditor::dataDCPCurve(QByteArray& bytes, int* curveCount, int* pointCount, int* bits, bool* flag,
                                 void** data, void** second, void** third)
{
    if (bytes.size() < 8)
        return false;
    // The pointer handed out must point into the caller's own copy.
    bytes.detach();
    const DcpDirectory dir(bytes);
    if (!dir.isValid())
        return false;
    for (int i = 0; i < dir.entryCount(); ++i) {
        const DcpDirectory::Entry e = dir.entry(i);
        const std::uint64_t at = DcpDirectory::valueOffset(e);
        if (e.tag != DcpDirectory::tagToneCurve || e.type != DcpDirectory::Float ||
            !dir.contains(at, 4 * std::uint64_t(e.count)))
            continue;
        if (curveCount)
            *curveCount = 1;
        if (pointCount)
            *pointCount = int(e.count / 2);
        if (bits)
            *bits = 32;
        if (flag)
            *flag = false;
        if (data)
            *data = bytes.data() + at;
        if (second)
            *second = nullptr;
        if (third)
            *third = nullptr;
        return true;
    }
    return false;
}

bool DcpByteEditor::setDescription(QByteArray& bytes, const QString& name)
{
    const QByteArray text = name.toLatin1();
    if (bytes.size() < 8)
        return false;
    bytes.detach();
    const DcpDirectory dir(bytes);
    if (!dir.isValid())
        return false;
    for (int i = 0; i < dir.entryCount(); ++i) {
        const DcpDirectory::Entry e = dir.entry(i);
        const std::uint64_t oldAt = DcpDirectory::valueOffset(e);
        if (e.tag != DcpDirectory::tagProfileName || e.type != DcpDirectory::Ascii || !dir.contains(oldAt, e.count))
            continue;
        // The new text keeps its terminating NUL, as an ASCII value must; like every value of
        // 4 bytes or less it then stands in the entry itself.
        const std::uint64_t newCount = std::uint64_t(text.size()) + 1;
        const bool oldInline = e.count <= 4;
        const bool newInline = newCount <= 4;
        const std::uint64_t oldSize = std::uint64_t(bytes.size());
        const bool oldLast = !oldInline && oldAt + e.count == oldSize;
        std::uint64_t at = oldAt;
        std::uint64_t newSize = oldSize;
        if (newInline) {
            at = e.entryOffset + 8;
            if (oldLast && at + 4 <= oldAt)
                newSize = oldAt;
        } else if (oldLast) {
            newSize = oldAt + newCount;
        } else if (oldInline || newCount > e.count) {
            at = oldSize;
            newSize = oldSize + newCount;
        }
        if (newSize > std::uint64_t(std::numeric_limits<int>::max()) || at > 0xffffffffu)
            return false;

        std::memset(bytes.data() + oldAt, 0, e.count);
        if (newInline)
            std::memset(bytes.data() + at, 0, 4);
        if (newSize != oldSize) {
            bytes.resize(int(newSize));
            if (newSize > oldSize)
                std::memset(bytes.data() + oldSize, 0, newSize - oldSize);
        }
        // The byte after the name was zeroed above: it is the name's NUL.
        std::memcpy(bytes.data() + at, text.constData(), std::size_t(text.size()));
        // Written through bounds checks: in a lying file the entry may lie in what was cut off.
        dir.putU32(bytes, e.entryOffset + 4, std::uint32_t(newCount));
        if (!newInline)
            dir.putU32(bytes, e.entryOffset + 8, std::uint32_t(at));
        return true;
    }
    return false;
}
