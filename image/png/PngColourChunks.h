#pragma once

#include "image/core/DeclaredColour.h"

#include <QByteArray>
#include <QString>

class QFile;

// What a PNG says of its colours, read from its chunks before the image data: the profile of its
// iCCP chunk, else what its sRGB, gAMA and cHRM chunks declare. A chunk whose checksum fails is
// damaged and declares nothing; the first sound chunk of each kind counts.
struct PngColour
{
    // The iCCP chunk's profile; empty where there is none or it cannot be unpacked.
    QByteArray iccProfile;
    // An iCCP chunk was there, sound by its checksum: the file meant a profile of its own, so
    // nothing else it says stands in for one that cannot be unpacked.
    bool profileMeant = false;
    DeclaredColour declared;
    // Why the file cannot be read as it stands, empty when it can: its first iCCP chunk is
    // larger than any profile the program takes (it is not read), or the file became shorter
    // while it was read (the reason of a file that ends early: it may still be being copied).
    QString failure;
};

// The file must be open for reading; it is read by offset, its position left alone. A file that
// is not a PNG, or whose chunks end before the file does, gives what the chunks that lie within
// it say.
PngColour readPngColour(QFile& file);
