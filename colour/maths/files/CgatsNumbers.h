#pragma once

#include <string>

// Numbers in measurement files, always in the C locale whatever the process locale.

// As printf "%<width>.<precision>f".
void appendFixed(std::string& out, double value, int width, int precision);
// As printf "%d".
void appendInt(std::string& out, long long value);
// As printf "%0<width>d" and "%0<width>X".
void appendZeroPadded(std::string& out, long long value, int width);
void appendHex(std::string& out, unsigned long long value, int width);
