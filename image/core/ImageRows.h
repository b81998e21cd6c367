#pragma once

#include <QString>

// An image given row by row in file order instead of whole, for a caller that converts it as it
// goes. Its rows hold what the whole load of the same file gives.
class ImageRows
{
public:
    virtual ~ImageRows() = default;

    virtual quint32 width() const = 0;
    virtual quint32 height() const = 0;
    virtual int channels() const = 0;
    virtual int bitsPerSample() const = 0;
    // The next count rows into rows (width × channels samples each); false when they cannot be
    // read or would run past the image.
    virtual bool read(quint32 count, unsigned char* rows) = 0;
    // Why the last read failed, in the loader's words; empty where no reason is known.
    virtual QString failure() const = 0;
    // Whether the rows not read yet would load, as the whole load would have found (false with
    // failure() set when they would not). A format whose rows need no decoding answers true.
    virtual bool readToEnd() = 0;
};
