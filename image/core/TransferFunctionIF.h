#pragma once

#include <QtGlobal>

// Up to three 16-bit transfer curves of an image.
class TransferFunctionIF
{
public:
    virtual ~TransferFunctionIF() = default;
    virtual void clear() = 0;
    virtual int count() const = 0;
    virtual int size() const = 0;
    // Curve i, or null when 0 <= i < count() does not hold.
    virtual const quint16* transferFunction(int i) const = 0;
};
