#pragma once

class RawImage;
typedef struct tiff TIFF;

// The print resolution of a TIFF: XResolution, YResolution and ResolutionUnit.
namespace TiffResolution {

// Into image; none when the file gives no XResolution and YResolution, or an unknown unit.
void read(TIFF* tif, RawImage& image);
// The image's resolution in its own unit; 72 pixels per inch (what TIFF readers take for a file
// without one) for a value the image does not have.
void write(TIFF* tif, const RawImage& image);

} // namespace TiffResolution
