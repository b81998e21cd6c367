#pragma once

#include "app/gamutview/VertexData.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

#include <QList>
#include <QVector>

class Qv_ColorProfileIF;

// Turns Lab clouds and profile gamuts into the vertices and indices of the gamut view, without
// any OpenGL: the geometry engine uploads what this produces. Vertex colours are the colours as
// the display profile shows them; positions follow the Lab scene of the view (see
// scenePosition). A builder always leaves complete geometry or none: any failed conversion
// empties both arrays.
class GamutMeshBuilder
{
public:
    using LabColor = Qv_ColorimetryIF::LabColor;

    // Samples per axis of a hull grid, and samples of the whole grid.
    static constexpr int gridSteps = 15;
    static constexpr int gridSamples = gridSteps * gridSteps * gridSteps;
    // Indices are 16-bit: no cloud can address more points than this.
    static constexpr int maxCloudPoints = 65536;

    // Neither profile is owned; either may be null, which makes every builder produce nothing.
    GamutMeshBuilder(const Qv_ColorProfileIF* xyzProfile, const Qv_ColorProfileIF* displayProfile);

    static Qv_ColorimetryIF::xyzColor whiteD50();
    // x = a*/128 s, y = L*/100 s - s/2, z = -b*/128 s with s = 10 scale.
    static QVector3D scenePosition(const LabColor& lab, float scale);
    // The quads that sample (c0, c1, c2) of the grid starts on the grid's outer faces.
    // Wireframe (render type 1) gets both windings of each quad, the others one winding that
    // faces outwards (inverted flips it).
    static void appendSurfaceQuads(QVector<quint16>& indices, int c0, int c1, int c2, int renderType,
                                   bool inverted);

    void buildCloud(const QList<LabColor>& cloud, float scale, QVector<VertexData>& vertices,
                    QVector<quint16>& indices) const;
    // The box L* 0..100, a* and b* -128..128 of a Lab working space.
    void buildLabBox(int renderType, float scale, QVector<VertexData>& vertices, QVector<quint16>& indices) const;
    // The hull of a device profile: a grid over its first three channels (a fourth channel at
    // the minimum of the three); multi-channel spaces go to buildMultiChannelHull.
    void buildProfileHull(const Qv_ColorProfileIF* profile, int intent, int renderType, float scale,
                          QVector<VertexData>& vertices, QVector<quint16>& indices) const;
    // The hull of a multi-channel profile: a box in XYZ carried into the device and back, whose
    // outer surface lands on the gamut boundary.
    void buildMultiChannelHull(const Qv_ColorProfileIF* profile, int intent, int renderType, float scale,
                               QVector<VertexData>& vertices, QVector<quint16>& indices) const;

private:
    const Qv_ColorProfileIF* m_xyzProfile;
    const Qv_ColorProfileIF* m_displayProfile;
};
