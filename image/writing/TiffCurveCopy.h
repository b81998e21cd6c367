#pragma once

typedef struct tiff TIFF;
class Curves;

// libtiff handles: for writing (mode "w") and reading (mode "r", without mapping the file: one
// that another user shortens while it is read fails, where a mapped page would end the program);
// null on failure.
TIFF* TIFF_Init_Write(const char* path);
TIFF* TIFF_Init_Read(const char* path);
void TIFF_DeInit(TIFF* tiff);

// 0 with 'RGB ' or 'CMYK' in *colorSpace for an RGB or separated picture; -32765 and '????'
// otherwise.
int TIFF_Check(TIFF* tiff, unsigned int* colorSpace);

// Copies an 8-bit RGB or CMYK picture into out, every sample replaced through its channel's
// curve (the low byte of the curve's 16-bit entry). 0; -32765 for another kind of picture;
// -108 when memory is short; -1 when a line cannot be read or written.
int TIFF_CopyWithCurves(TIFF* in, TIFF* out, Curves** curves);
