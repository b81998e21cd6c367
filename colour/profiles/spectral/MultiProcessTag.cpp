#include "colour/profiles/spectral/MultiProcessTag.h"

#include "colour/maths/FourCC.h"
#include "colour/profiles/spectral/IccFields.h"

#include <algorithm>

using namespace IccFields;

bool MultiProcessTag::parse(const QByteArray& tag, MultiProcessTag* out)
{
    const char* p = tag.constData();
    const std::int64_t size = tag.size();
    if (size < 16 || readU32(p) != fourcc("mpet"))
        return false;
    MultiProcessTag r;
    r.inputs = readU16(p + 8);
    r.outputs = readU16(p + 10);
    const std::int64_t count = readU32(p + 12);
    if (16 + 8 * count > size)
        return false;
    QVector<std::int64_t> offsets;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t offset = readU32(p + 16 + 8 * i);
        const std::int64_t length = readU32(p + 20 + 8 * i);
        if (offset < 16 + 8 * count || offset + length > size || offset + 8 > size)
            return false;
        offsets.append(offset);
    }
    // Little CMS records an element's size without its 8-byte type header, so an element is
    // taken from its offset to the next element or the end of the tag; the element readers
    // check their own lengths.
    // The next offset is looked up in a sorted copy: a tag of a few megabytes can hold
    // hundreds of thousands of elements.
    QVector<std::int64_t> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    r.elements.reserve(int(count));
    for (std::int64_t offset : offsets) {
        const auto next = std::upper_bound(sorted.cbegin(), sorted.cend(), offset);
        const std::int64_t end = next == sorted.cend() ? size : *next;
        r.elements.append(tag.mid(int(offset), int(end - offset)));
    }
    if (out)
        *out = r;
    return true;
}

QByteArray MultiProcessTag::serialise() const
{
    QByteArray b;
    appendU32(b, fourcc("mpet"));
    appendU32(b, 0);
    appendU16(b, inputs);
    appendU16(b, outputs);
    appendU32(b, std::uint32_t(elements.size()));
    std::uint32_t offset = std::uint32_t(16 + 8 * elements.size());
    for (const QByteArray& e : elements) {
        appendU32(b, offset);
        appendU32(b, std::uint32_t(e.size()));
        offset += std::uint32_t((e.size() + 3) & ~3);
    }
    for (const QByteArray& e : elements) {
        b.append(e);
        b.append(QByteArray((4 - e.size() % 4) % 4, '\0'));
    }
    return b;
}

bool MultiProcessTag::parseMatrix(const QByteArray& element, Matrix* out)
{
    const char* p = element.constData();
    const std::int64_t size = element.size();
    if (size < 12 || readU32(p) != fourcc("matf"))
        return false;
    Matrix m;
    m.inputs = readU16(p + 8);
    m.outputs = readU16(p + 10);
    const std::int64_t n = std::int64_t(m.inputs) * m.outputs;
    if (12 + 4 * (n + m.outputs) > size)
        return false;
    m.values.resize(int(n));
    for (int i = 0; i < m.values.size(); ++i)
        m.values[i] = readF32(p + 12 + 4 * i);
    m.constants.resize(m.outputs);
    for (int i = 0; i < m.outputs; ++i)
        m.constants[i] = readF32(p + 12 + 4 * (n + i));
    if (out)
        *out = m;
    return true;
}

QByteArray MultiProcessTag::serialiseMatrix(const Matrix& m)
{
    QByteArray b;
    appendU32(b, fourcc("matf"));
    appendU32(b, 0);
    appendU16(b, std::uint16_t(m.inputs));
    appendU16(b, std::uint16_t(m.outputs));
    for (int i = 0; i < m.inputs * m.outputs; ++i)
        appendF32(b, i < m.values.size() ? m.values[i] : 0.0f);
    for (int i = 0; i < m.outputs; ++i)
        appendF32(b, i < m.constants.size() ? m.constants[i] : 0.0f);
    return b;
}

bool MultiProcessTag::singleMatrix(int in, int out, Matrix* m) const
{
    Matrix r;
    if (elements.size() != 1 || !parseMatrix(elements[0], &r) || r.inputs != in || r.outputs != out)
        return false;
    if (m)
        *m = r;
    return true;
}

bool MultiProcessTag::setSingleMatrix(const Matrix& m)
{
    if (m.values.size() != m.inputs * m.outputs || m.constants.size() != m.outputs)
        return false;
    if (!singleMatrix(m.inputs, m.outputs, nullptr))
        return false;
    elements[0] = serialiseMatrix(m);
    return true;
}
