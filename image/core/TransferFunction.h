#pragma once

#include "image/core/TransferFunctionIF.h"

#include <vector>

class TransferFunction : public TransferFunctionIF
{
public:
    TransferFunction() = default;
    // Empty when c0 is null or size < 1; otherwise one curve per non-null pointer up to the first null.
    TransferFunction(int size, const quint16* c0, const quint16* c1, const quint16* c2);
    TransferFunction(const TransferFunction& other);
    TransferFunction(TransferFunction&& other) noexcept { swap(other); }
    TransferFunction& operator=(TransferFunction other) noexcept;
    ~TransferFunction() override = default;

    void swap(TransferFunction& other) noexcept;
    void clear() override;
    int count() const override { return _count; }
    int size() const override { return _size; }
    const quint16* transferFunction(int i) const override;

private:
    qint32 _count = 0;
    qint32 _size = 0;
    std::vector<std::vector<quint16>> _curves;
};
