#pragma once

#include <QByteArray>
#include <QVector>

#include <cstdint>

// A multi-process element tag ('mpet'): its channel counts and its elements as raw bytes, and
// the matrix element ('matf') that the spectral profile's colour-conversion tags ('c2sp',
// 's2cp') hold. Other element types are carried through unchanged.
//
// Tag layout: 'mpet', 4 reserved bytes, input and output channel counts (u16 each), element
// count (u32), then one (offset, size) pair of u32 per element, offsets from the tag start.
// Matrix element: 'matf', 4 reserved bytes, input count P and output count Q (u16 each), P x Q
// float32 matrix values row by row (one row of P per output), then Q float32 constants.
class MultiProcessTag
{
public:
    struct Matrix
    {
        int inputs = 0;
        int outputs = 0;
        QVector<float> values;    // outputs x inputs, row by row
        QVector<float> constants; // outputs
    };

    std::uint16_t inputs = 0;
    std::uint16_t outputs = 0;
    QVector<QByteArray> elements;

    // False, out untouched, for a tag of another type or one whose element table does not lie
    // inside the tag.
    static bool parse(const QByteArray& tag, MultiProcessTag* out);
    QByteArray serialise() const;

    static bool parseMatrix(const QByteArray& element, Matrix* out);
    static QByteArray serialiseMatrix(const Matrix& m);

    // The one element of the tag as a matrix of the given size; false when the tag holds
    // another number of elements, an element of another type or of another size.
    bool singleMatrix(int inputs, int outputs, Matrix* out) const;
    // Replaces that single matrix element; false (nothing changed) under the same conditions.
    bool setSingleMatrix(const Matrix& m);
};
