#pragma once

#include <cstdint>

// A chart description is a short text: a file larger than this is refused as too large to hold.
constexpr std::uint64_t cMaxChartDescriptionBytes = 64 * 1024 * 1024;

// Converts a QTX spectral measurement file into a CGATS file with names and spectra. 0 on
// success; -1 when the input cannot be opened or is no regular file (a FIFO is not waited on),
// -108 when it is too large to hold (beyond cMaxChartDescriptionBytes, or beyond memory) or has
// more than kMaxMeasurementPatches records, -3 when it gave fewer bytes than its size (cut while
// it was read), -32761 when it holds no record with its wavelengths (no chart description),
// -32756 when a record's wavelengths run past what a spectrum holds, otherwise the CGATS
// writer's result (-1 when the CGATS file cannot be written).
int QTX2Target(const char* inPath, const char* outPath);

class OpenedFile;
// The same for a file the caller opened (and checked): it is read through that descriptor, never
// opened again by its name. -1 when it did not open.
int QTX2Target(OpenedFile& in, const char* outPath);
