#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class CBinaryFile;
class ImageReader;
class RawImage;

// What the readers of the binary formats (hyperspectral, PDF, tagged spectral, swatch) share.
namespace BinaryReaders {

QByteArray nativePath(const QString& path);
// The binary file asks the image reader's load hooks whether to stop, and reports its progress
// to them.
void connectCallbacks(CBinaryFile& file, const ImageReader& reader);
// The pixel buffer for a parsed reader, keeping its reserved bytes. False (image empty) when the
// sizes are out of range or memory is short.
bool allocatePixels(RawImage& raw, int width, int height, int channels, int bitsPerSample);
// The binary file's own reason comes first where it gave one, else otherwise; returns false.
bool failedReader(ImageReader& reader, const CBinaryFile& file, const QString& otherwise);
QString tooLargeReason();
// Runs read; memory that runs short on a large image that is real ends the load (pixels emptied),
// not the program.
bool guarded(ImageReader& reader, RawImage& pixels, const std::function<bool()>& read);

} // namespace BinaryReaders
