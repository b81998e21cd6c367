#pragma once

#include <cstdint>

// Byte-order helpers for the big-endian file formats.
int FlipShort(short value);                          // the two bytes swapped, sign-extended
std::uint32_t FlipLong(std::uint32_t value);         // the four bytes reversed
float FlipFloat(float value);                        // the four bytes of the representation reversed
void FlipBuffer(void* data, long byteCount, short itemSize); // items of 2 or 4 bytes, in place
void LittleEndian2BigEndian(char* data, short length);       // the order of length bytes reversed
