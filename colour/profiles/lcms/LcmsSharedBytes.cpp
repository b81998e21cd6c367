/*
 * Opens a Little CMS profile through an IO handler of its own, which reads from a QByteArray the
 * handler keeps. Under Qt's implicit sharing, that array refers to the caller's bytes rather than
 * duplicating them. The read, seek and tell functions move one position within those bytes,
 * writing is always refused, and closing frees both the handler and its copy of the array.
 */
#include "colour/profiles/lcms/LcmsSharedBytes.h"

#include <lcms2_plugin.h>

#include <cstring>
#include <new>

namespace {

// The bytes and where the next read starts. Little CMS serialises the reads of one profile.
struct SharedBytes
{
    QByteArray bytes;
    cmsUInt32Number at = 0;
};

SharedBytes& streamOf(cmsIOHANDLER* io)
{
    return *static_cast<SharedBytes*>(io->stream);
}

cmsUInt32Number readShared(cmsIOHANDLER* io, void* buffer, cmsUInt32Number size, cmsUInt32Number count)
{
    SharedBytes& s = streamOf(io);
    // Computed in 64 bits so that size times count cannot wrap. For example, 8 × 0x20000000 would
    // give 0 in 32 bits and slip past the check.
    const unsigned long long wanted = (unsigned long long)size * count;
    // Seek and read both keep `at` within the size, so this subtraction never goes below zero.
    if (wanted > (unsigned long long)s.bytes.size() - s.at) {
        cmsSignalError(io->ContextID, cmsERROR_READ,
                       "Read from memory error. Got %u bytes, block should be of %llu bytes",
                       cmsUInt32Number(s.bytes.size()) - s.at, wanted);
        // On a short read nothing is copied and `at` stays where it was. Returning 0 instead of
        // `count` tells Little CMS the read failed.
        return 0;
    }
    // A zero-length read skips the copy, so `buffer` is never passed to memmove for it.
    if (wanted > 0)
        std::memmove(buffer, s.bytes.constData() + s.at, size_t(wanted));
    s.at += cmsUInt32Number(wanted);
    return count;
}

cmsBool seekShared(cmsIOHANDLER* io, cmsUInt32Number offset)
{
    SharedBytes& s = streamOf(io);
    // Seeking to exactly the end is allowed; the next read of any bytes then fails.
    if (offset > cmsUInt32Number(s.bytes.size())) {
        cmsSignalError(io->ContextID, cmsERROR_SEEK, "Too few data; probably corrupted profile");
        return FALSE;
    }
    s.at = offset;
    return TRUE;
}

cmsUInt32Number tellShared(cmsIOHANDLER* io)
{
    return streamOf(io).at;
}

cmsBool writeRefused(cmsIOHANDLER*, cmsUInt32Number, const void*)
{
    return FALSE;
}

cmsBool closeShared(cmsIOHANDLER* io)
{
    // Deletes the two objects made in openLcmsProfileSharing, which drops the handler's hold on
    // the bytes.
    delete static_cast<SharedBytes*>(io->stream);
    delete io;
    return TRUE;
}

} // namespace

cmsHPROFILE openLcmsProfileSharing(const QByteArray& bytes)
{
    // An empty array gives no profile, and nothing is allocated.
    if (bytes.isEmpty())
        return nullptr;
    auto* stream = new (std::nothrow) SharedBytes{bytes, 0};
    auto* io = new (std::nothrow) cmsIOHANDLER{};
    // If either allocation fails, both are deleted; deleting a null pointer does nothing.
    if (!stream || !io) {
        delete stream;
        delete io;
        return nullptr;
    }
    io->stream = stream;
    io->ContextID = nullptr;
    io->ReportedSize = cmsUInt32Number(bytes.size());
    io->Read = readShared;
    io->Seek = seekShared;
    io->Close = closeShared;
    io->Tell = tellShared;
    io->Write = writeRefused;
    // The profile owns the handler from here: Little CMS closes it with the profile, or at once
    // when the header cannot be read.
    return cmsOpenProfileFromIOhandlerTHR(nullptr, io);
}
