#pragma once

#include "image/core/ExifInfo.h"

#include <QString>
#include <QtGlobal>

class QFile;

// The Exif values the program shows and checks, read from a TIFF structure: a TIFF file's Exif
// directory, an Exif block (a JPEG's APP1 without its "Exif" mark) or a directory inside one.
// Every offset and count the bytes give is checked against what is there; what lies outside is
// left unread. False when the structure cannot be read at all.
namespace ExifParsers {

bool loadExifFromTiffFile(ExifInfo* exif, QFile* file, quint64 ifdOffset, bool bigEndian);
// make and model (either may be null) take the block's Make and Model where it has them.
bool loadExifFromTiffBuffer(ExifInfo* exif, const uchar* buffer, quint64 length, QString* make, QString* model);
bool loadExifFromIfdBuffer(ExifInfo* exif, const uchar* buffer, quint64 ifdOffset, quint64 length,
                           bool bigEndian);

// count RATIONAL (or SRATIONAL) values at buffer, or at offset in file.
bool getRationalFromTiffBuf(const uchar* buffer, bool bigEndian, uint count, ExifInfo::Rational* out);
bool getSRationalFromTiffBuf(const uchar* buffer, bool bigEndian, uint count, ExifInfo::Rational* out);
bool getRationalFromTiffFile(QFile* file, quint64 offset, bool bigEndian, uint count, ExifInfo::Rational* out);
bool getSRationalFromTiffFile(QFile* file, quint64 offset, bool bigEndian, uint count, ExifInfo::Rational* out);
// An ASCII entry of count bytes, its terminator the last of them.
bool getStringFromTiffBuf(const uchar* buffer, uint count, QString* out);

} // namespace ExifParsers
