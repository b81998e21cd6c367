#include "image/png/PngColourChunks.h"

#include "colour/maths/files/ProfileLimit.h"
#include "image/core/FileWindow.h"
#include "image/core/LoadReasons.h"
#include "image/png/PngChunks.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>

#include <zlib.h>

namespace {

using Xy = DeclaredColour::Xy;

// The largest profile an iCCP chunk may unpack to: the one limit every profile is read within.
constexpr uLong cMaxPngProfileBytes = uLong(cMaxProfileBytes);
// The largest iCCP chunk that can hold such a profile: its name, zero and method byte, and the
// most zlib makes of that many bytes.
const quint64 cMaxIccpChunkBytes = 80 + 2 + compressBound(cMaxPngProfileBytes);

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

// The PNG's own numbers: hundred-thousandths.
double pngFixed(const uchar* at)
{
    return qFromBigEndian<quint32>(at) / 100000.0;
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

// The data of a chunk of the file, read whole, and whether its checksum holds; false where the
// chunk does not lie inside the file or the file shrank.
bool chunkData(PngChunks& walk, const PngChunks::Chunk& chunk, QByteArray* data, bool* intact)
{
    data->clear();
    return walk.readData(
        chunk,
        [data](const unsigned char* piece, std::size_t bytes) {
            data->append(reinterpret_cast<const char*>(piece), int(bytes));
            return true;
        },
        intact);
}

} // namespace

PngColour readPngColour(QFile& file)
{
    PngColour colour;
    FileWindow window(file.handle());
    PngChunks walk(window);
    if (!walk.isPng())
        return colour;
    bool srgb = false, hasGamma = false, hasChromaticities = false;
    quint32 gAMA = 0;
    DeclaredColour chromaticities;
    QByteArray data;
    // The colour chunks come before the image data. Only the data of a colour chunk of its own
    // size are read: a chunk of another size declares nothing, whatever its checksum says.
    PngChunks::Chunk chunk;
    while (walk.next(&chunk)) {
        if (chunk.length > 0x7FFFFFFFu || !walk.whole(chunk) || chunk.is("IDAT") || chunk.is("IEND"))
            break;
        const bool colourChunk = chunk.is("iCCP") || chunk.is("sRGB") || chunk.is("gAMA") || chunk.is("cHRM");
        // Refused unread: no profile the program takes packs into more, and the other colour
        // chunks hold a few bytes.
        if (colourChunk && chunk.length > cMaxIccpChunkBytes) {
            colour = PngColour();
            colour.failure = QCoreApplication::translate("Image",
                                                         "the colour chunk %1 is larger than the program reads (%2 MB)")
                                 .arg(QString::fromLatin1(chunk.type, 4))
                                 .arg(chunk.length / (1024 * 1024));
            return colour;
        }
        bool intact = false;
        if (chunk.is("iCCP") && !colour.profileMeant) {
            if (!chunkData(walk, chunk, &data, &intact))
                break;
            if (intact) {
                colour.profileMeant = true;
                colour.iccProfile = unpackIccChunk(reinterpret_cast<const uchar*>(data.constData()), quint64(data.size()));
            }
        } else if (chunk.is("sRGB") && chunk.length == 1) {
            if (!chunkData(walk, chunk, &data, &intact))
                break;
            srgb = srgb || intact;
        } else if (chunk.is("gAMA") && chunk.length == 4 && !hasGamma) {
            if (!chunkData(walk, chunk, &data, &intact))
                break;
            if (intact) {
                hasGamma = true;
                gAMA = qFromBigEndian<quint32>(data.constData());
            }
        } else if (chunk.is("cHRM") && chunk.length == 32 && !hasChromaticities) {
            if (!chunkData(walk, chunk, &data, &intact))
                break;
            if (intact) {
                hasChromaticities = true;
                const uchar* at = reinterpret_cast<const uchar*>(data.constData());
                DeclaredColour::Xy* into[] = {&chromaticities.white, &chromaticities.red, &chromaticities.green,
                                              &chromaticities.blue};
                for (int i = 0; i < 4; ++i)
                    *into[i] = {pngFixed(at + 8 * i), pngFixed(at + 8 * i + 4)};
                chromaticities.chromaticities = true;
            }
        }
    }
    // A file that became shorter while it was read may have lost what it said: it is read again
    // once it is whole.
    if (window.shrank()) {
        colour = PngColour();
        colour.failure = fileEndsEarlyReason();
        return colour;
    }
    // An iCCP chunk wins over every other declaration, also where its profile cannot be used.
    if (!colour.profileMeant)
        colour.declared = declaration(srgb, hasGamma, gAMA, hasChromaticities ? &chromaticities : nullptr);
    return colour;
}
