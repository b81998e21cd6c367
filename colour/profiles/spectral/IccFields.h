#pragma once

#include <QByteArray>

#include <cstdint>

// Big-endian fields of ICC tags: 16- and 32-bit integers, 32-bit IEEE floats and the
// 16-bit half floats that spectral ranges are written in. The readers do not check bounds:
// callers check the tag's length first.
namespace IccFields {

std::uint16_t readU16(const char* p);
std::uint32_t readU32(const char* p);
float readF32(const char* p);
void appendU16(QByteArray& out, std::uint16_t v);
void appendU32(QByteArray& out, std::uint32_t v);
void appendF32(QByteArray& out, float v);
void writeU32(char* p, std::uint32_t v);

// IEEE 754 binary16: every half converts exactly; a float is rounded to the nearest half
// (ties to even), overflowing to infinity.
float halfToFloat(std::uint16_t h);
std::uint16_t floatToHalf(float f);

// s15Fixed16 of v, rounded to the nearest 1/65536 with halves upward, clamped to the field.
std::int32_t toS15Fixed16(double v);

} // namespace IccFields
