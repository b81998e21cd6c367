/*
 * Reads whole ICC profiles from files, hands out the bytes of one tag, and rewrites a profile with
 * one tag replaced or added. Every operation validates the tag table through IccTagTable::read
 * before it indexes anything. Getting a tag goes ICC_PB_Read_Profile, then ICC_PB_Load_Tag, then
 * ICC_PB_DisposeProfileInMemory. Setting a tag reads the same way and builds a new image with
 * ICC_PB_rebuildWithTag, which stamps it with ICC_PB_profileId. That image replaces the file
 * through a pending save, committed only after a complete write.
 */
#include "colour/profiles/core/IccTagEditor.h"
#include "colour/framework/io/Qv_SaveFile.h"

#include "colour/profiles/core/IccTagTable.h"
#include "colour/profiles/core/ProfileFile.h"

#include <QFile>

#include <md5.h>

#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {
constexpr short kOk = 0;
constexpr short kFailed = -1;
constexpr short kNoMemory = -108;
constexpr short kIncompleteWrite = 1;

void setStatus(int* err, int status)
{
    if (err)
        *err = status;
}

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
std::int64_t paddedTo4(std::int64_t n)
{
    return (n + 3) & ~std::int64_t(3);
}
} // namespace

short ICC_PB_Read_Profile(Ovq_PROFILE* profile)
{
    // A record whose buffer is already filled is refused here, as is an empty file.
    if (!profile || !profile->buffer.isNull() || !profile->path || !*profile->path)
        return kFailed;
    OpenedFile file;
    if (!ProfileFile::open(QFile::decodeName(profile->path), &file) || file.size() == 0)
        return kFailed;
    QByteArray bytes;
    if (!ProfileFile::readAll(file, &bytes))
        return file.fault() == OpenedFile::Fault::None ? kNoMemory : kFailed;
    profile->buffer = bytes;
    return kOk;
}

short ICC_PB_Load_Profile(const char* buffer, std::int64_t bufferSize, Ovq_PROFILE* profile)
{
    QVector<IccTagTable::Entry> entries;
    // The table is validated before anything is stored, so a malformed profile leaves the record
    // untouched.
    if (!profile || !IccTagTable::read(buffer, bufferSize, &entries))
        return kFailed;
    profile->tagCount = entries.size();
    profile->tagSignature.clear();
    profile->tagOffset.clear();
    profile->tagSize.clear();
    profile->tagCopy.clear();
    try {
        for (const auto& e : entries) {
            profile->tagSignature.append(e.signature);
            profile->tagOffset.append(e.offset);
            profile->tagSize.append(e.size);
            // read has checked every offset and size against bufferSize, so each copy stays inside
            // buffer.
            profile->tagCopy.append(QByteArray(buffer + e.offset, int(e.size)));
        }
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    return kOk;
}

short ICC_PB_Load_Tag(const char* buffer, std::int64_t bufferSize, std::uint32_t sig, std::uint32_t* size, void* data)
{
    QVector<IccTagTable::Entry> entries;
    if (!size || !IccTagTable::read(buffer, bufferSize, &entries))
        return kFailed;
    for (const auto& e : entries) {
        if (e.signature != sig)
            continue;
        // A null data pointer asks only for the size of the first entry with the signature.
        if (!data) {
            *size = e.size;
            return kOk;
        }
        // A buffer smaller than the tag gets the needed size back and no bytes.
        if (*size < e.size) {
            *size = e.size;
            return kFailed;
        }
        std::memcpy(data, buffer + e.offset, e.size);
        *size = e.size;
        return kOk;
    }
    // No entry has the signature.
    return kFailed;
}

short ICC_PB_DisposeProfileInMemory(Ovq_PROFILE* profile)
{
    if (profile) {
        profile->buffer = QByteArray();
        profile->tagCopy.clear();
        profile->tagSignature.clear();
        profile->tagOffset.clear();
        profile->tagSize.clear();
        profile->tagCount = 0;
    }
    // Returns 0 on every call; a null profile is ignored.
    return 0;
}

bool ICC_PB_getProfileTag(const char* path, std::uint32_t sig, std::uint32_t* size, void* data, int* err)
{
    Ovq_PROFILE profile;
    profile.path = path;
    // Without size there is nothing to report, so the file is not read at all.
    short status = size ? ICC_PB_Read_Profile(&profile) : kFailed;
    if (status == kOk)
        status = ICC_PB_Load_Tag(profile.buffer.constData(), profile.buffer.size(), sig, size, data);
    // Runs whatever the status, so the buffer is always released.
    ICC_PB_DisposeProfileInMemory(&profile);
    setStatus(err, status);
    return status == kOk;
}

QByteArray ICC_PB_profileId(const QByteArray& profile)
{
    // Data too short to hold a header has no identifier.
    if (profile.size() < IccTagTable::kHeaderSize)
        return {};
    // Only the header differs from the bytes as stored: flags, intent and identifier zeroed.
    std::uint8_t header[IccTagTable::kHeaderSize];
    std::memcpy(header, profile.constData(), sizeof header);
    // Zeroed in the copy only: the flags at 44, the rendering intent at 64 and the identifier at
    // 84. The result therefore does not depend on the old identifier.
    std::memset(header + 44, 0, 4);
    std::memset(header + 64, 0, 4);
    std::memset(header + 84, 0, 16);
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, header, sizeof header);
    // Everything after the header is hashed as stored.
    MD5Update(&ctx, reinterpret_cast<const std::uint8_t*>(profile.constData()) + sizeof header,
              size_t(profile.size()) - sizeof header);
    std::uint8_t digest[MD5_DIGEST_LENGTH];
    MD5Final(digest, &ctx);
    return QByteArray(reinterpret_cast<const char*>(digest), MD5_DIGEST_LENGTH);
}

QByteArray ICC_PB_rebuildWithTag(const QByteArray& profile, std::uint32_t sig, const QByteArray& tag)
{
    QVector<IccTagTable::Entry> entries;
    if (!IccTagTable::read(profile, &entries))
        return {};
    bool present = false;
    // present decides whether sig replaces entries or adds one more entry.
    for (const auto& e : entries)
        present = present || e.signature == sig;
    const std::int64_t count = entries.size() + (present ? 0 : 1);

    // Every entry gets its own block, so the size is known before anything is written.
    std::int64_t total = IccTagTable::kTableStart + 12 * count;
    // Example: entries of 10 and 20 bytes plus a new 9-byte tag give 132 + 36 for the table, then
    // 12 + 20 + 12, so 212 in total. A block shared by several entries is copied once for each
    // entry.
    for (const auto& e : entries)
        total += paddedTo4(e.signature == sig ? tag.size() : std::int64_t(e.size));
    if (!present)
        total += paddedTo4(tag.size());
    // The result must fit both a QByteArray and the 32-bit size field.
    if (total > std::numeric_limits<int>::max())
        return {};

    // Zero-filled, so the padding after each block is zero.
    std::vector<char> block(size_t(total), '\0');
    char* o = block.data();
    std::memcpy(o, profile.constData(), IccTagTable::kHeaderSize);
    // The header is copied as it is; its size and identifier are rewritten once the blocks are
    // placed.
    IccTagTable::writeBE32(o + IccTagTable::kHeaderSize, std::uint32_t(count));
    std::int64_t position = IccTagTable::kTableStart + 12 * count;
    int index = 0;
    // Writes the next table entry and its bytes at position, then moves position past the padded
    // block. Entries keep their table order.
    auto put = [&](std::uint32_t signature, const char* bytes, std::int64_t n) {
        char* entry = o + IccTagTable::kTableStart + 12 * index++;
        IccTagTable::writeBE32(entry, signature);
        IccTagTable::writeBE32(entry + 4, std::uint32_t(position));
        IccTagTable::writeBE32(entry + 8, std::uint32_t(n));
        if (n > 0)
            std::memcpy(o + position, bytes, size_t(n));
        position += paddedTo4(n);
    };
    for (const auto& e : entries) {
        if (e.signature == sig)
            put(sig, tag.constData(), tag.size());
        else
            put(e.signature, profile.constData() + e.offset, e.size);
    }
    if (!present)
        put(sig, tag.constData(), tag.size());

    // The size is written before hashing because the identifier covers the header.
    IccTagTable::writeBE32(o, std::uint32_t(total));
    // Wraps the block without copying it. profileId zeroes the stale identifier bytes, so their
    // old contents do not matter.
    const QByteArray withoutId = QByteArray::fromRawData(o, int(total));
    const QByteArray id = ICC_PB_profileId(withoutId);
    std::memcpy(o + 84, id.constData(), 16);
    return QByteArray(o, int(total));
}

bool ICC_PB_setProfileTag(const char* path, std::uint32_t sig, std::uint32_t* size, const void* data, int* err)
{
    // A tag is at least its type signature and reserved field.
    if (!size || !data || *size < 8 || *size > std::uint32_t(std::numeric_limits<int>::max())) {
        setStatus(err, kFailed);
        return false;
    }
    Ovq_PROFILE profile;
    profile.path = path;
    short status = ICC_PB_Read_Profile(&profile);
    QByteArray rebuilt;
    if (status == kOk) {
        try {
            // Copying the caller's bytes and rebuilding can both throw bad_alloc, which is
            // reported as -108.
            rebuilt = ICC_PB_rebuildWithTag(profile.buffer,
                                            sig, QByteArray(static_cast<const char*>(data), int(*size)));
            if (rebuilt.isEmpty())
                status = kFailed;
        } catch (const std::bad_alloc&) {
            status = kNoMemory;
        }
    }
    // The read profile is released before writing, so only the rebuilt image stays in memory.
    ICC_PB_DisposeProfileInMemory(&profile);
    if (status == kOk) {
        // Written beside the old file and renamed over it, so a failed write leaves it whole.
        Qv_SaveFile::Pending pending(QFile::decodeName(path));
        QFile out;
        // QFile borrows the pending save's descriptor and leaves closing it to that object.
        if (!pending.isOpen() || !out.open(pending.descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            status = kFailed;
        } else {
            // flush and the error state are checked too, because write may only have buffered the
            // data.
            const bool written = out.write(rebuilt) == rebuilt.size() && out.flush()
                                 && out.error() == QFileDevice::NoError;
            out.close();
            // After a short write, commit is not attempted; both a short write and a failed commit
            // give 1.
            if (!written || !pending.commit())
                status = kIncompleteWrite;
        }
    }
    setStatus(err, status);
    return status == kOk;
}
