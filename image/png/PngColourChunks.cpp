#include "image/png/PngColourChunks.h"

#include "image/core/ByteView.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <cmath>

#include <zlib.h>

namespace {

using Xy = DeclaredColour::Xy;

// The largest profile an iCCP chunk may unpack to; profile lists pass over larger files too.
constexpr uLong cMaxPngProfileBytes = 64u * 1024u * 1024u;

// An iCCP chunk's profile: a name of 1 to 79 bytes, its zero, the compression method (0, zlib),
// then the zlib stream. Empty when the chunk is malformed or unpacks to more than the limit.
QByteArray unpackIccChunk(const uchar* data, quint64 size)
{
    const quint64 nameEnd = std::find(data, data + std::min<quint64>(size, 80), uchar(0)) - data;
    if (nameEnd == 0 || nameEnd >= 80 || nameEnd + 2 > size || data[nameEnd + 1] != 0 ||
        size - nameEnd - 2 > UINT_MAX)
        return {};
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    z.next_in = const_cast<Bytef*>(data + nameEnd + 2);
    z.avail_in = uInt(size - nameEnd - 2);
    QByteArray profile;
    char piece[64 * 1024];
    int state = Z_OK;
    while (state == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(piece);
        z.avail_out = sizeof piece;
        state = inflate(&z, Z_NO_FLUSH);
        const size_t made = sizeof piece - z.avail_out;
        // Z_OK is progress; a stream cut short ends in Z_BUF_ERROR once its input is used up.
        if ((state != Z_OK && state != Z_STREAM_END) ||
            quint64(profile.size()) + made > cMaxPngProfileBytes) {
            profile.clear();
            state = Z_DATA_ERROR;
            break;
        }
        profile.append(piece, int(made));
    }
    inflateEnd(&z);
    return state == Z_STREAM_END ? profile : QByteArray();
}

// The checksum of a chunk's type and data against the one stored after them.
bool chunkIntact(const ByteView& bytes, quint64 at, quint32 length)
{
    quint32 stored = 0;
    if (!bytes.u32(at + 8 + quint64(length), &stored))
        return false;
    uLong crc = crc32(0L, bytes.at(at + 4), 4);
    // zlib takes at most 4 GiB a call; a chunk's length stays below 2^31.
    crc = crc32(crc, bytes.at(at + 8), uInt(length));
    return quint32(crc) == stored;
}

// The PNG's own numbers: hundred-thousandths.
double pngFixed(const ByteView& bytes, quint64 at)
{
    quint32 value = 0;
    bytes.u32(at, &value);
    return value / 100000.0;
}

// libpng's test: the gamma times 2.2 (as it rounds it) lies within 5 % of 1.
bool gammaIsSrgbs(quint32 gAMA)
{
    const qint64 times22 = (qint64(gAMA) * 11 + 2) / 5;
    return times22 >= 100000 - 5000 && times22 <= 100000 + 5000;
}

const Xy cSrgbWhite{0.3127, 0.3290}, cSrgbRed{0.64, 0.33}, cSrgbGreen{0.30, 0.60}, cSrgbBlue{0.15, 0.06};

// libpng's test: each chromaticity within 0.01 of sRGB's.
bool chromaticitiesAreSrgbs(const DeclaredColour& d)
{
    const auto near = [](const Xy& a, const Xy& b) {
        return std::abs(a.x - b.x) <= 0.01 && std::abs(a.y - b.y) <= 0.01;
    };
    return near(d.white, cSrgbWhite) && near(d.red, cSrgbRed) && near(d.green, cSrgbGreen) &&
           near(d.blue, cSrgbBlue);
}

// Chromaticities a colour space can be made of: each inside (0, 1), the primaries a triangle
// with the white inside it (each primary takes a positive share of the white).
bool chromaticitiesUsable(const DeclaredColour& d)
{
    for (const Xy* c : {&d.white, &d.red, &d.green, &d.blue})
        if (!(c->x > 0 && c->x < 1 && c->y > 0 && c->y < 1 && c->x + c->y <= 1))
            return false;
    const double area =
        (d.green.x - d.red.x) * (d.blue.y - d.red.y) - (d.blue.x - d.red.x) * (d.green.y - d.red.y);
    if (std::abs(area) < 1e-6)
        return false;
    // The white's barycentric weights in the triangle, all positive where it lies inside.
    const auto cross = [](const Xy& o, const Xy& a, const Xy& b) {
        return (a.x - o.x) * (b.y - o.y) - (b.x - o.x) * (a.y - o.y);
    };
    const double r = cross(d.white, d.green, d.blue) / area, g = cross(d.white, d.blue, d.red) / area,
                 b = cross(d.white, d.red, d.green) / area;
    return r > 0 && g > 0 && b > 0;
}

// What the sound sRGB, gAMA and cHRM chunks declare together.
DeclaredColour declaration(bool srgb, bool hasGamma, quint32 gAMA, const DeclaredColour* chromaticities)
{
    DeclaredColour d;
    if (srgb) {
        d.space = DeclaredColour::Space::Srgb;
        return d;
    }
    // libpng's range of a usable gamma; cHRM without gAMA gives no tone curve.
    if (!hasGamma || gAMA < 16 || gAMA > 625000000)
        return d;
    if (chromaticities) {
        // Chromaticities no colour space can be made of void the pair, as libpng drops both.
        if (!chromaticitiesUsable(*chromaticities))
            return d;
        d = *chromaticities;
    }
    if (gammaIsSrgbs(gAMA) && (!chromaticities || chromaticitiesAreSrgbs(d))) {
        d = DeclaredColour();
        d.space = DeclaredColour::Space::Srgb;
        return d;
    }
    d.space = DeclaredColour::Space::Gamma;
    d.gamma = gAMA / 100000.0;
    return d;
}

PngColour readChunks(const ByteView& bytes)
{
    PngColour colour;
    bool srgb = false, hasGamma = false, hasChromaticities = false;
    quint32 gAMA = 0;
    DeclaredColour chromaticities;
    // Each chunk: 4-byte length, 4-byte type, the data, 4-byte checksum. The colour chunks come
    // before the image data; every step moves on by at least 12 bytes.
    for (quint64 at = 8;;) {
        quint32 length = 0;
        if (!bytes.u32(at, &length) || length > 0x7FFFFFFFu || !bytes.contains(at, 12 + quint64(length)) ||
            bytes.bytesEqual(at + 4, "IDAT", 4) || bytes.bytesEqual(at + 4, "IEND", 4))
            break;
        const quint64 data = at + 8;
        const bool iccp = bytes.bytesEqual(at + 4, "iCCP", 4),
                   srgbChunk = bytes.bytesEqual(at + 4, "sRGB", 4),
                   gama = bytes.bytesEqual(at + 4, "gAMA", 4), chrm = bytes.bytesEqual(at + 4, "cHRM", 4);
        if ((iccp || srgbChunk || gama || chrm) && chunkIntact(bytes, at, length)) {
            if (iccp && !colour.profileMeant) {
                colour.profileMeant = true;
                colour.iccProfile = unpackIccChunk(bytes.at(data), length);
            } else if (srgbChunk && length == 1) {
                srgb = true;
            } else if (gama && length == 4 && !hasGamma) {
                hasGamma = true;
                bytes.u32(data, &gAMA);
            } else if (chrm && length == 32 && !hasChromaticities) {
                hasChromaticities = true;
                DeclaredColour::Xy* into[] = {&chromaticities.white, &chromaticities.red,
                                              &chromaticities.green, &chromaticities.blue};
                for (int i = 0; i < 4; ++i)
                    *into[i] = {pngFixed(bytes, data + 8 * i), pngFixed(bytes, data + 8 * i + 4)};
                chromaticities.chromaticities = true;
            }
        }
        at += 12 + quint64(length);
    }
    // An iCCP chunk wins over every other declaration, also where its profile cannot be used.
    if (!colour.profileMeant)
        colour.declared = declaration(srgb, hasGamma, gAMA, hasChromaticities ? &chromaticities : nullptr);
    return colour;
}

} // namespace

PngColour readPngColour(QFile& file)
{
    const qint64 size = file.size();
    if (size < 8)
        return {};
    // Mapped, the walk touches only the pages of the chunks' headers and of the colour chunks.
    uchar* mapped = file.map(0, size);
    QByteArray copy;
    if (!mapped) {
        file.seek(0);
        copy = file.readAll();
    }
    const uchar* data = mapped ? mapped : reinterpret_cast<const uchar*>(copy.constData());
    const quint64 length = mapped ? quint64(size) : quint64(copy.size());
    PngColour colour = readChunks(ByteView(data, length, true));
    if (mapped)
        file.unmap(mapped);
    return colour;
}
