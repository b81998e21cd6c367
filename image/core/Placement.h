#pragma once

#include <QtGlobal>

// Where a file's pixels go on paper and how its stored rows are turned for showing, as the file
// states them. A writer gives them on with the pixels, converted or not.
struct Placement
{
    // Pixels per unit across and down, in a TIFF ResolutionUnit (1 none, so only the ratio;
    // 2 inch; 3 centimetre); unit 0 when the file gives no resolution.
    float xResolution = 0.0f;
    float yResolution = 0.0f;
    quint16 resolutionUnit = 0;
    // A TIFF or Exif Orientation, 1 to 8; 0 when the file states none (the rows are shown as
    // stored) or its pixels were turned upright as they were decoded (camera raws).
    quint16 orientation = 0;

    // A resolution that is not a positive number, or a unit other than 1 to 3, leaves none.
    void setResolution(double x, double y, quint16 unit)
    {
        const bool usable = unit >= 1 && unit <= 3 && x > 0.0 && y > 0.0 && x < 1e9 && y < 1e9;
        xResolution = usable ? float(x) : 0.0f;
        yResolution = usable ? float(y) : 0.0f;
        resolutionUnit = usable ? unit : 0;
    }
    bool hasResolution() const { return resolutionUnit != 0; }
    // Any value but 1 to 8 leaves none.
    void setOrientation(int value) { orientation = value >= 1 && value <= 8 ? quint16(value) : 0; }
};
