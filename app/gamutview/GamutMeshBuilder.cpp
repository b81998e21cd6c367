/*
 * Builds the vertex and index arrays of a gamut view from a Lab point cloud, the Lab box or a
 * profile's gamut hull. Each builder writes its samples as 16-bit XYZ pixels into one-row images,
 * runs them through a colour match to the display profile for vertex colours, and places each
 * vertex with scenePosition from its Lab value. Hulls sample a 15×15×15 grid whose index k = c0 +
 * 15·c1 + 225·c2 is shared by image columns, positions and quad indices, so every loop keeps that
 * order. Each builder clears both arrays first and returns early on any failed profile, image or
 * match.
 */
#include "app/gamutview/GamutMeshBuilder.h"

#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/match/ConnectionWhite.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

using Space = Qv_ColorProfileIF::eColorSpace;
using Image = std::unique_ptr<Qv_ColorImageIF>;
using Match = std::unique_ptr<Qv_ColorMatchIF>;

// The automatic black point compensation value is passed for both black point arguments of
// createColorMatch.
constexpr double kAuto = Qv_ColorMatchIF::c_blackPointComp_auto;
constexpr int kAbsoluteColorimetric = Qv_ColorWorldIF::absoluteColorimetric;
// Index strides of the three grid axes: sample (1, 2, 3) sits at 1 + 2·15 + 3·225 = 706.
constexpr int kStride[3] = {1, GamutMeshBuilder::gridSteps, GamutMeshBuilder::gridSteps * GamutMeshBuilder::gridSteps};

Match makeMatch(const Qv_ColorProfileIF& from, const Qv_ColorProfileIF& to, int intent)
{
    return Match(Qv_ColorMatchIF::createColorMatch(from, to, static_cast<Qv_ColorWorldIF::eRenderingIntent>(intent),
                                                   kAuto, kAuto));
}

Image makeImage(int width, Space space, int bits, int channels)
{
    // Images are one row high; each sample is a column.
    return Image(Qv_ColorImageIF::createColorImage(width, 1, space, bits, channels, 0, false));
}

Image makeWordImage(int width, Space space, int channels)
{
    return makeImage(width, space, 16, channels);
}

quint16 readWord(const Qv_ColorImageIF& image, int column, int channel)
{
    quint16 value;
    // memcpy reads the two bytes without assuming the pixel pointer is aligned for quint16.
    std::memcpy(&value, image.data(0, column, channel), sizeof value);
    return value;
}

void writeWord(Qv_ColorImageIF& image, int column, int channel, quint16 value)
{
    std::memcpy(image.data(0, column, channel), &value, sizeof value);
}

// 16-bit XYZ pixels hold v * 32768 (1.0 = 0x8000).
quint16 encodeXYZ(double v)
{
    // Example: 0.9642 becomes 31594.9 and rounds to 31595; values below 0 clamp to 0 and values
    // from about 2.0 up clamp to 65535.
    const double w = std::round(v * 32768.0); // halves away from zero
    return quint16(w < 0.0 ? 0.0 : w > 65535.0 ? 65535.0 : w);
}

void writeXYZ(Qv_ColorImageIF& image, int column, const Qv_ColorimetryIF::xyzColor& xyz)
{
    writeWord(image, column, 0, encodeXYZ(xyz.x));
    writeWord(image, column, 1, encodeXYZ(xyz.y));
    writeWord(image, column, 2, encodeXYZ(xyz.z));
}

Qv_ColorimetryIF::LabColor readLab(const Qv_ColorImageIF& image, int column)
{
    // Inverse of encodeXYZ, then taken to Lab relative to the D50 white.
    const Qv_ColorimetryIF::xyzColor xyz{readWord(image, column, 0) / 32768.0, readWord(image, column, 1) / 32768.0,
                                         readWord(image, column, 2) / 32768.0};
    return xyz.toLab(GamutMeshBuilder::whiteD50());
}

QVector4D readColor(const Qv_ColorImageIF& rgb, int column, float alpha)
{
    // 16-bit display RGB becomes 0..1 floats, with 65535 giving 1.0.
    return QVector4D(float(readWord(rgb, column, 0) / 65535.0), float(readWord(rgb, column, 1) / 65535.0),
                     float(readWord(rgb, column, 2) / 65535.0), alpha);
}

quint16 gridLevel(int counter)
{
    // Spreads counters 0..14 over the full 16-bit range: 0 gives 0, 14 gives 65535, and 7 gives
    // 32767.5, which lround takes to 32768.
    return quint16(std::lround(counter * 65535.0 / (GamutMeshBuilder::gridSteps - 1)));
}

float hullAlpha(int renderType)
{
    // Render type 3 draws the hull translucent at 0.4 alpha; every other type is opaque.
    return renderType == 3 ? 0.4f : 1.0f;
}

// Fills the vertices in grid order from the Lab of each sample and its display colour and
// appends each sample's surface quads.
void emitGrid(const QVector<QVector3D>& positions, const Qv_ColorImageIF& rgb, int renderType, bool inverted,
              QVector<VertexData>& vertices, QVector<quint16>& indices)
{
    vertices.reserve(GamutMeshBuilder::gridSamples);
    const int last = GamutMeshBuilder::gridSteps - 1;
    // Six faces of 14×14 quads with four indices each make 4704 indices, doubled for wireframe,
    // which appends both windings.
    indices.reserve(6 * last * last * 4 * (renderType == 1 ? 2 : 1));
    int k = 0;
    // The loops run c0 fastest, the same order the builders used to fill positions and the RGB
    // image, so k matches both.
    for (int c2 = 0; c2 <= last; ++c2)
        for (int c1 = 0; c1 <= last; ++c1)
            for (int c0 = 0; c0 <= last; ++c0, ++k) {
                vertices.append(VertexData{positions[k], QVector3D(), readColor(rgb, k, hullAlpha(renderType))});
                GamutMeshBuilder::appendSurfaceQuads(indices, c0, c1, c2, renderType, inverted);
            }
}

} // namespace

GamutMeshBuilder::GamutMeshBuilder(const Qv_ColorProfileIF* xyzProfile, const Qv_ColorProfileIF* displayProfile)
    : m_xyzProfile(xyzProfile), m_displayProfile(displayProfile)
{
}

Qv_ColorimetryIF::xyzColor GamutMeshBuilder::whiteD50()
{
    return ConnectionWhite::d50();
}

QVector3D GamutMeshBuilder::scenePosition(const LabColor& lab, float scale)
{
    const float s = 10.0f * scale;
    // Example at scale 1: s = 10, so L* 100 lies at y = 5 and L* 0 at y = -5; a* 128 gives x = 10
    // and b* 128 gives z = -10.
    return QVector3D(float(lab.a / 128.0) * s, float(lab.L / 100.0) * s - 0.5f * s, -float(lab.b / 128.0) * s);
}

void GamutMeshBuilder::appendSurfaceQuads(QVector<quint16>& indices, int c0, int c1, int c2, int renderType,
                                          bool inverted)
{
    const int c[3] = {c0, c1, c2};
    const int last = gridSteps - 1;
    const int k = c0 + kStride[1] * c1 + kStride[2] * c2;
    static constexpr int pairs[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}}; // u, v, remaining axis w
    for (const auto& pair : pairs) {
        const int u = pair[0], v = pair[1], w = pair[2];
        // A quad starts here only if it fits inside the grid along u and v and the sample lies on
        // an outer face of axis w; an interior sample such as (5, 5, 5) adds none, the corner (0,
        // 0, 0) adds one for each of the three pairs.
        if (c[u] >= last || c[v] >= last || (c[w] != 0 && c[w] != last))
            continue;
        const int su = kStride[u], sv = kStride[v];
        // a and b are the same quad walked in opposite directions.
        const quint16 a[4] = {quint16(k), quint16(k + sv), quint16(k + su + sv), quint16(k + su)};
        const quint16 b[4] = {quint16(k), quint16(k + su), quint16(k + su + sv), quint16(k + sv)};
        // Wireframe takes both windings of the quad, eight indices.
        if (renderType == 1) {
            indices.append(a[0]), indices.append(a[1]), indices.append(a[2]), indices.append(a[3]);
            indices.append(b[0]), indices.append(b[1]), indices.append(b[2]), indices.append(b[3]);
            continue;
        }
        // The faces at w = 0 and w = last take opposite windings; the pair with w = 1 lists its
        // axes in the other cyclic order, which flips it once more, and inverted flips the result
        // again.
        const bool windingA = ((c[w] == 0) != (w == 1)) != inverted;
        const quint16* q = windingA ? a : b;
        indices.append(q[0]), indices.append(q[1]), indices.append(q[2]), indices.append(q[3]);
    }
}

void GamutMeshBuilder::buildCloud(const QList<LabColor>& cloud, float scale, QVector<VertexData>& vertices,
                                  QVector<quint16>& indices) const
{
    vertices.clear();
    indices.clear();
    if (!m_xyzProfile || !m_displayProfile || cloud.isEmpty())
        return;

    // A larger cloud is thinned out evenly rather than cut off, so the whole image stays in view
    // and no index wraps around onto another point.
    const int count = std::min(cloud.size(), maxCloudPoints);
    auto pointAt = [&](int i) -> const LabColor& {
        // Above the limit, point i is taken from i·size/count; with 100000 points, i = 65535 picks
        // point 99998. The product is formed in 64 bits because it can exceed the int range.
        return cloud.size() <= maxCloudPoints ? cloud[i] : cloud[int(qint64(i) * cloud.size() / count)];
    };

    // Points are coloured through a relative colorimetric match from XYZ to the display.
    Match toDisplay = makeMatch(*m_xyzProfile, *m_displayProfile, Qv_ColorWorldIF::relativeColorimetric);
    Image xyz = makeWordImage(count, Qv_ColorProfileIF::csXYZ, 3);
    Image rgb = makeWordImage(count, Qv_ColorProfileIF::csRGB, 3);
    if (!toDisplay || !xyz || !rgb)
        return;
    QVector<QVector3D> positions(count);
    for (int i = 0; i < count; ++i) {
        const LabColor& lab = pointAt(i);
        // Each Lab point goes to XYZ under D50 and into column i as 16-bit words.
        writeXYZ(*xyz, i, lab.toxyz(whiteD50()));
        positions[i] = scenePosition(lab, scale);
    }
    // matchImage converts all columns at once; on failure the arrays stay empty because nothing
    // has been appended yet.
    if (!toDisplay->matchImage(*xyz, *rgb, nullptr))
        return;
    vertices.reserve(count);
    indices.reserve(count);
    for (int i = 0; i < count; ++i) {
        vertices.append(VertexData{positions[i], QVector3D(), readColor(*rgb, i, 1.0f)});
        // One index per point: the cloud is drawn as points, not quads.
        indices.append(quint16(i));
    }
}

void GamutMeshBuilder::buildLabBox(int renderType, float scale, QVector<VertexData>& vertices,
                                   QVector<quint16>& indices) const
{
    vertices.clear();
    indices.clear();
    if (!m_xyzProfile || !m_displayProfile)
        return;
    Match toDisplay = makeMatch(*m_xyzProfile, *m_displayProfile, Qv_ColorWorldIF::relativeColorimetric);
    Image xyz = makeWordImage(gridSamples, Qv_ColorProfileIF::csXYZ, 3);
    Image rgb = makeWordImage(gridSamples, Qv_ColorProfileIF::csRGB, 3);
    if (!toDisplay || !xyz || !rgb)
        return;
    const int last = gridSteps - 1;
    QVector<QVector3D> positions(gridSamples);
    int k = 0;
    for (int c2 = 0; c2 <= last; ++c2)
        for (int c1 = 0; c1 <= last; ++c1)
            for (int c0 = 0; c0 <= last; ++c0, ++k) {
                // c0 runs L* from 0 to 100, c1 and c2 run a* and b* from -128 to 128; counter 7 of
                // 14 on each axis gives L* 50, a* 0, b* 0.
                const LabColor lab{c0 * 100.0 / last, c1 * 256.0 / last - 128.0, c2 * 256.0 / last - 128.0};
                writeXYZ(*xyz, k, lab.toxyz(whiteD50()));
                positions[k] = scenePosition(lab, scale);
            }
    if (!toDisplay->matchImage(*xyz, *rgb, nullptr))
        return;
    emitGrid(positions, *rgb, renderType, false, vertices, indices);
}

void GamutMeshBuilder::buildProfileHull(const Qv_ColorProfileIF* profile, int intent, int renderType, float scale,
                                        QVector<VertexData>& vertices, QVector<quint16>& indices) const
{
    vertices.clear();
    indices.clear();
    if (!profile)
        return;
    const Space space = profile->dataColorSpace();
    // Multi-channel spaces are handed off before the XYZ and display profiles are checked;
    // buildMultiChannelHull checks them itself.
    if (Qv_ColorProfileIF::isMultiChannelSpace(space)) {
        buildMultiChannelHull(profile, intent, renderType, scale, vertices, indices);
        return;
    }
    if (!m_xyzProfile || !m_displayProfile)
        return;
    // At most four channels are driven; a space with fewer than three channels gives no hull.
    const int channels = std::min(Qv_ColorProfileIF::colorChannelsFromSpace(space), 4);
    if (channels < 3)
        return;

    Match toXYZ = makeMatch(*profile, *m_xyzProfile, intent);
    Match toDisplay = makeMatch(*m_xyzProfile, *m_displayProfile, Qv_ColorWorldIF::relativeColorimetric);
    Image device = makeWordImage(gridSamples, space, channels);
    Image xyz = makeWordImage(gridSamples, Qv_ColorProfileIF::csXYZ, 3);
    Image rgb = makeWordImage(gridSamples, Qv_ColorProfileIF::csRGB, 3);
    if (!toXYZ || !toDisplay || !device || !xyz || !rgb)
        return;

    const int last = gridSteps - 1;
    int k = 0;
    for (int c2 = 0; c2 <= last; ++c2)
        for (int c1 = 0; c1 <= last; ++c1)
            for (int c0 = 0; c0 <= last; ++c0, ++k) {
                const quint16 level[3] = {gridLevel(c0), gridLevel(c1), gridLevel(c2)};
                for (int j = 0; j < 3; ++j)
                    writeWord(*device, k, j, level[j]);
                if (channels == 4)
                    writeWord(*device, k, 3, std::min({level[0], level[1], level[2]}));
            }

    // Except at absolute colorimetric, the hull is shown relative to a D50 media white.
    if (intent != kAbsoluteColorimetric)
        toXYZ->setInputXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, whiteD50());
    // Device grid to XYZ, then XYZ to display RGB; either failing returns with empty arrays.
    if (!toXYZ->matchImage(*device, *xyz, nullptr) || !toDisplay->matchImage(*xyz, *rgb, nullptr))
        return;

    QVector<QVector3D> positions(gridSamples);
    for (int i = 0; i < gridSamples; ++i)
        positions[i] = scenePosition(readLab(*xyz, i), scale);
    // Grids with four channels are emitted with the other winding.
    emitGrid(positions, *rgb, renderType, channels > 3, vertices, indices);
}

void GamutMeshBuilder::buildMultiChannelHull(const Qv_ColorProfileIF* profile, int intent, int renderType,
                                             float scale, QVector<VertexData>& vertices,
                                             QVector<quint16>& indices) const
{
    vertices.clear();
    indices.clear();
    if (!profile || !m_xyzProfile || !m_displayProfile)
        return;
    const Space space = profile->dataColorSpace();
    const int channels = Qv_ColorProfileIF::colorChannelsFromSpace(space);
    if (channels < 3)
        return;

    Match toDevice = makeMatch(*m_xyzProfile, *profile, intent);
    Match toXYZ = makeMatch(*profile, *m_xyzProfile, intent);
    Match toDisplay = makeMatch(*m_xyzProfile, *m_displayProfile, Qv_ColorWorldIF::relativeColorimetric);
    Image grid = makeWordImage(gridSamples, Qv_ColorProfileIF::csXYZ, 3);
    // The device image is 8-bit, unlike the 16-bit images around it.
    Image device = makeImage(gridSamples, space, 8, channels);
    Image xyz = makeWordImage(gridSamples, Qv_ColorProfileIF::csXYZ, 3);
    Image rgb = makeWordImage(gridSamples, Qv_ColorProfileIF::csRGB, 3);
    if (!toDevice || !toXYZ || !toDisplay || !grid || !device || !xyz || !rgb)
        return;

    const int last = gridSteps - 1;
    int k = 0;
    for (int c2 = 0; c2 <= last; ++c2)
        for (int c1 = 0; c1 <= last; ++c1)
            for (int c0 = 0; c0 <= last; ++c0, ++k) {
                // The XYZ grid spans words 0..65535, which the encodeXYZ scale reads as 0 to just
                // under 2.0.
                writeWord(*grid, k, 0, gridLevel(c0));
                writeWord(*grid, k, 1, gridLevel(c1));
                writeWord(*grid, k, 2, gridLevel(c2));
            }

    const bool relative = intent != kAbsoluteColorimetric;
    // For relative intents the D50 media white is set on the output side going into the device and
    // on the input side coming back.
    if (relative)
        toDevice->setOutputXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, whiteD50());
    // Each grid sample's position comes from the round trip XYZ to device to XYZ; the grid's own
    // XYZ is never used for placement.
    if (!toDevice->matchImage(*grid, *device, nullptr))
        return;
    if (relative)
        toXYZ->setInputXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, whiteD50());
    if (!toXYZ->matchImage(*device, *xyz, nullptr) || !toDisplay->matchImage(*xyz, *rgb, nullptr))
        return;

    QVector<QVector3D> positions(gridSamples);
    for (int i = 0; i < gridSamples; ++i)
        positions[i] = scenePosition(readLab(*xyz, i), scale);
    // inverted stays false here whatever the channel count.
    emitGrid(positions, *rgb, renderType, false, vertices, indices);
}
