#include "colour/profiles/core/IccIdentityProfiles.h"

#include "colour/profiles/core/IccTagTable.h"

#include <QDateTime>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {
// Stores v big-endian, high byte first.
void put16(char* p, std::uint16_t v)
{
    p[0] = char(v >> 8);
    p[1] = char(v & 0xff);
}

// Signed 16.16 fixed point, big-endian: 0.9642 * 65536 = 63189.81, rounded to 63190.
void putFixed(char* p, double v)
{
    IccTagTable::writeBE32(p, std::uint32_t(std::int32_t(std::lround(v * 65536.0))));
}

void putSig(char* p, const char* sig)
{
    std::memcpy(p, sig, 4);
}

// An 'mft2' identity of three channels on a grid of two points per input.
void writeIdentityLut(char* p, int tableEntries)
{
    // Type signature at 0 with four reserved bytes left zero, then input channels, output channels
    // and grid points at 8, 9 and 10; byte 11 is padding.
    putSig(p, "mft2");
    p[8] = 3;
    p[9] = 3;
    p[10] = 2;
    // The 3x3 matrix at 12: entries 0, 4 and 8 (i % 4 == 0) form the diagonal, so the matrix is
    // the identity.
    for (int i = 0; i < 9; ++i)
        putFixed(p + 12 + 4 * i, i % 4 == 0 ? 1.0 : 0.0);
    // The tag takes 52 + 12 * tableEntries + 48 bytes: 124 for 2 entries and 49252 for 4096, the
    // two lutSize values in writeNullProfile.
    put16(p + 48, std::uint16_t(tableEntries));
    put16(p + 50, std::uint16_t(tableEntries));
    char* q = p + 52;
    // One linear ramp per channel: 0 and 65535 with 2 entries, 16 * i with 4096 entries (0 up to
    // 65520).
    auto table = [&] {
        for (int ch = 0; ch < 3; ++ch) {
            for (int i = 0; i < tableEntries; ++i, q += 2)
                put16(q, tableEntries == 2 ? std::uint16_t(i ? 65535 : 0) : std::uint16_t(16 * i));
        }
    };
    table();
    // The 2x2x2 grid, with the first input varying slowest. Bit (2 - out) of the point index gives
    // output out, so point 5 (binary 101) maps to 65535, 0, 65535 and copies each input to its
    // output.
    for (int point = 0; point < 8; ++point) {
        for (int out = 0; out < 3; ++out, q += 2)
            put16(q, ((point >> (2 - out)) & 1) ? 65535 : 0);
    }
    table();
}

int writeNullProfile(FILE* file, const unsigned char* description, XYZCol white, const char* notice, bool xyz)
{
    if (!file)
        return 1;
    // The LUTs sit one after the other from 760, so total is 760 + 2 * lutSize: 1008 or 99264.
    const int lutSize = xyz ? 124 : 49252;
    const int total = xyz ? 1008 : 99264;
    const int a2bAt = 760, b2aAt = 760 + lutSize;
    std::vector<char> bytes;
    try {
        // The block is zero-filled, so reserved fields, padding and text terminators need no
        // writing.
        bytes.assign(size_t(total), '\0');
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        return -108;
    }
    char* p = bytes.data();
    const char* space = xyz ? "XYZ " : "Lab ";
    // Total size at 0. The data colour space at 16 and the connection space at 20 are the same
    // space, which makes the profile an identity.
    IccTagTable::writeBE32(p, std::uint32_t(total));
    putSig(p + 4, "appl");
    IccTagTable::writeBE32(p + 8, 0x02000000u);
    putSig(p + 12, "spac");
    putSig(p + 16, space);
    putSig(p + 20, space);
    // Six 16-bit fields from 24: year, month, day, hour, minute, second, in local time.
    const QDateTime now = QDateTime::currentDateTime();
    const std::uint16_t stamp[6] = {std::uint16_t(now.date().year()), std::uint16_t(now.date().month()),
                                    std::uint16_t(now.date().day()),  std::uint16_t(now.time().hour()),
                                    std::uint16_t(now.time().minute()), std::uint16_t(now.time().second())};
    for (int i = 0; i < 6; ++i)
        put16(p + 24 + 2 * i, stamp[i]);
    putSig(p + 36, "acsp");
    putSig(p + 40, "APPL");
    // The PCS illuminant at 68 is the D50 white.
    putFixed(p + 68, 0.9642);
    putFixed(p + 72, 1.0);
    putFixed(p + 76, 0.8249);

    struct Entry
    {
        const char* sig;
        int offset;
        int size;
    };
    // Table at 128, with its count and then 12 bytes per entry up to 192. wtpt occupies 384–403,
    // cprt 404–491, desc 492–751 and the LUTs start at 760, so no two blocks overlap.
    const Entry entries[] = {{"desc", 492, 260}, {"A2B0", a2bAt, lutSize}, {"B2A0", b2aAt, lutSize},
                             {"wtpt", 384, 20},  {"cprt", 404, 88}};
    IccTagTable::writeBE32(p + 128, 5);
    for (int i = 0; i < 5; ++i) {
        putSig(p + 132 + 12 * i, entries[i].sig);
        IccTagTable::writeBE32(p + 136 + 12 * i, std::uint32_t(entries[i].offset));
        IccTagTable::writeBE32(p + 140 + 12 * i, std::uint32_t(entries[i].size));
    }

    putSig(p + 384, "XYZ ");
    // white is on the Y = 100 scale and is stored on Y = 1, so Y 100 becomes 1.0.
    putFixed(p + 392, white.X / 100.0);
    putFixed(p + 396, white.Y / 100.0);
    putFixed(p + 400, white.Z / 100.0);

    putSig(p + 404, "text");
    // The text follows the 8-byte type header at 412. At most 79 bytes leaves byte 491, the last
    // byte of the 88-byte tag, zero as the terminator.
    const size_t noticeLength = notice ? std::min<size_t>(std::strlen(notice), 79) : 0;
    if (noticeLength)
        std::memcpy(p + 412, notice, noticeLength);

    // 'desc': ASCII count and text, then the empty Unicode and ScriptCode parts.
    putSig(p + 492, "desc");
    const char* text = reinterpret_cast<const char*>(description);
    // At most 169 bytes, so the count (text plus its zero) and the text fit in the 260-byte tag.
    // The zeroed bytes after the text act as the empty Unicode and ScriptCode parts.
    const size_t textLength = text ? std::min<size_t>(std::strlen(text), 169) : 0;
    IccTagTable::writeBE32(p + 500, std::uint32_t(textLength + 1));
    if (textLength)
        std::memcpy(p + 504, text, textLength);

    // Lab gets 4096-entry tables and XYZ gets 2-entry ones.
    writeIdentityLut(p + a2bAt, xyz ? 2 : 4096);
    writeIdentityLut(p + b2aAt, xyz ? 2 : 4096);

    // fclose runs even after a short write; either failure returns 1.
    const bool written = std::fwrite(p, 1, size_t(total), file) == size_t(total);
    const bool closed = std::fclose(file) == 0;
    return written && closed ? 0 : 1;
}
} // namespace

int ICC_Write_NullProfile(FILE* file, const unsigned char* description, XYZCol white, const char* notice)
{
    return writeNullProfile(file, description, white, notice, false);
}

int ICC_Write_NullXYZProfile(FILE* file, const unsigned char* description, XYZCol white, const char* notice)
{
    return writeNullProfile(file, description, white, notice, true);
}
