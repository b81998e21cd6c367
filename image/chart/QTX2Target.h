#pragma once

// Converts a QTX spectral measurement file into a CGATS file with names and spectra. 0 on
// success; -1 when the input cannot be opened, -2 when its size cannot be found, -108 when it
// is too large to hold, -3 when it cannot be read, otherwise the CGATS writer's result.
int QTX2Target(const char* inPath, const char* outPath);
