#pragma once

#include "image/core/DeclaredColour.h"
#include "image/core/ExifInfo.h"
#include "image/core/FileKinds.h"
#include "image/core/Placement.h"
#include "image/core/TransferFunction.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What an image file says of itself, read without its pixels: the shape its pixels take once
// loaded (size, channels, bits per sample), what they mean, and what the file carries beside
// them. A reader gives the same values here as its whole load gives the image; a loaded Image
// keeps the shape with its pixels alone, and every other fact here alone.
struct ImageHeader
{
    quint32 width = 0;
    quint32 height = 0;
    int channels = 0;
    int bitsPerSample = 0;
    ImageKind::Kind kind = ImageKind::None;
    // The pixels were decoded from a camera raw (and turned upright as they were).
    bool cameraRaw = false;
    // The name of each channel where the file names them (a PDF's separations); empty otherwise.
    QStringList channelNames;
    // The embedded ICC profile as the file holds it; empty where it has none.
    QByteArray iccProfile;
    // The embedded profile is one the program's maker wrote.
    bool makerProfile = false;
    // What the file says of its colours through its own format (sRGB, Adobe RGB, a PNG's gamma
    // and chromaticities); the embedded profile wins over it.
    DeclaredColour declared;
    QByteArray iptc;
    ExifInfo exif;
    Placement placement;
    // The curves of a TIFF's TransferFunction; empty where the file has none.
    TransferFunction transferFunction;
    QString make;
    QString model;
    // A camera raw's colour matrix as the raw decoder holds it for the camera: XYZ (D65) to the
    // camera's values, as a DNG's ColorMatrix1 with CalibrationIlluminant1 D65. All zero where
    // none is known.
    double cameraMatrix[3][3] = {};
};
