#pragma once

struct Placement;
typedef struct tiff TIFF;

// The placement of a TIFF's pixels: XResolution, YResolution, ResolutionUnit and Orientation.
namespace TiffPlacement {

// From the file; no resolution when it gives no XResolution and YResolution, or an unknown
// unit; no orientation when it states none, or one outside 1 to 8.
Placement read(TIFF* tif);
// The resolution in its own unit, 72 pixels per inch (what TIFF readers take for a file without
// one) for a value it does not have; the orientation where there is one.
void write(TIFF* tif, const Placement& placement);

} // namespace TiffPlacement
