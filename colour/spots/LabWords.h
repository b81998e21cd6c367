#pragma once

#include "colour/maths/records/ColourRecords.h"

#include <cstdint>

// Lab as three unsigned 16-bit words, each truncated towards zero: L* 0..100 over 0..65535,
// a* and b* -128..127.99609375 over 0..65535 with 32768 for 0 (256 a unit below 0, 32767 /
// 127.99609375 above). Values beyond those ranges are pinned to them; a value that is not a
// number counts as 0.
void encodeLabWords(const LABCol& lab, std::uint16_t* words);
// The Lab the words stand for.
LABCol decodeLabWords(const std::uint16_t* words);
