#pragma once

#include "colour/profiles/dcp/DcpContent.h"

#include <QByteArray>

// Writes a content record as little-endian DNG camera profile bytes: "IIRC", the directory at
// offset 8 with its entries and a next-directory offset of 0, then the data area with every
// value of more than 4 bytes (values of 4 bytes or less stand in their entry, as TIFF has it). Every field the reader takes is written
// whenever it holds something, so bytes written and read again convert the same way.
class DcpWriter
{
public:
    // Empty only when the profile would not fit into a byte array.
    static QByteArray write(const DcpContent& content);

    // The numerator of a matrix element over the denominator 10000: rounded to the nearest
    // integer with an exact half going up, limited to the signed 32-bit range (0 for NaN).
    static std::int32_t matrixNumerator(double element);
};
