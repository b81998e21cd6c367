#pragma once

#include <cstdint>
#include <string>

// Four-character codes ('RGB ', 'CMYK', 'Lab ', ...) as 32-bit integers with the first
// character in the most significant byte, the order of ICC signatures and measurement files.
constexpr std::uint32_t fourcc(const char (&code)[5])
{
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

// The four characters of a code, most significant byte first.
inline std::string fourccText(std::uint32_t code)
{
    return std::string{char(code >> 24), char((code >> 16) & 0xff), char((code >> 8) & 0xff), char(code & 0xff)};
}

static_assert(fourcc("RGB ") == 0x52474220u, "codes keep their first character in the high byte");
