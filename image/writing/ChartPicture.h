#pragma once

#include <string>

struct CgatsRefusal;

// Chart pictures from measurement files: one square patch per measured sample, 16 bits per
// sample, with a 50-pixel border, drawn from the text of a measurement file the caller has read
// once (readMeasurementText), so that what was checked is what is drawn. A chart that holds
// measurements (Lab, XYZ or spectra) is drawn from them, beside any device values it holds;
// XYZ as the measurement reader reads them into Lab. True when the picture was written;
// otherwise *why (when given) says what the measurement reader refused, None when the failure
// was not the reader's (no patches, no grid, a picture that cannot be written). The text is
// read, never changed.
bool chartPicture(std::string& text, const char* outPath, int columns, int rows, int patchSize,
                  CgatsRefusal* why);
