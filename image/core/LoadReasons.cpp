/*
 * Builds the translated sentences that say why an image file was refused, all in the "Image"
 * translation context so every reader words the same refusal alike.
 */
#include "image/core/LoadReasons.h"

#include "colour/maths/files/OpenedFile.h"

#include <QCoreApplication>

QString fileEndsEarlyReason()
{
    return QCoreApplication::translate("Image", "the file ends before its image data");
}

QString fileShortenedReason()
{
    return QCoreApplication::translate("Image", "the file became shorter while it was read");
}

QString imageTooLargeReason(quint64 width, quint64 height)
{
    return QCoreApplication::translate("Image", "the image is larger than the program can open (%1 × %2)")
        .arg(width)
        .arg(height);
}

QString imageOutOfMemoryReason(quint64 width, quint64 height)
{
    return QCoreApplication::translate("Image", "there is not enough memory to open the image (%1 × %2)")
        .arg(width)
        .arg(height);
}

QString openFailureReason(const OpenedFile& file)
{
    // Only the NotRegular fault has its own wording; every other fault falls back to the general
    // sentence below.
    if (file.fault() == OpenedFile::Fault::NotRegular)
        return QCoreApplication::translate("Image", "the file is not a regular file (a pipe, a device or a folder)");
    return QCoreApplication::translate("Image", "the file cannot be opened for reading");
}
