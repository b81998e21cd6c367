#pragma once

#include "colour/maths/files/CgatsReader.h"

#include <string>
#include <vector>

// The patches of a chart whose Lab or reflectance its picture cannot hold, in the file's order,
// and how the file's spectral values were taken.
struct ChartClipping
{
    // How many patches were drawn at the edge of the picture's range, of how many in all.
    int patches = 0;
    int total = 0;
    // The ids of the first of them (their names, else their numbers counted from 1), at most
    // cMaxIds.
    static constexpr int cMaxIds = 12;
    std::vector<std::string> firstIds;
    // The one that lies furthest beyond: its id, which value ('L', 'a' or 'b'; 'R' for a
    // reflectance in percent, at furthestWavelength nm) and that value.
    std::string furthestId;
    char furthestChannel = 0;
    double furthestValue = 0.0;
    int furthestWavelength = 0;
    SpectralScale spectralScale = SpectralScale::None;
};

// Chart pictures from measurement files: one square patch per measured sample, 16 bits per
// sample, with a 50-pixel border, drawn from the text of a measurement file the caller has read
// once (readMeasurementText), so that what was checked is what is drawn. A chart that holds
// measurements (Lab, XYZ or spectra) is drawn from them, beside any device values it holds;
// XYZ as the measurement reader reads them into Lab. True when the picture was written;
// otherwise *why (when given) says what the measurement reader refused, None when the failure
// was not the reader's (no patches, no grid, a picture that cannot be written). The text is
// read, never changed.
//
// Device values are read at the range the file gives (DataRange=, MaxValue=), whatever their
// kind; else CMYK and CMY, and every device value of Argyll's targets (CTI1, CTI2, CTI3), as
// percent, and other RGB to 255. CMY is drawn as the RGB it prints.
//
// The picture's CIELab holds L* from 0 to 100 and a*, b* from -128 to 127.996, its spectral
// bands reflectance from 0 to 100 %: a patch beyond is drawn at that edge, and *clipped (when
// given) says which patches were, so that what the picture shows of them is not taken for what
// was measured, and how the spectral values were taken. A value is judged as the tab shows it
// (chartValueAsShown): one that lies beyond by less than that shows (a black whose L* arithmetic
// leaves at -0.00001) is held. A chart in XYZ is judged by the Lab the reader derives,
// unlimited, as a chart in Lab by its own values.
bool chartPicture(std::string& text, const char* outPath, int columns, int rows, int patchSize,
                  CgatsRefusal* why, ChartClipping* clipped = nullptr);

// A chart's value (an L*, a*, b* or a reflectance in percent) as the tab shows it: to a tenth,
// the tenth nearest to the value as held. What the clip judgement compares and what the note
// names, so that a value named as beyond the picture shows beyond it.
double chartValueAsShown(double v);
