#pragma once

class QIODevice;
class RawImage;

// The print resolution a PNG file gives in its pHYs chunk, into image: per metre becomes per
// centimetre; an unknown unit gives only the pixels' aspect ratio. Nothing when the file has no
// such chunk before its image data. The device must be open for reading at any position.
void readPngResolution(QIODevice& file, RawImage& image);
