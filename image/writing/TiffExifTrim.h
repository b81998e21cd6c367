#pragma once

#include <QString>
#include <QtGlobal>

#include <initializer_list>

// Takes entries out of the Exif directory of a classic TIFF in place, for tags that a tool
// writing the file puts into every Exif directory it makes, or sets the value such an entry
// holds. The directory keeps its place: the
// entries after a removed one move up, the bytes freed at its end are zeroed, and values stored
// elsewhere in the file are left where they are, referred to by nothing.
namespace TiffExifTrim {

// The Exif directory's entries for tags, removed from the TIFF behind fd, which must be open
// for reading and writing. True when the file holds none of them any more, including when it
// has no Exif directory; false, with the reason in why, when the file is not a classic TIFF
// whose first directory and Exif directory lie within it, or cannot be read or written.
bool removeExifEntries(int fd, std::initializer_list<quint16> tags, QString* why);

// The value of the Exif directory's entry for tag, one SHORT, set in place to value in the TIFF
// behind fd. True also where the file has no Exif directory or no such entry; false as above.
bool setExifShort(int fd, quint16 tag, quint16 value, QString* why);

} // namespace TiffExifTrim
