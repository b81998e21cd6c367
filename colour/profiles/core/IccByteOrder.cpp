/*
 * Reverses byte order for ICC data: single 16-bit, 32-bit and float values, and buffers of 2- or
 * 4-byte items in place.
 */
#include "colour/profiles/core/IccByteOrder.h"

#include <algorithm>
#include <cstring>

int FlipShort(short value)
{
    const auto u = static_cast<std::uint16_t>(value);
    // Shifting the unsigned copy keeps the sign bit from spreading; 0x1234 comes back as 0x3412,
    // read as a signed short.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
}

std::uint32_t FlipLong(std::uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xff00u) | ((value << 8) & 0xff0000u) | (value << 24);
}

float FlipFloat(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    bits = FlipLong(bits);
    float out;
    std::memcpy(&out, &bits, 4);
    return out;
}

void FlipBuffer(void* data, long byteCount, short itemSize)
{
    if (!data || byteCount <= 0 || (itemSize != 2 && itemSize != 4))
        return;
    auto* bytes = static_cast<char*>(data);
    // Trailing bytes short of a whole item stay as they are: 7 bytes at size 4 flip only the first
    // 4.
    const long items = byteCount / itemSize;
    for (long i = 0; i < items; ++i)
        std::reverse(bytes + i * itemSize, bytes + (i + 1) * itemSize);
}

void LittleEndian2BigEndian(char* data, short length)
{
    // The whole run is reversed as one value.
    if (data && length > 1)
        std::reverse(data, data + length);
}
