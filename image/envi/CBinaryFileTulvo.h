#pragma once

#include "image/readers/CBinaryFile.h"

#include <QVector>

class OpenedFile;

// Hyperspectral image given as an ENVI-style text header ("*.hdr") and the raw data beside it
// (the file name's suffix ".hdr" exchanged for ".raw", see EnviPair.h). The bands are resampled to 31 bands, 400 to 700 nm in
// 10 nm steps, each value a 16-bit number on which 65535 stands for 100 %.
class CBinaryFileTulvo : public CBinaryFile
{
public:
    // Order of the samples in the data file.
    enum Interleave { cBIL, cBSQ, cBIP };

    static constexpr int cTargetBands = 31;

    CBinaryFileTulvo();

    void reset();
    bool open(const char* path) override;
    bool readHeader(const char* path);
    // Reads the data file beside the header, resampled; checkData() makes the same checks of
    // it (it is there, holds what the header says, fits the buffers) without reading it.
    bool readData(const char* path);
    bool checkData(const char* path);
    bool readImage(int width, int height, int channels, short* out);
    // The bytes the data file needs for the header read: its offset and every sample; 0 when the
    // header gives no sample type this reader reads, or more than a file can hold.
    quint64 dataBytes() const;

    int _width = 0;
    int _height = 0;
    int _dataType = 0;
    int _bands = 0;
    // Centre wavelength of each band in nanometres, whatever unit the header gives them in.
    QVector<float> _wavelengths;
    QVector<quint16> _data;
    bool _trace = false;
    quint16 WavelengthsLookup[cTargetBands] = {};

    // What the header says besides the four counts: the sample order, whether the samples are
    // big-endian, and how many bytes precede them in the data file.
    Interleave _interleave = cBIL;
    bool _bigEndianData = false;
    quint64 _headerOffset = 0;

private:
    // Opens the data file into file after checking it against the header; recordBytes: one
    // line of every band. Opened once, without waiting, and only a regular file: what is read
    // is the file that was checked.
    bool openData(const char* path, OpenedFile& file, quint64& recordBytes);
};
