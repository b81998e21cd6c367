#pragma once

#include <QtGlobal>

// CIELab rows as TIFF stores them (a* and b* signed) into the ICC Lab encoding, in place.
bool canConvertTiffLab(int bits, int channels);
void convertTiffLabRow(uchar* row, quint32 width, int bits, int channels);
