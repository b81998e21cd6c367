/*
 * Tests the grid smoothing functions on CMYK sets laid out as one C x M x Y cube per K level. Lab,
 * and optionally the spectra, are linear in the device values, so smoothing must return linear
 * data unchanged and a single bump can be traced exactly. Smooth3DGrids writes a smoothed copy
 * into an output set and leaves the source as it was. SmoothDim_Grid smooths the source in place
 * along one axis, and Blend3DGrids pulls one set's Lab toward another's under a weight and a
 * threshold. The checks also confirm that XYZ follows the new Lab, or that XYZ and Lab follow the
 * new spectrum.
 */
#include "ProfilingFixtures.h"

#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/maths/toolkit/GridSmoothing.h"

#include <QtTest>

#include <cmath>

// Lets LABCol serve as a QTest data column in blend_data.
Q_DECLARE_METATYPE(LABCol)

namespace {

// Affine in all four device values, so any smoothing that reproduces linear data returns it
// exactly. For example, (10, 10, 10, 0) gives L 94, a 13, b -13.
LABCol linearLab(float c, float m, float y, float k)
{
    return {100.0f - 0.3f * c - 0.2f * m - 0.1f * y - 0.5f * k, 0.5f * c - 0.2f * m + 10.0f, 0.1f * m - 0.4f * y - 10.0f};
}

// One full C x M x Y cube per K value (C slowest), Lab (and with spectra, 400..700 nm at 10 nm)
// linear in the device values.
std::unique_ptr<CollectData> cubes(const std::vector<float>& levels, const std::vector<float>& ks, bool spectra = false)
{
    // The lambda fills each patch from its device values: linear Lab, the XYZ converted from it
    // and, when asked, a spectrum.
    auto set = cmykCubes(levels, ks, "CMYK", [spectra](G_COLOR& p) {
        const float c = p.channels[0], m = p.channels[1], y = p.channels[2], k = p.channels[3];
        p.lab = linearLab(c, m, y, k);
        Lab2XYZ(&p.lab, &p.xyz);
        if (spectra) {
            p.spectrum.start = 400;
            p.spectrum.end = 700;
            p.spectrum.step = 10;
            // Thirty-one samples cover 400..700 nm, each linear in the device values, with the M
            // and Y slopes varying with the sample index.
            for (int s = 0; s < 31; ++s)
                p.spectrum.values[s] = 90.0 - 0.3 * c - 0.1 * m * (s % 3) - 0.05 * y * (s % 5) - 0.4 * k;
        }
    });
    set->hasSpectra = spectra;
    return set;
}

// Grid index with C slowest and Y fastest within one K level; with n 4, node (1, 1, 1) is 21 and
// node (2, 1, 1) is 37.
int node(int n, int i, int j, int l, int level = 0)
{
    return level * n * n * n + (i * n + j) * n + l;
}

bool sameLab(const LABCol& a, const LABCol& b, float tolerance = 1e-3f)
{
    return std::fabs(a.L - b.L) <= tolerance && std::fabs(a.a - b.a) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

// A zeroed SPECTRUM, passed wherever the functions take a light argument.
SPECTRUM noLight()
{
    SPECTRUM s;
    std::memset(&s, 0, sizeof s);
    return s;
}

} // namespace

class TestProfilingSmoothing : public QObject
{
    Q_OBJECT

private slots:
    // The levels are unevenly spaced and there are two K levels. The whole-grid pass and each
    // single-axis pass must both keep the linear Lab.
    void linearDataStays()
    {
        const std::vector<float> levels = {0, 10, 40, 100};
        auto src = cubes(levels, {0, 50});
        auto out = emptySet();
        CollectData* o = out.get();
        SPECTRUM light = noLight();
        QCOMPARE(Smooth3DGrids(src.get(), &o, &light), short(0));
        QCOMPARE(out->count, src->count);
        for (int i = 0; i < out->count; ++i)
            QVERIFY2(sameLab(out->patches[i].lab, src->patches[i].lab), qPrintable(QString::number(i)));
        for (int axis = 0; axis < 3; ++axis) {
            QCOMPARE(SmoothDim_Grid(src.get(), axis, &light), short(0));
            for (int i = 0; i < src->count; ++i) {
                const float* c = src->patches[i].channels;
                QVERIFY(sameLab(src->patches[i].lab, linearLab(c[0], c[1], c[2], c[3])));
            }
        }
    }

    // Bumps are added to an inner node and to the far corner of a 4-level cube, so the spread from
    // each can be checked separately in the copy and then in the in-place single-axis pass.
    void bumpIsSpread()
    {
        const std::vector<float> levels = {0, 10, 40, 100};
        auto src = cubes(levels, {0});
        const int n = 4;
        src->patches[node(n, 1, 1, 1)].lab.L += 8.0f;  // inner node
        src->patches[node(n, 3, 3, 3)].lab.L += 5.0f;  // corner, out of the inner node's reach
        auto out = emptySet();
        CollectData* o = out.get();
        SPECTRUM light = noLight();
        QCOMPARE(Smooth3DGrids(src.get(), &o, &light), short(0));
        const LABCol base = linearLab(10, 10, 10, 0);
        QVERIFY(std::fabs(out->patches[node(n, 1, 1, 1)].lab.L - (base.L + 1.0f)) < 1e-3f); // 8 / 8
        // The inner neighbour along C gets its weight's share of the bump: C 40 between 10 and 100.
        const float wPrev = (100.0f - 40.0f) / (100.0f - 10.0f);
        const LABCol nb = linearLab(40, 10, 10, 0);
        QVERIFY(std::fabs(out->patches[node(n, 2, 1, 1)].lab.L - (nb.L + wPrev * 8.0f / 8.0f)) < 1e-3f);
        // Corners keep their values; XYZ follows Lab.
        QCOMPARE(out->patches[node(n, 3, 3, 3)].lab.L, src->patches[node(n, 3, 3, 3)].lab.L);
        XYZCol xyz{};
        Lab2XYZ(&out->patches[node(n, 2, 1, 1)].lab, &xyz);
        QCOMPARE(out->patches[node(n, 2, 1, 1)].xyz.Y, xyz.Y);
        QCOMPARE(src->patches[node(n, 1, 1, 1)].lab.L, base.L + 8.0f); // the source stays

        // Along one axis: the bump halves, the line ends stay, the next node takes its share
        // of the old value.
        QCOMPARE(SmoothDim_Grid(src.get(), 2, &light), short(0));
        // Base L 94 plus half the bump of 8 gives 98.
        QVERIFY(std::fabs(src->patches[node(n, 1, 1, 1)].lab.L - (base.L + 4.0f)) < 1e-3f);
        const float wPrevY = (100.0f - 40.0f) / (100.0f - 10.0f);
        // Y 40 again lies two thirds of the way from 100 down to 10, so node (1, 1, 2) gains about
        // 2.667 on its linear L.
        QVERIFY(std::fabs(src->patches[node(n, 1, 1, 2)].lab.L - (linearLab(10, 10, 40, 0).L + wPrevY * 4.0f)) < 1e-3f);
        // The corner is an end of its Y line and keeps its +5.
        QCOMPARE(src->patches[node(n, 3, 3, 3)].lab.L, linearLab(100, 100, 100, 0).L + 5.0f);
    }

    // With two levels per axis every node is a corner, so the altered L 17 passes unchanged while
    // the mismatched XYZ (1, 2, 3) is replaced by XYZ recomputed from Lab.
    void twoLevelsAreCorners()
    {
        auto src = cubes({0, 100}, {0});
        src->patches[3].lab.L = 17.0f;
        src->patches[3].xyz = {1, 2, 3};
        auto out = emptySet();
        CollectData* o = out.get();
        SPECTRUM light = noLight();
        QCOMPARE(Smooth3DGrids(src.get(), &o, &light), short(0));
        QCOMPARE(out->patches[3].lab.L, 17.0f);
        XYZCol xyz{};
        Lab2XYZ(&out->patches[3].lab, &xyz);
        QCOMPARE(out->patches[3].xyz.Y, xyz.Y);
    }

    // A repeated level, 10 twice, is refused with -32756 by both functions. Axis 3 is refused as
    // well, and the set is left unchanged. A grid whose lowest level is 10 gives -32758, and a
    // count of 20, below the 27 a three-level cube holds, gives -32756.
    void refusals()
    {
        SPECTRUM light = noLight();
        auto flat = cubes({0, 10, 10, 100}, {0});
        auto out = emptySet();
        CollectData* o = out.get();
        QCOMPARE(Smooth3DGrids(flat.get(), &o, &light), short(-32756));
        QCOMPARE(SmoothDim_Grid(flat.get(), 0, &light), short(-32756));
        auto set = cubes({0, 50, 100}, {0});
        set->patches[13].lab.L += 3.0f;
        const float before = set->patches[13].lab.L;
        QCOMPARE(SmoothDim_Grid(set.get(), 3, &light), short(-32756));
        QCOMPARE(set->patches[13].lab.L, before);
        auto notPaper = cubes({10, 50, 100}, {0});
        QCOMPARE(SmoothDim_Grid(notPaper.get(), 0, &light), short(-32758));
        // A grid that claims more patches than the set holds.
        auto cut = cubes({0, 50, 100}, {0});
        cut->count = 20;
        QCOMPARE(SmoothDim_Grid(cut.get(), 0, &light), short(-32756));
    }

    // A +16 bump on sample 4 of the centre node comes out as +2 while sample 7 is untouched. A set
    // that had Lab measurements and spectra ends up with measSpace XYZ.
    void spectralGrids()
    {
        const std::vector<float> levels = {0, 20, 100};
        auto src = cubes(levels, {0}, true);
        src->measSpace = fourcc("Lab ");
        const int n = 3;
        const double original = src->patches[node(n, 1, 1, 1)].spectrum.values[4];
        src->patches[node(n, 1, 1, 1)].spectrum.values[4] += 16.0;
        auto out = emptySet();
        CollectData* o = out.get();
        SPECTRUM light = noLight();
        QCOMPARE(Smooth3DGrids(src.get(), &o, &light), short(0));
        QVERIFY(std::fabs(out->patches[node(n, 1, 1, 1)].spectrum.values[4] - (original + 2.0)) < 1e-4);
        QVERIFY(std::fabs(out->patches[node(n, 1, 1, 1)].spectrum.values[7] - src->patches[node(n, 1, 1, 1)].spectrum.values[7]) < 1e-4);
        // XYZ and Lab come from the spectra; the set now carries XYZ.
        XYZCol xyz{};
        LABCol lab{};
        Spectral2XYZLAB(&out->patches[5].spectrum, &xyz, &lab);
        QCOMPARE(out->patches[5].xyz.Y, xyz.Y);
        QCOMPARE(out->patches[5].lab.L, lab.L);
        QCOMPARE(out->measSpace, fourcc("XYZ "));
    }

    // Within the threshold, dst moves halfway: L 50 toward 54 gives 52. A far ref at L 90 still
    // shifts only to 55, the same as one exactly at the threshold. A neutral dst stays put, and a
    // dst with a of 2 moves only 0.5 toward a ref 4 away.
    void blend_data()
    {
        QTest::addColumn<LABCol>("dst");
        QTest::addColumn<LABCol>("ref");
        QTest::addColumn<LABCol>("expected");
        // weight 0.5, threshold 10
        QTest::newRow("near") << LABCol{50, 20, 20} << LABCol{54, 20, 20} << LABCol{52, 20, 20};
        QTest::newRow("at the threshold") << LABCol{50, 20, 20} << LABCol{60, 20, 20} << LABCol{55, 20, 20};
        QTest::newRow("far: shift limited") << LABCol{50, 20, 20} << LABCol{90, 20, 20} << LABCol{55, 20, 20};
        QTest::newRow("neutral stays") << LABCol{50, 0, 0} << LABCol{54, 20, 20} << LABCol{50, 0, 0};
        QTest::newRow("near neutral: faded") << LABCol{50, 2, 0} << LABCol{54, 2, 0} << LABCol{50.5f, 2, 0};
    }
    // Only patch 5 differs between the two grids, so the result and its recomputed XYZ are read
    // there.
    void blend()
    {
        QFETCH(LABCol, dst);
        QFETCH(LABCol, ref);
        QFETCH(LABCol, expected);
        auto d = cubes({0, 100}, {0});
        auto r = cubes({0, 100}, {0});
        d->patches[5].lab = dst;
        r->patches[5].lab = ref;
        SPECTRUM light = noLight();
        QCOMPARE(Blend3DGrids(d.get(), r.get(), 0.5f, 10.0f, &light), short(0));
        QVERIFY2(sameLab(d->patches[5].lab, expected), qPrintable(QString::number(double(d->patches[5].lab.L))));
        XYZCol xyz{};
        Lab2XYZ(&d->patches[5].lab, &xyz);
        QCOMPARE(d->patches[5].xyz.X, xyz.X);
    }

    // A patch marked kPatchWedgeSmoothed is skipped once and loses only that flag, keeping
    // kPatchSelected. The second blend then moves it from 50 to 52.
    void blendPassesMarkedPatchesOnce()
    {
        auto d = cubes({0, 100}, {0});
        auto r = cubes({0, 100}, {0});
        d->patches[2].lab = {50, 20, 20};
        r->patches[2].lab = {54, 20, 20};
        d->patches[2].flags = kPatchWedgeSmoothed | kPatchSelected;
        SPECTRUM light = noLight();
        QCOMPARE(Blend3DGrids(d.get(), r.get(), 0.5f, 10.0f, &light), short(0));
        QCOMPARE(d->patches[2].lab.L, 50.0f);
        QCOMPARE(d->patches[2].flags, kPatchSelected);
        QCOMPARE(Blend3DGrids(d.get(), r.get(), 0.5f, 10.0f, &light), short(0));
        QCOMPARE(d->patches[2].lab.L, 52.0f);
        // A dst shorter than ref's grids is refused before anything changes.
        auto shortDst = cubes({0, 100}, {0});
        shortDst->count = 7;
        shortDst->patches[0].lab.L = 33.0f;
        QCOMPARE(Blend3DGrids(shortDst.get(), r.get(), 0.5f, 10.0f, &light), short(-32756));
        QCOMPARE(shortDst->patches[0].lab.L, 33.0f);
    }
};

QTEST_GUILESS_MAIN(TestProfilingSmoothing)
#include "tst_profiling_smoothing.moc"
