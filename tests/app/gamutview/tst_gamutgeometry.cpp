/*
 * Checks the geometry that GamutMeshBuilder produces for the 3-D gamut view: how Lab maps into the
 * scene, the surface quads of a 15×15×15 sample grid, point clouds, device-profile hulls, the
 * fixed Lab box, and how rendering intent moves the white. Each test gets a builder over an XYZ
 * profile and an sRGB display profile, both held by the test object, and asks it for vertices plus
 * 16-bit indices. The results are checked by count, by position read back to Lab through labOf,
 * and by display colour. The expected counts follow from the grid: 15³ = 3375 samples, and 6 faces
 * × 14² cells = 1176 quads, which is 4704 indices (doubled for wireframe). Several tests fill the
 * output vectors beforehand to show that the builder replaces them rather than appending.
 */
#include "app/gamutview/GamutMeshBuilder.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "tests/app/gamutview/GamutFixtures.h"

#include <QSet>
#include <QtTest>

#include <memory>

using gamutfixtures::labOf;
using gamutfixtures::named;
using gamutfixtures::Profile;
using LabColor = Qv_ColorimetryIF::LabColor;

namespace {

// Uses an absolute tolerance because qFuzzyCompare is relative and fails whenever one side is
// exactly 0, as black channels are.
bool near(float a, float b, float tolerance)
{
    return std::abs(a - b) <= tolerance;
}

// Grid index k = c0 + 15·c1 + 225·c2, the order the loops in surfaceQuads fill positions; e.g. k =
// 14 gives (0, 14, 0) and k = 3374 gives (14, 14, -14).
QVector3D gridPoint(int k)
{
    // The Lab box places c0 along y (L*), c1 along x (a*) and c2 along -z (b*).
    return QVector3D(float(k / 15 % 15), float(k % 15), -float(k / 225));
}

// How many quads face away from the centre of their positions when their corners run
// counter-clockwise (OpenGL's front faces).
int inwardQuads(const QVector<QVector3D>& positions, const QVector<quint16>& indices)
{
    // The centre is the mean of all positions, (7, 7, -7) for the test grid, so "outward" means
    // away from the middle of the cube.
    QVector3D centre;
    for (const QVector3D& p : positions)
        centre += p;
    centre /= float(positions.size());
    int inward = 0;
    // The q + 3 bound skips a trailing group of fewer than four indices instead of reading past
    // the end.
    for (int q = 0; q + 3 < indices.size(); q += 4) {
        const QVector3D a = positions[indices[q]], b = positions[indices[q + 1]], c = positions[indices[q + 2]],
                        d = positions[indices[q + 3]];
        // Sums the normals of triangles abc and acd, so a slightly non-planar quad still gets one
        // direction; by the right-hand rule counter-clockwise corners seen from outside give an
        // outward normal.
        const QVector3D normal = QVector3D::crossProduct(b - a, c - a) + QVector3D::crossProduct(c - a, d - a);
        // A zero normal from a degenerate quad also counts as inward, so collapsed quads cannot
        // pass as correct.
        if (QVector3D::dotProduct(normal, (a + b + c + d) / 4.0f - centre) <= 0.0f)
            ++inward;
    }
    return inward;
}

// Keeps only the positions so that built vertices can go through inwardQuads.
QVector<QVector3D> positionsOf(const QVector<VertexData>& vertices)
{
    QVector<QVector3D> positions;
    for (const VertexData& v : vertices)
        positions.append(v.position);
    return positions;
}

} // namespace

// The profiles are made once per test object; each builder() call makes a new builder that is
// given their raw pointers, so they must outlive every builder.
class TestGamutGeometry : public QObject
{
    Q_OBJECT

private:
    // Used as the builder's first profile; a null here would make every build come out empty.
    Profile m_xyz{Qv_ColorProfileIF::createXYZProfile()};
    Profile m_display = gamutfixtures::sRGB();

    // Returns the builder by value, so each test starts from a fresh one and no state carries over
    // between builds.
    GamutMeshBuilder builder() const { return GamutMeshBuilder(m_xyz.get(), m_display.get()); }

private slots:
    // Every later test relies on both fixture profiles, so a failure to create them stops here.
    void initTestCase()
    {
        QVERIFY(m_xyz);
        QVERIFY(m_display);
    }

    void scenePosition_data()
    {
        QTest::addColumn<double>("L");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<float>("scale");
        QTest::addColumn<QVector3D>("position");
        QTest::newRow("black") << 0.0 << 0.0 << 0.0 << 1.0f << QVector3D(0, -5, 0);
        QTest::newRow("white") << 100.0 << 0.0 << 0.0 << 1.0f << QVector3D(0, 5, 0);
        QTest::newRow("+a along +x, +b along -z") << 50.0 << 128.0 << 128.0 << 1.0f << QVector3D(10, 0, -10);
        QTest::newRow("-a, -b") << 50.0 << -64.0 << -128.0 << 1.0f << QVector3D(-5, 0, 10);
        QTest::newRow("scale 2") << 75.0 << 32.0 << -32.0 << 2.0f << QVector3D(5, 5, 5);
        QTest::newRow("scale 0.5") << 0.0 << -128.0 << 0.0 << 0.5f << QVector3D(-5, -2.5f, 0);
    }

    void scenePosition()
    {
        QFETCH(double, L);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(float, scale);
        QFETCH(QVector3D, position);
        const QVector3D got = GamutMeshBuilder::scenePosition({L, a, b}, scale);
        // Adding 1 to each component moves the zeros away from 0, where qFuzzyCompare always
        // fails; no expected component is −1, so none becomes 0.
        QVERIFY2(qFuzzyCompare(got + QVector3D(1, 1, 1), position + QVector3D(1, 1, 1)),
                 qPrintable(QStringLiteral("(%1, %2, %3)").arg(got.x()).arg(got.y()).arg(got.z())));
    }

    // The inverted flat row flips all 1176 quads inward. The wireframe row emits each quad in both
    // windings, so half of its 2352 quads face inward. Points still use the quad indices.
    void surfaceQuads_data()
    {
        QTest::addColumn<int>("renderType");
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<int>("indexCount");
        QTest::addColumn<int>("inward");
        QTest::newRow("flat") << 0 << false << 4704 << 0;
        QTest::newRow("transparent") << 3 << false << 4704 << 0;
        QTest::newRow("points") << 2 << false << 4704 << 0;
        QTest::newRow("flat, inverted") << 0 << true << 4704 << 1176;
        QTest::newRow("wireframe") << 1 << false << 9408 << 1176;
    }

    // One orientation on all six faces (outwards unless inverted); wireframe gives both.
    void surfaceQuads()
    {
        QFETCH(int, renderType);
        QFETCH(bool, inverted);
        QFETCH(int, indexCount);
        QFETCH(int, inward);
        QVector<quint16> indices;
        QVector<QVector3D> positions;
        // The loop order matches gridPoint, so positions.size() before each append is the index of
        // grid point (c0, c1, c2).
        for (int c2 = 0; c2 < 15; ++c2)
            for (int c1 = 0; c1 < 15; ++c1)
                for (int c0 = 0; c0 < 15; ++c0) {
                    // The builder may name corners that are not appended yet, such as 16 on the
                    // first call; positions are read only after the loops finish.
                    positions.append(gridPoint(positions.size()));
                    GamutMeshBuilder::appendSurfaceQuads(indices, c0, c1, c2, renderType, inverted);
                }
        QCOMPARE(indices.size(), indexCount);
        QCOMPARE(inwardQuads(positions, indices), inward);

        // Every quad spans one grid cell on the surface: four distinct corners, unit edges, all
        // on an outer face.
        for (int q = 0; q < indices.size(); q += 4) {
            QSet<int> corners;
            for (int j = 0; j < 4; ++j) {
                const QVector3D p = positions[indices[q + j]];
                const QVector3D next = positions[indices[q + (j + 1) % 4]];
                // Exact float equality holds because every grid position has integer components.
                QCOMPARE((next - p).length(), 1.0f);
                corners.insert(indices[q + j]);
                // The outer faces sit at 0 and 14 on x and y, and at 0 and −14 on z, because c2
                // runs along −z.
                const bool onFace = p.x() == 0 || p.x() == 14 || p.y() == 0 || p.y() == 14 || p.z() == 0 || p.z() == -14;
                QVERIFY(onFace);
            }
            QCOMPARE(corners.size(), 4);
        }
        // Each group of 8 indices holds one quad in both windings. Read as GL_LINES pairs,
        // {0,15,16,1} and {0,1,16,15} give (0,15), (16,1), (0,1) and (16,15), which are four
        // distinct edges.
        if (renderType == 1) {
            // As line pairs, the two windings give the quad's four edges.
            for (int q = 0; q < indices.size(); q += 8) {
                QSet<QPair<int, int>> edges;
                for (int e = 0; e < 8; e += 2)
                    edges.insert(qMakePair(qMin(indices[q + e], indices[q + e + 1]), qMax(indices[q + e], indices[q + e + 1])));
                QCOMPARE(edges.size(), 4);
                QCOMPARE(QSet<int>({indices[q], indices[q + 1], indices[q + 2], indices[q + 3]}),
                         QSet<int>({indices[q + 4], indices[q + 5], indices[q + 6], indices[q + 7]}));
            }
        }
    }

    void cloud()
    {
        // Sized to 3 beforehand, so the empty input proves both outputs are cleared.
        QVector<VertexData> vertices(3);
        QVector<quint16> indices(3);
        builder().buildCloud({}, 1.0f, vertices, indices);
        QVERIFY(vertices.isEmpty());
        QVERIFY(indices.isEmpty());

        const QList<LabColor> points{{100, 0, 0}, {50, 0, 0}, {0, 0, 0}, {54.29, 80.81, 69.89}};
        builder().buildCloud(points, 2.0f, vertices, indices);
        QCOMPARE(vertices.size(), 4);
        // Cloud indices are just 0 … n−1 in input order.
        QCOMPARE(indices, QVector<quint16>({0, 1, 2, 3}));
        for (int i = 0; i < points.size(); ++i) {
            QCOMPARE(vertices[i].position, GamutMeshBuilder::scenePosition(points[i], 2.0f));
            // Points carry no normal.
            QCOMPARE(vertices[i].normal, QVector3D());
            QCOMPARE(vertices[i].color.w(), 1.0f);
        }
        // Seen through sRGB: white, mid grey (L* 50 is 119/255), black and sRGB red.
        const QVector4D expected[4] = {{1, 1, 1, 1}, {0.466f, 0.466f, 0.466f, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}};
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 3; ++c)
                QVERIFY2(near(vertices[i].color[c], expected[i][c], 0.01f),
                         qPrintable(QStringLiteral("point %1 channel %2: %3").arg(i).arg(c).arg(vertices[i].color[c])));

        // Without either profile nothing is built.
        GamutMeshBuilder(m_xyz.get(), nullptr).buildCloud(points, 1.0f, vertices, indices);
        // These outputs still hold the previous 4-point cloud, so emptiness shows a missing
        // profile clears them.
        QVERIFY(vertices.isEmpty() && indices.isEmpty());
        GamutMeshBuilder(nullptr, m_display.get()).buildCloud(points, 1.0f, vertices, indices);
        QVERIFY(vertices.isEmpty() && indices.isEmpty());
    }

    // 16-bit indices address 65536 points: a larger cloud is thinned out evenly instead of
    // wrapping its later points onto earlier ones.
    void largeCloud()
    {
        // 70000 exceeds the 65536 points that 16-bit indices can address. L* rises with i, so
        // order and coverage stay visible after thinning.
        const int count = 70000;
        QList<LabColor> points;
        points.reserve(count);
        for (int i = 0; i < count; ++i)
            points.append({100.0 * i / (count - 1), 0.0, 0.0});
        QVector<VertexData> vertices;
        QVector<quint16> indices;
        builder().buildCloud(points, 1.0f, vertices, indices);
        QCOMPARE(vertices.size(), GamutMeshBuilder::maxCloudPoints);
        QCOMPARE(indices.size(), GamutMeshBuilder::maxCloudPoints);
        // The last index equals the count minus 1, so the indices stay contiguous after thinning.
        QCOMPARE(int(indices.last()), GamutMeshBuilder::maxCloudPoints - 1);
        QCOMPARE(vertices.first().position, GamutMeshBuilder::scenePosition(points.first(), 1.0f));
        // y > 4.99 at scale 1 means L* > 99.9, so the top of the range survives thinning.
        QVERIFY(vertices.last().position.y() > 4.99f); // the brightest end is still shown
        // Strictly rising y shows that no later point wrapped back onto an earlier, darker one.
        for (int i = 1; i < vertices.size(); ++i)
            QVERIFY(vertices[i].position.y() > vertices[i - 1].position.y());
    }

    // GRAY and a missing profile give an empty hull. The other profiles, Lab included, are sampled
    // on the full device grid. Transparent rows expect alpha 0.4.
    void hull_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<int>("renderType");
        QTest::addColumn<int>("vertexCount");
        QTest::addColumn<int>("indexCount");
        QTest::addColumn<float>("alpha");
        QTest::newRow("sRGB flat") << "sRGB" << 0 << 3375 << 4704 << 1.0f;
        QTest::newRow("sRGB transparent") << "sRGB" << 3 << 3375 << 4704 << 0.4f;
        QTest::newRow("sRGB wireframe") << "sRGB" << 1 << 3375 << 9408 << 1.0f;
        QTest::newRow("sRGB points") << "sRGB" << 2 << 3375 << 4704 << 1.0f;
        QTest::newRow("Lab sampled as device") << "Lab" << 0 << 3375 << 4704 << 1.0f;
        QTest::newRow("CMYK LUT") << "CMYK" << 3 << 3375 << 4704 << 0.4f;
        QTest::newRow("six colorants") << "6CLR" << 1 << 3375 << 9408 << 1.0f;
        QTest::newRow("GRAY: no hull") << "GRAY" << 0 << 0 << 0 << 1.0f;
        QTest::newRow("no profile") << "none" << 0 << 0 << 0 << 1.0f;
    }

    void hull()
    {
        QFETCH(QString, profile);
        QFETCH(int, renderType);
        QFETCH(int, vertexCount);
        QFETCH(int, indexCount);
        QFETCH(float, alpha);
        const Profile prof = named(profile);
        QVERIFY(prof || profile == QLatin1String("none"));
        // Filled beforehand, so the empty rows prove the outputs are replaced.
        QVector<VertexData> vertices(5);
        QVector<quint16> indices(5);
        builder().buildProfileHull(prof.get(), 1, renderType, 1.0f, vertices, indices);
        QCOMPARE(vertices.size(), vertexCount);
        QCOMPARE(indices.size(), indexCount);
        for (const VertexData& v : vertices) {
            QCOMPARE(v.color.w(), alpha);
            QCOMPARE(v.normal, QVector3D());
            const QVector3D lab = labOf(v);
            // The half-unit slack allows for rounding in labOf's inverse of the scene mapping.
            QVERIFY2(lab.x() > -0.5f && lab.x() < 100.5f, qPrintable(QString::number(lab.x())));
        }
        // Every index must name an existing vertex; for the empty rows this loop has nothing to
        // check.
        for (quint16 i : indices)
            QVERIFY(i < vertexCount);
    }

    // Sample k has channel indices c0 = k % 15, c1 = k / 15 % 15 and c2 = k / 225. So 14 sets only
    // the first channel to its top index, 3150 (225·14) only the third, and 3374 all three.
    void hullCorners_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<int>("sample");
        QTest::addColumn<QVector3D>("minLab");
        QTest::addColumn<QVector3D>("maxLab");
        QTest::newRow("sRGB black") << "sRGB" << 0 << QVector3D(-0.5f, -1, -1) << QVector3D(0.5f, 1, 1);
        QTest::newRow("sRGB white") << "sRGB" << 3374 << QVector3D(99.5f, -1, -1) << QVector3D(100.5f, 1, 1);
        QTest::newRow("sRGB red") << "sRGB" << 14 << QVector3D(50, 70, 50) << QVector3D(57, 90, 80);
        QTest::newRow("sRGB blue") << "sRGB" << 3150 << QVector3D(25, 60, -115) << QVector3D(35, 85, -95);
        // CMYK sampled over C, M, Y with K at the smallest of the three.
        QTest::newRow("CMYK paper") << "CMYK" << 0 << QVector3D(85, -10, -15) << QVector3D(101, 10, 15);
        QTest::newRow("CMYK cyan") << "CMYK" << 14 << QVector3D(40, -60, -70) << QVector3D(75, -10, -10);
        QTest::newRow("CMYK all inks") << "CMYK" << 3374 << QVector3D(-1, -20, -20) << QVector3D(30, 20, 20);
        QTest::newRow("Lab device white") << "Lab" << 14 + 15 * 7 + 225 * 7 << QVector3D(99, -2, -2) << QVector3D(101, 2, 2);
    }

    void hullCorners()
    {
        QFETCH(QString, profile);
        QFETCH(int, sample);
        QFETCH(QVector3D, minLab);
        QFETCH(QVector3D, maxLab);
        const Profile prof = named(profile);
        QVERIFY(prof);
        QVector<VertexData> vertices;
        QVector<quint16> indices;
        builder().buildProfileHull(prof.get(), 1, 0, 1.0f, vertices, indices);
        // The full grid must be present before vertices[sample] is read.
        QCOMPARE(vertices.size(), 3375);
        const QVector3D lab = labOf(vertices[sample]);
        for (int c = 0; c < 3; ++c)
            QVERIFY2(lab[c] >= minLab[c] && lab[c] <= maxLab[c],
                     qPrintable(QStringLiteral("Lab (%1, %2, %3)").arg(lab.x()).arg(lab.y()).arg(lab.z())));
    }

    // Three-channel hulls keep the grid's winding; a four-channel space flips it; the display
    // colours follow the samples.
    void hullWindingAndColours()
    {
        QVector<VertexData> rgbVertices, cmykVertices;
        QVector<quint16> rgbIndices, cmykIndices;
        const Profile rgb = named(QStringLiteral("sRGB"));
        const Profile cmyk = named(QStringLiteral("CMYK"));
        QVERIFY(rgb && cmyk);
        builder().buildProfileHull(rgb.get(), 1, 0, 1.0f, rgbVertices, rgbIndices);
        builder().buildProfileHull(cmyk.get(), 1, 0, 1.0f, cmykVertices, cmykIndices);
        // Both quads cover the same corners in opposite order, so the three-channel hull and the
        // CMYK hull wind in opposite directions.
        QCOMPARE(rgbIndices.mid(0, 4), QVector<quint16>({0, 15, 16, 1}));
        QCOMPARE(cmykIndices.mid(0, 4), QVector<quint16>({0, 1, 16, 15}));
        // Device sRGB through an sRGB display is itself: red, green, blue and white corners.
        const QPair<int, QVector3D> corners[] = {
            {14, {1, 0, 0}}, {210, {0, 1, 0}}, {3150, {0, 0, 1}}, {3374, {1, 1, 1}}, {0, {0, 0, 0}}};
        // Sample 0, with every channel at its lowest index, must come out black.
        for (const auto& corner : corners)
            for (int c = 0; c < 3; ++c)
                QVERIFY2(near(rgbVertices[corner.first].color[c], corner.second[c], 0.01f),
                         qPrintable(QStringLiteral("sample %1").arg(corner.first)));
    }

    void multiChannelHull()
    {
        const Profile six = named(QStringLiteral("6CLR"));
        QVERIFY(six);
        QVERIFY(Qv_ColorProfileIF::isMultiChannelSpace(six->dataColorSpace()));
        QVector<VertexData> direct, dispatched;
        QVector<quint16> directIndices, dispatchedIndices;
        builder().buildMultiChannelHull(six.get(), 1, 0, 1.0f, direct, directIndices);
        builder().buildProfileHull(six.get(), 1, 0, 1.0f, dispatched, dispatchedIndices);
        // The six-channel profile is still sampled on the same 15³ grid.
        QCOMPARE(direct.size(), 3375);
        // Passing the profile to buildProfileHull must give the same result as calling
        // buildMultiChannelHull directly.
        QCOMPARE(dispatchedIndices, directIndices);
        // Not inverted: the first quad keeps the three-channel winding.
        QCOMPARE(directIndices.mid(0, 4), QVector<quint16>({0, 15, 16, 1}));
        float darkest = 100, lightest = 0;
        for (int i = 0; i < direct.size(); ++i) {
            QCOMPARE(dispatched[i].position, direct[i].position);
            // The inks are neutral: every colour of the hull lies on the grey axis.
            const QVector3D lab = labOf(direct[i]);
            QVERIFY2(std::abs(lab.y()) < 2.0f && std::abs(lab.z()) < 2.0f, qPrintable(QString::number(i)));
            darkest = std::min(darkest, lab.x());
            lightest = std::max(lightest, lab.x());
        }
        // A lightness spread of over 50 shows the samples really vary and do not all land on one
        // grey.
        QVERIFY(lightest - darkest > 50.0f);
    }

    void labBox()
    {
        QVector<VertexData> vertices;
        QVector<quint16> indices;
        builder().buildLabBox(0, 1.0f, vertices, indices);
        QCOMPARE(vertices.size(), 3375);
        QCOMPARE(indices.size(), 4704);
        // Vertex 0 is L* 0, a* −128, b* −128, so x = −10, y = −5 and z = +10.
        QCOMPARE(vertices[0].position, QVector3D(-10, -5, 10));
        QCOMPARE(vertices[14].position, QVector3D(-10, 5, 10));
        QCOMPARE(vertices[3374].position, QVector3D(10, 5, -10));
        // Every face is seen from outside with counter-clockwise front faces.
        QCOMPARE(inwardQuads(positionsOf(vertices), indices), 0);
        for (const VertexData& v : vertices)
            for (int c = 0; c < 4; ++c)
                QVERIFY(v.color[c] >= 0.0f && v.color[c] <= 1.0f);
        // Index c0 = 14, c1 = 7, c2 = 7 lies at L* 100 with a* = −10 + 7·20/14 = 0 in scene units,
        // and b* 0 likewise.
        const QVector4D white = vertices[14 + 15 * 7 + 225 * 7].color; // L* 100, a* b* 0
        QVERIFY((white - QVector4D(1, 1, 1, 1)).length() < 0.001f);

        // Transparent at scale 2: the far corner doubles to (20, 10, −20) and takes alpha 0.4.
        builder().buildLabBox(3, 2.0f, vertices, indices);
        QCOMPARE(vertices[3374].position, QVector3D(20, 10, -20));
        QCOMPARE(vertices[3374].color.w(), 0.4f);
        builder().buildLabBox(1, 1.0f, vertices, indices);
        QCOMPARE(indices.size(), 9408);

        // Without a display profile even the fixed box is not built.
        GamutMeshBuilder(m_xyz.get(), nullptr).buildLabBox(0, 1.0f, vertices, indices);
        QVERIFY(vertices.isEmpty() && indices.isEmpty());
    }

    // Relative intents show the hull against a D50 media white; absolute colorimetric keeps the
    // profile's media white: D50 for a version 2 display profile whatever it stores, the stored
    // white (here D65, bluish against D50) for a version 4 one.
    void intent_data()
    {
        // Intents are passed as plain integers; the row names give 0 as perceptual, 1 as relative,
        // 3 as absolute and 4 as relative with black point.
        QTest::addColumn<QString>("profile");
        QTest::addColumn<int>("intent");
        QTest::addColumn<bool>("ownWhite");
        for (const QString& profile : {QStringLiteral("D65 display"), QStringLiteral("D65 display v4")}) {
            const QByteArray at = profile.toUtf8() + ", ";
            QTest::newRow((at + "perceptual").constData()) << profile << 0 << false;
            QTest::newRow((at + "relative").constData()) << profile << 1 << false;
            QTest::newRow((at + "relative with black point").constData()) << profile << 4 << false;
        }
        QTest::newRow("D65 display, absolute") << QStringLiteral("D65 display") << 3 << false;
        QTest::newRow("D65 display v4, absolute") << QStringLiteral("D65 display v4") << 3 << true;
    }

    // Sample 3374 has every device channel at its top index, which is the display's white.
    void intent()
    {
        QFETCH(QString, profile);
        QFETCH(int, intent);
        QFETCH(bool, ownWhite);
        const Profile display = named(profile);
        QVERIFY(display);
        QVector<VertexData> vertices;
        QVector<quint16> indices;
        builder().buildProfileHull(display.get(), intent, 0, 1.0f, vertices, indices);
        QCOMPARE(vertices.size(), 3375);
        const QVector3D white = labOf(vertices[3374]);
        // In every intent the white keeps L* within 1 of 100; only its chroma depends on the
        // intent.
        QVERIFY2(std::abs(white.x() - 100.0f) < 1.0f, qPrintable(QString::number(white.x())));
        // The profile's own D65 white seen against D50 has b* below −10; otherwise a* and b* must
        // stay within 1 of 0.
        if (ownWhite)
            QVERIFY2(white.z() < -10.0f, qPrintable(QString::number(white.z())));
        else
            QVERIFY2(std::abs(white.y()) < 1.0f && std::abs(white.z()) < 1.0f,
                     qPrintable(QStringLiteral("%1 %2").arg(white.y()).arg(white.z())));
    }

    // Either missing fixture profile must empty both kinds of hull output.
    void missingProfiles()
    {
        const Profile rgb = named(QStringLiteral("sRGB"));
        const Profile six = named(QStringLiteral("6CLR"));
        for (const GamutMeshBuilder& b : {GamutMeshBuilder(nullptr, m_display.get()), GamutMeshBuilder(m_xyz.get(), nullptr)}) {
            QVector<VertexData> vertices(1);
            QVector<quint16> indices(1);
            b.buildProfileHull(rgb.get(), 1, 0, 1.0f, vertices, indices);
            QVERIFY(vertices.isEmpty() && indices.isEmpty());
            // Refills the vertices that the first call emptied, so the second check is not passed
            // trivially.
            vertices.resize(1);
            b.buildMultiChannelHull(six.get(), 1, 0, 1.0f, vertices, indices);
            QVERIFY(vertices.isEmpty() && indices.isEmpty());
        }
    }
};

// Runs without a GUI application: these tests only compute geometry and open no window or GL
// context.
QTEST_GUILESS_MAIN(TestGamutGeometry)
#include "tst_gamutgeometry.moc"
