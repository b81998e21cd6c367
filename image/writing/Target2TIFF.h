#pragma once

#include <string>

typedef struct tiff TIFF;
class Curves;
struct CgatsRefusal;

// Chart pictures from measurement files: one square patch per measured sample, 16 bits per
// sample, with a 50-pixel border. Whether a picture was written shows in the file; the result
// is 0 in every case.
int Target2TIFF(const char* inPath, const char* outPath, int columns, int rows, int patchSize);
// The same picture from the text of a measurement file the caller has read once
// (readMeasurementText), so that what was checked is what is drawn. True when the picture was
// written; otherwise *why (when given) says what the measurement reader refused, None when the
// failure was not the reader's (no patches, no grid, a picture that cannot be written). The
// text is read, never changed.
bool chartPicture(std::string& text, const char* outPath, int columns, int rows, int patchSize,
                  CgatsRefusal* why);

// One pixel per patch, 8 bits (16 for spectra), no border. The result is the reader's error when
// the file cannot be read, -32761 when it holds no patch, -99 when the picture cannot be created,
// otherwise 0 when the file has a comment line and -1 when it has none.
int Target2TIFF(const char* inPath, const char* outPath, int columns, int rows);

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
