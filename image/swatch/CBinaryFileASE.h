#pragma once

#include "image/readers/CBinaryFile.h"

// Swatch exchange file: a list of named colour entries, big-endian. The image loader accepts
// the file only when every entry is a Lab colour and lays the colours out as a grid.
class CBinaryFileASE : public CBinaryFile
{
public:
    enum ColorModel { cRGB = 0, cCMYK = 2, cLab = 7, cGray = 8 };

    CBinaryFileASE();

    bool open(const char* path) override;
    bool readHeader();
    // Each out-pointer may be null. *name and *values are new arrays (delete[]) the caller frees.
    bool readBlock(char** name, int* colorModel, ushort* colorType, float** values, int* count);
    // The 16-bit length and that many UTF-16 code units; *units is replaced by a new array.
    bool readUnicodeString(ushort* length, ushort** units);

    int _blockCount = 0;
    bool _trace = false;
};
