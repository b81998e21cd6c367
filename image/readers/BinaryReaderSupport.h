#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class CBinaryFile;
class Image;
class RawImage;

// What the readers of the binary formats (hyperspectral, PDF, tagged spectral, swatch) share.
namespace BinaryReaders {

QByteArray nativePath(const QString& path);
// The reader asks the image's load hooks whether to stop, and reports its progress to them.
void connectCallbacks(CBinaryFile& reader, Image& image);
// The pixel buffer for a parsed reader: the loader sets the sizes, zeroes make and model and
// keeps the reserved bytes. False (image empty) when the sizes are out of range or memory is short.
bool allocatePixels(RawImage& raw, int width, int height, int channels, int bitsPerSample);
// The reader's own reason comes first where it gave one, else otherwise; returns false.
bool failedReader(Image& image, const CBinaryFile& reader, const QString& otherwise);
QString tooLargeReason();
// Runs read; memory that runs short on a large image that is real ends the load, not the program.
bool guarded(Image& image, const std::function<bool()>& read);

} // namespace BinaryReaders
