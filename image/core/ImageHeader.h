#pragma once

#include "image/core/DeclaredColour.h"
#include "image/core/ExifInfo.h"
#include "image/core/FileKinds.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What an image file says of itself, read without its pixels: the shape its pixels take once
// loaded (size, channels, bits per sample), what they mean, and what the file carries beside
// them. A reader gives the same values here as its whole load gives the image.
struct ImageHeader
{
    quint32 width = 0;
    quint32 height = 0;
    int channels = 0;
    int bitsPerSample = 0;
    int kind = ImageKind::None; // an ImageKind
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
    // The print resolution (no unit: 1, inch: 2, centimetre: 3) and the Orientation (1 to 8, 0
    // when the file states none: the rows are given as stored).
    float xResolution = 0.0f;
    float yResolution = 0.0f;
    quint16 resolutionUnit = 0;
    int orientation = 0;
    QString make;
    QString model;
    // A camera raw's colour matrix as the raw decoder holds it for the camera: XYZ (D65) to the
    // camera's values, as a DNG's ColorMatrix1 with CalibrationIlluminant1 D65. All zero where
    // none is known.
    double cameraMatrix[3][3] = {};
};
