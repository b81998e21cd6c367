#pragma once

#include <QString>

typedef struct tiff TIFF;

// Opens a TIFF file for reading with libtiff. Its diagnostics go to the debug output, and no
// single allocation of libtiff may exceed the largest pixel buffer an image can hold.
TIFF* openTiffForReading(const QString& path);
