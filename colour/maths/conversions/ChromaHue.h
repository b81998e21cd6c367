#pragma once

// Chroma and hue of a*, b*.

// Hue in degrees, 0 <= h < 360; a = b = 0 gives C = 0, h = 0.
void ab2ch_360(float a, float b, float* C, float* h);
// Hue in hundredths of a turn, 0 <= h < 100.
void ab2ch(float a, float b, float* C, float* h);
// Hue in degrees.
void ch2ab(float C, float h, float* a, float* b);
