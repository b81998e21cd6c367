#pragma once

#include "image/readers/CBinaryFile.h"

#include <QString>
#include <QVector>

// Multispectral camera container ("AIX "): frames taken through filters and a
// sensor-to-spectrum matrix that turns a pixel's frame values into a sampled reflectance
// spectrum. The whole container is checked before a spectral image is computed from it.
// All numbers are big-endian.
class CBinaryFileAIX : public CBinaryFile
{
public:
    static constexpr int cTableSize = 256;

    CBinaryFileAIX();

    void reset();
    bool open(const char* path) override;
    bool readFile();
    bool readSpectralImage(int width, int height, int count, float* out, double first, double last);
    bool isValid() const;

    int _width = 0;
    int _height = 0;
    int _numberOfFrames = 0;
    int _numberOfWavelengths = 0;
    int _numberOfTags = 0;
    double _xResolution = 72.0;
    double _yResolution = 72.0;

    QVector<quint64> _commentOffsets;
    QVector<quint64> _commentLengths;
    QVector<QString> _comments;

    QVector<quint64> _frameOffsets;
    QVector<quint64> _frameLengths;
    QVector<QVector<float>> _frames;

    QVector<quint64> _phiOffsets;
    QVector<quint64> _phiLengths;
    QVector<QString> _phiShortDescriptors;
    QVector<QString> _phiLongDescriptors;
    QVector<QVector<QVector<float>>> _phiMatrices;

    quint64 _s2spOffset = 0;
    quint64 _s2spLength = 0;
    double _lambdaStart = 0.0;
    double _lambdaEnd = 0.0;
    double _lambdaStep = 0.0;
    QVector<QVector<float>> _s2sp;

    bool _trace = false;

private:
    bool readHeader();
    bool readTagTable();
    bool readComment(int index);
    // A block whose stated extent runs past the end of the file is refused.
    bool blockInFile(quint64 offset, quint64 length) const;
    bool readS2SP();
    bool checkS2SP() const;
    bool readPhi(int index);
    bool checkPhi(int index) const;
    bool readFrames();
    bool readFrame(int index, quint64* bytesUsed);
    bool checkTags() const;
    // rows × columns values of 4- or 8-byte floats at the current position, when they fit in
    // `available` bytes and in the file.
    bool readMatrix(int rows, int columns, int valueType, quint64 available, QVector<QVector<float>>* out);
};
