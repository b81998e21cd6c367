#include "image/tiff/TiffLab.h"

bool canConvertTiffLab(int, int)
{
    return false;
}

void convertTiffLabRow(uchar*, quint32, int, int) {}
