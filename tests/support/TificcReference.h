#pragma once

#include "tests/support/WorkDeadline.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <tiffio.h>

// Little CMS's own TIFF converter, tificc, as the independent reference for whole images
// converted into a 16-bit file through the precalculated high-resolution transform (its -c2).
namespace tificcreference {

inline QString program()
{
    return QStandardPaths::findExecutable(QStringLiteral("tificc"));
}

// Converts input (with its embedded profile) into a 16-bit file at output through outputProfile
// at intent (Little CMS's numbers); false, with tificc's complaint in why, when it fails.
inline bool convert(const QString& input, const QString& outputProfile, int intent, const QString& output,
                    QString* why)
{
    QProcess tificc;
    tificc.setProcessChannelMode(QProcess::MergedChannels);
    tificc.start(program(), {QStringLiteral("-c2"), QStringLiteral("-t%1").arg(intent), QStringLiteral("-w16"),
                             QStringLiteral("-o"), outputProfile, input, output});
    const bool ok = tificc.waitForFinished(workdeadline::ms(60000)) && tificc.exitStatus() == QProcess::NormalExit &&
                    tificc.exitCode() == 0;
    if (!ok && why)
        *why = QString::fromLocal8Bit(tificc.readAll()) + tificc.errorString();
    return ok;
}

// Bytes of pseudo-random noise, the same for a seed: pixels of many colours, as a photograph has.
inline QByteArray noise(int bytes, quint32 seed)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out[i] = char(seed >> 24);
    }
    return out;
}

// Every sample of a TIFF file's image, row after row in this machine's byte order; empty when
// it cannot be read.
inline QByteArray samples(const QString& path)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return {};
    quint32 height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    const tmsize_t rowBytes = TIFFScanlineSize(tif);
    QByteArray all;
    QByteArray row(int(rowBytes), '\0');
    for (quint32 y = 0; y < height && rowBytes > 0; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) != 1) {
            all.clear();
            break;
        }
        all += row;
    }
    TIFFClose(tif);
    return all;
}

} // namespace tificcreference
