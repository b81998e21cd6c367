#pragma once

#include <QByteArray>
#include <QVector>

#include <cstdint>

// A small file-level editor of ICC profiles: hands out one tag's raw bytes and replaces or
// adds one tag by rebuilding the file with a fresh profile identifier (MD5 of the profile).
// Status values: 0 success; -1 the file cannot be opened, read or is not a well-formed
// profile, the tag is missing, the caller's buffer is too small or a buffer was already
// loaded; -108 not enough memory; 1 the rebuilt file could not be written completely.

// One profile file in memory. Sizes, offsets and the tag count have been checked against the
// file's real length before they are stored here.
struct Ovq_PROFILE
{
    const char* path = nullptr; // not owned
    QByteArray buffer;          // the whole file, or null
    std::int64_t tagCount = 0;
    QVector<std::uint64_t> tagSignature;
    QVector<std::uint64_t> tagOffset;
    QVector<std::uint64_t> tagSize;
    QVector<QByteArray> tagCopy;
};

// With data null, *size receives the tag's size. Otherwise *size is the capacity of data on
// entry and the number of bytes copied on return; a tag larger than the capacity gives -1 and
// its size in *size.
bool ICC_PB_getProfileTag(const char* path, std::uint32_t sig, std::uint32_t* size, void* data, int* err);
// Replaces every entry with the signature by the *size bytes at data (a complete tag in file
// byte order, at least its 8-byte type header), or appends it, and rewrites the file atomically.
bool ICC_PB_setProfileTag(const char* path, std::uint32_t sig, std::uint32_t* size, const void* data, int* err);

short ICC_PB_Read_Profile(Ovq_PROFILE* profile);
short ICC_PB_Load_Profile(const char* buffer, std::int64_t bufferSize, Ovq_PROFILE* profile);
short ICC_PB_Load_Tag(const char* buffer, std::int64_t bufferSize, std::uint32_t sig, std::uint32_t* size,
                      void* data);
short ICC_PB_DisposeProfileInMemory(Ovq_PROFILE* profile);

// The profile rebuilt with the tag replaced or appended and a new identifier; empty when the
// profile is not well formed or the result would not fit in 32 bits.
QByteArray ICC_PB_rebuildWithTag(const QByteArray& profile, std::uint32_t sig, const QByteArray& tag);
// The ICC profile identifier: MD5 of the profile with flags, rendering intent and identifier zeroed.
QByteArray ICC_PB_profileId(const QByteArray& profile);
