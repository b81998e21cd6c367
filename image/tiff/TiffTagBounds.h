#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

// The first directory of a TIFF file weighed before libtiff reads it. libtiff reads the whole
// value of nearly every tag as it opens a file, whatever the tag claims and whether or not
// anyone asks for it: a profile, an XMP packet or a hundred private tags that claim a gigabyte
// together cost that in memory before the first pixel. libtiff is shown only the tags the
// program reads back (TiffReader, TiffPlacement, TiffOpen): those the pixels or their colours
// depend on, the camera's names, the IPTC record and the Exif directory's place, each once.
// Each value is held to what the program reads of such a tag (image/core/ContainerLimits.h,
// colour/maths/files/ProfileLimit.h), and all of them together to one budget, the largest
// profile and one block of metadata: a tag the pixels or their colours depend on refuses the
// file where it passes its bound or runs past the end of the file (the file is cut short), and
// any other tag, metadata alone, is left out of the directory libtiff is shown.
namespace TiffTagBounds {

struct Directory
{
    // Why the file is refused, in words for the user; empty when it may be opened.
    QString refusal;
    // Where the first directory lies in the file, and its bytes as libtiff is to read them
    // there: the entry count, the entries kept and the next directory's offset, then zeros where
    // the entries left out were. Empty when every entry is kept.
    quint64 at = 0;
    QByteArray shown;
    // The tags the program reads back that were left out, with the size each claims and what
    // the file, the tag's bound or what was left of the budget held for it.
    struct Skipped
    {
        enum Why { TooLarge, PastEnd, OverBudget };
        quint16 tag;
        quint64 bytes;
        quint64 limit;
        Why why;
    };
    std::vector<Skipped> skipped;
};

// The first directory of the TIFF file fd (read by offset; its position is left alone), whose
// size is fileSize. A file that is no TIFF, or whose directory cannot be read, gives an empty
// result: libtiff refuses it with its own reason.
Directory weigh(int fd, quint64 fileSize);

// Why a camera raw laid out as a TIFF is refused before a raw decoder opens it: an embedded
// profile in one of its directories (the chain from the first, and their SubIFDs) larger than
// the program reads of a profile, which the decoder would read whole as it opens the file, or
// directories more than the walk that looks for one takes (TiffDirectoryWalk). Empty where there
// is none, and for a file that is no TIFF. fd is read by offset; its position is left alone.
QString oversizedProfile(int fd);

} // namespace TiffTagBounds
