#pragma once

#include <QtGlobal>

// A row of CIELab samples as TIFF stores them (a* and b* signed, 16-bit L* on the full scale)
// into the ICC Lab encoding, in place. Depths the colour image cannot convert (float) stay as
// they are.
void convertTiffLabRow(uchar* row, quint32 width, int bits, int channels);
