#pragma once

#include "colour/profiles/dcp/DcpContent.h"

#include <QByteArray>

// Reads the tags of DNG camera profile bytes into a content record. Entries of another tag, of
// a wrong type or count, or whose values do not lie wholly within the bytes are skipped one by
// one and leave their field as it was; bytes that are no camera profile change nothing.
class DcpReader
{
public:
    // False when the bytes have no usable header and directory (nothing was read).
    static bool read(const QByteArray& bytes, DcpContent& content);
};
