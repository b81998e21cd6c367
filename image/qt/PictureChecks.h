#pragma once

class QFile;

// What a PNG or BMP file declares about its layout, held against the file's real size before
// Qt's decoder trusts it: libpng allocates and waits for a chunk's declared length before it
// finds that the file is shorter, and Qt's BMP reader leaves the rows a short file lacks as
// they were allocated and calls the picture whole.
enum class PictureLayout {
    Unchecked,  // another kind of file, or a layout Qt refuses by itself
    Whole,
    Cut,        // the file ends inside what it declares
};

// PNG: every chunk up to IEND lies inside the file (IEND's own checksum aside, which Qt does not
// need either). BMP of 16, 24 or 32 bits a pixel, uncompressed or with bit masks (the kinds the
// program loads): every row lies inside the file. The file must be open for reading; it is read
// by offset, its position left alone, and a file that becomes shorter meanwhile is Cut.
PictureLayout checkPictureLayout(QFile& file);
