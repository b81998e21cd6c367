#include "image/swatch/CBinaryFileASE.h"

#include <cstdio>
#include <cstring>
#include <memory>

CBinaryFileASE::CBinaryFileASE()
{
    _swapBytes = 1;
}

bool CBinaryFileASE::open(const char* path)
{
    _blockCount = 0;
    return CBinaryFile::open(path);
}

bool CBinaryFileASE::readHeader()
{
    char signature[4];
    quint32 version = 0, count = 0;
    if (!readBytes(signature, 4) || !readU32(&version) || !readU32(&count))
        return false;
    _blockCount = qint32(count);
    if (_trace)
        std::fprintf(stderr, "signature = '%c%c%c%c' - version = 0x%08x - blockCount = %d\n", signature[0],
                     signature[1], signature[2], signature[3], version, _blockCount);
    return true;
}

bool CBinaryFileASE::readUnicodeString(ushort* length, ushort** units)
{
    quint16 n = 0;
    if (!readU16(&n) || !remains(quint64(n) * 2))
        return false;
    std::unique_ptr<ushort[]> read(new ushort[n ? n : 1]);
    for (quint16 i = 0; i < n; ++i)
        if (!readU16(&read[i]))
            return false;
    if (length)
        *length = n;
    if (units) {
        delete[] *units;
        *units = read.release();
    }
    return true;
}

bool CBinaryFileASE::readBlock(char** name, int* colorModel, ushort* colorType, float** values, int* count)
{
    quint16 blockType = 0;
    quint32 blockLength = 0;
    if (!readU16(&blockType) || !readU32(&blockLength))
        return false;
    ushort length = 0;
    ushort* units = nullptr;
    if (!readUnicodeString(&length, &units))
        return false;
    std::unique_ptr<ushort[]> unitsOwner(units);

    char model[4];
    if (!readBytes(model, 4))
        return false;
    int code = -1;
    int components = 0;
    if (std::memcmp(model, "RGB ", 4) == 0) {
        code = cRGB;
        components = 3;
    } else if (std::memcmp(model, "CMYK", 4) == 0) {
        code = cCMYK;
        components = 4;
    } else if (std::memcmp(model, "LAB ", 4) == 0) {
        code = cLab;
        components = 3;
    } else if (std::memcmp(model, "Gray", 4) == 0) {
        code = cGray;
        components = 1;
    }
    if (colorModel)
        *colorModel = code;
    if (code < 0)
        return false;

    std::unique_ptr<float[]> read(new float[components]);
    for (int i = 0; i < components; ++i)
        if (!readF32(&read[i]))
            return false;
    // The colour type closes the block; a file that ends without it still gives the colour.
    quint16 type = 0;
    if (remains(2))
        readU16(&type);

    if (name) {
        // The low byte of every code unit but the terminating one.
        const int chars = length > 0 ? length - 1 : 0;
        char* text = new char[chars + 1];
        for (int i = 0; i < chars; ++i)
            text[i] = char(units[i] & 0xFF);
        text[chars] = 0;
        *name = text;
    }
    if (colorType)
        *colorType = type;
    if (count)
        *count = components;
    if (values)
        *values = read.release();
    return true;
}
