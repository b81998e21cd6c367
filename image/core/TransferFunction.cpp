/*
 * Holds up to three 16-bit curves of one length, each copied into its own vector;
 * transferFunction() hands out read-only pointers into them. A copy is rebuilt through the pointer
 * constructor, and assignment takes its argument by value and swaps it in.
 */
#include "image/core/TransferFunction.h"

#include <utility>

TransferFunction::TransferFunction(int size, const quint16* c0, const quint16* c1, const quint16* c2)
{
    if (!c0 || size < 1)
        return;
    const quint16* curves[3] = {c0, c1, c2};
    int count = 1;
    // A null c1 stops at one curve even when c2 is given: (c0, null, c2) keeps only c0.
    if (c1)
        count = c2 ? 3 : 2;
    _curves.reserve(count);
    for (int i = 0; i < count; ++i)
        _curves.emplace_back(curves[i], curves[i] + size);
    _count = count;
    _size = size;
}

TransferFunction::TransferFunction(const TransferFunction& other)
    : TransferFunction(other.size(), other.transferFunction(0), other.transferFunction(1), other.transferFunction(2))
{
}

TransferFunction& TransferFunction::operator=(TransferFunction other) noexcept
{
    swap(other);
    return *this;
}

void TransferFunction::swap(TransferFunction& other) noexcept
{
    std::swap(_count, other._count);
    std::swap(_size, other._size);
    _curves.swap(other._curves);
}

void TransferFunction::clear()
{
    _curves.clear();
    _count = 0;
    _size = 0;
}

const quint16* TransferFunction::transferFunction(int i) const
{
    if (i < 0 || i >= _count || _curves.empty())
        return nullptr;
    return _curves[size_t(i)].data();
}
