/*
 * Checks hue/sat map dims and counts the floats a three-dim table holds, refusing any count that
 * does not fit a 32-bit entry count.
 */
#include "colour/profiles/dcp/DcpContent.h"

bool DcpContent::usableHueSatDims(const QVector<int>& dims)
{
    return dims.size() == 3 && dims[0] >= 1 && dims[1] >= 2 && dims[2] >= 1;
}

std::uint64_t DcpContent::tableSize(const QVector<int>& dims)
{
    if (dims.size() != 3)
        return 0;
    std::uint64_t n = 3;
    for (int d : dims) {
        if (d <= 0)
            return 0;
        n *= std::uint64_t(d); // each factor < 2^31 and n stays < 2^32 before it: no wrap
        // For example, dims 90, 30, 1 give 3 x 90 x 30 x 1 = 8100.
        if (n > 0xffffffffu)
            return 0;
    }
    return n;
}
