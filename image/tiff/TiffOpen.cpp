#include "image/tiff/TiffOpen.h"

#include "image/core/RawImage.h"

#include <QDebug>
#include <QFile>
#include <cstdio>
#include <tiffio.h>

namespace {

int reportTiffMessage(TIFF*, void*, const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    qDebug("TIFF: %s: %s", module ? module : "", text);
    return 1;
}

int dropTiffWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

} // namespace

TIFF* openTiffForReading(const QString& path)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, reportTiffMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, dropTiffWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(RawImage::cMaxBufferBytes - 1));
    // "m" keeps libtiff from mapping the file: a file truncated by another process must give a
    // read error, not a bus error.
    TIFF* tiff = TIFFOpenExt(QFile::encodeName(path).constData(), "rm", options);
    TIFFOpenOptionsFree(options);
    return tiff;
}
