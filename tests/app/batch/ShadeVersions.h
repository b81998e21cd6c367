#pragma once

#include "../../image/TestTiff.h"
#include "FilesOnDisk.h"

#include <QByteArray>
#include <QString>

#include <algorithm>

// Two versions of one picture, of one size: the TIFF `t` describes (16 bits a sample) with every
// sample near black, then near white, each written to `path` and read back into `dark` and
// `bright`. False where either could not be written.
inline bool writeShades(TestTiff t, const QString& path, QByteArray& dark, QByteArray& bright)
{
    for (const quint16 value : {quint16(0x0800), quint16(0xF000)}) {
        t.pixels = QByteArray(int(t.rowBytes() * t.height), '\0');
        auto* p = reinterpret_cast<quint16*>(t.pixels.data());
        std::fill(p, p + t.pixels.size() / 2, value);
        if (!t.write(path))
            return false;
        (value < 0x8000 ? dark : bright) = readFile(path);
    }
    return true;
}
