#pragma once

#include <QString>
#include <QtGlobal>

// The words every reader uses for the same kind of refused file, so that a window or a hot
// folder's error report reads alike whichever reader refused it.

// The file stops before the pixels it declares are all there (cut off, or still being copied).
QString fileEndsEarlyReason();
// The file is shorter after its read than it was when it was opened: what was read may be a
// part of it taken for the whole.
QString fileShortenedReason();
// The declared size passes the largest pixel buffer the program allocates.
QString imageTooLargeReason(quint64 width, quint64 height);
// The size is within the program's limit, but the memory for it could not be had.
QString imageOutOfMemoryReason(quint64 width, quint64 height);

class OpenedFile;
// Why a file did not open for reading: it cannot be opened, or it is a pipe, a device or a
// folder, which a load refuses at once rather than wait on.
QString openFailureReason(const OpenedFile& file);
