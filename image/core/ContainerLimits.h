#pragma once

#include <QtGlobal>

#include <limits>

// Qt 5 keeps the elements of a QVector or QByteArray in one block of fewer than 2^31 bytes,
// its own header (and a QByteArray's closing zero) included, and throws when asked for more.
// A buffer whose size comes from a file is checked against this before it is made, so that a
// file that claims too much is refused instead of ending the program.
constexpr quint64 cMaxQtContainerBytes = quint64(std::numeric_limits<int>::max()) - 64;

constexpr bool fitsQtContainer(quint64 count, quint64 elementBytes)
{
    return elementBytes > 0 && count <= cMaxQtContainerBytes / elementBytes;
}

// The largest block of metadata beside the pixels that a reader takes from a file: an XMP
// packet, an IPTC record, Photoshop's image resources, a maker note, a private tag. Cameras and
// editors write well under 1 MB of them; 16 MB is also all that a hot folder hands exiftool
// beside a file's pixels. A larger block is left unread (the profile, which decides the
// colours, has its own limit, cMaxProfileBytes).
constexpr quint64 cMaxMetadataBlockBytes = quint64(16) << 20;

// The longest text a reader takes from a file's text fields (a TIFF's ImageDescription,
// Make, Model, Software, Artist, Copyright...). They are names, dates, captions and notes of a
// line or a paragraph; the program shows only the camera's make and model. A megabyte holds
// any caption a person writes and the longest descriptions programs put there; a longer text is
// left unread, and nothing the program shows or uses is lost with it.
constexpr quint64 cMaxMetadataTextBytes = quint64(1) << 20;
