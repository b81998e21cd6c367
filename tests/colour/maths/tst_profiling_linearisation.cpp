/*
 * Tests how the linearisation routines turn chart patches into curve control points, and how those
 * curves are corrected and thinned. Some patches are built through makeSet and others by hand with
 * XYZ that depends on the patch index, so each expected point can be traced to the patch it came
 * from. FourCurves holds one curve per C, M, Y and K channel, all sharing one error field, for the
 * routines that fill or check several curves at once. The single-curve routines reuse one Curves
 * object across calls, and each call replaces the points left by the previous one.
 */
#include "ProfilingFixtures.h"

#include "colour/maths/curves/Curves.h"
#include "colour/maths/toolkit/LinearisationCurves.h"

#include <QtTest>

#include <cmath>

namespace {

QString points(const Curves& c)
{
    QStringList out;
    for (int k = 0; k < c.ctrlCount; ++k)
        out << QString("%1:%2").arg(double(c.ctrlX[k]), 0, 'g', 6).arg(double(c.ctrlY[k]), 0, 'g', 6);
    return out.join(' ');
}

// X and Z are passed as zero because only L* is read, and L* depends on Y alone.
float lOfY(float y)
{
    float l, a, b;
    XYZ2Lab(0.0f, y, 0.0f, &l, &a, &b);
    return l;
}

struct FourCurves
{
    short err = 0;
    Curves c{256, &err}, m{256, &err}, y{256, &err}, k{256, &err};
    // This array is the form CollectLins and CheckLins take, in C, M, Y, K order.
    Curves* all[4] = {&c, &m, &y, &k};
};

} // namespace

class TestProfilingLinearisation : public QObject
{
    Q_OBJECT

private slots:
    void channelRamps_data()
    {
        QTest::addColumn<short>("channels");
        QTest::newRow("CMYK") << short(4);
        QTest::newRow("CMY device with K steps") << short(3);
    }
    void channelRamps()
    {
        QFETCH(short, channels);
        auto set = makeSet("CMYK", {}, "XYZ ");
        std::vector<std::vector<float>> device = {{0, 0, 0, 0}};
        for (int ch = 0; ch < 4; ++ch)
            for (int s = 1; s <= 5; ++s) {
                std::vector<float> v(4, 0.0f);
                // Channel ch steps through 20, 40, … 100 with the others at 0, so step s of
                // channel ch is patch 1 + 5·ch + (s − 1).
                v[size_t(ch)] = 20.0f * s;
                device.push_back(v);
            }
        set->mAllocate(int(device.size()));
        for (std::size_t i = 0; i < device.size(); ++i) {
            G_COLOR& p = set->patches[i];
            std::memset(&p, 0, sizeof p);
            for (int c = 0; c < 4; ++c)
                p.channels[c] = device[i][size_t(c)];
            // XYZ falls by one per patch index, so the y of a control point identifies its patch.
            p.xyz = {90.0f - float(i), 95.0f - float(i), 80.0f - float(i)};
        }
        set->channelCount = channels;
        FourCurves f;
        const short untouched = f.k.ctrlCount;
        QCOMPARE(CollectLins(f.all, set.get()), short(0));
        QCOMPARE(f.c.ctrlCount, short(6));
        // The C curve takes X, M takes Y and Y takes Z. M's step 20 is patch 6, whose Y is 95 − 6
        // = 89; Y's step 20 is patch 11, whose Z is 80 − 11 = 69.
        QCOMPARE(points(f.c).section(' ', 0, 1), QString("0:90 20:89"));
        QCOMPARE(points(f.m).section(' ', 0, 1), QString("0:95 20:89"));
        QCOMPARE(points(f.y).section(' ', 0, 1), QString("0:80 20:69"));
        if (channels == 4) {
            QCOMPARE(f.k.ctrlCount, short(6));
            // K points hold L* of Y instead. K's last step, 100, is patch 20, with Y 95 − 20 = 75.
            QCOMPARE(f.k.ctrlY[0], lOfY(95.0f));
            QCOMPARE(f.k.ctrlX[5], 100.0f);
            QCOMPARE(f.k.ctrlY[5], lOfY(95.0f - 20.0f));
        } else {
            // With three channels the K curve is left unchanged, even though K ramps are present.
            QCOMPARE(f.k.ctrlCount, untouched);
        }
    }

    void withoutRamps()
    {
        auto set = makeSet("CMY ", {{{10, 20, 30}, {50, 0, 0}, ""}, {{40, 50, 60}, {40, 0, 0}, ""}});
        FourCurves f;
        // Neither patch is a single-channel ramp, yet each curve gets one point per patch at that
        // patch's channel value; for example, M of patch 1 is 50.
        QCOMPARE(CollectLins(f.all, set.get()), short(0));
        QCOMPARE(f.c.ctrlCount, short(2));
        QCOMPARE(f.m.ctrlX[1], 50.0f);
        XYZCol xyz{};
        // The Y curve's values are the Z of XYZ computed from the stored Lab.
        Lab2XYZ(&set->patches[1].lab, &xyz);
        QCOMPARE(f.y.ctrlY[1], xyz.Z);
    }

    void greyRamps()
    {
        auto cmy = makeSet("CMY ", {{{0, 0, 0}, {95, 0, 0}, ""}, {{100, 100, 100}, {20, 0, 0}, ""},
                                    {{50, 50, 50}, {50, 0, 0}, ""}, {{50, 40, 50}, {10, 0, 0}, ""}});
        short err = 0;
        Curves curve(256, &err);
        QCOMPARE(CollectCMYLins(&curve, cmy.get()), short(0));
        // The four patches give three points, at ink 0, 50 and 100.
        QCOMPARE(points(curve), QString("0:0 50:37.5 100:93.75"));

        // K alone: two patches of equal K both become points, the later one first.
        auto k = makeSet("CMYK", {{{0, 0, 0, 0}, {95, 0, 0}, ""}, {{0, 0, 0, 50}, {50, 0, 0}, ""},
                                  {{0, 0, 0, 50}, {52, 0, 0}, ""}, {{0, 0, 0, 100}, {15, 0, 0}, ""},
                                  {{10, 0, 0, 50}, {30, 0, 0}, ""}});
        QCOMPARE(CollectKLin(&curve, k.get()), short(0));
        const float s = 100.0f / 85.0f;
        QCOMPARE(curve.ctrlCount, short(4));
        QCOMPARE(curve.ctrlX[1], 50.0f);
        // Each y is the patch's L* minus the 15 of the K 100 patch, times s. The K 50 patch at L*
        // 52 gives (52 − 15) · 100 / 85 ≈ 43.5.
        QCOMPARE(curve.ctrlY[1], (52.0f - 15.0f) * s);
        QCOMPARE(curve.ctrlY[2], (50.0f - 15.0f) * s);
        QCOMPARE(curve.ctrlY[3], (95.0f - 15.0f) * s);

        // Four-colour greys: per K level the C = M = Y patch closest to K.
        auto cmyk = makeSet("CMYK", {{{0, 0, 0, 0}, {95, 0, 0}, ""}, {{0, 0, 0, 60}, {45, 0, 0}, ""},
                                     {{50, 50, 50, 60}, {30, 0, 0}, ""}, {{70, 70, 70, 60}, {25, 0, 0}, ""},
                                     {{0, 0, 0, 100}, {15, 0, 0}, ""}, {{100, 100, 100, 100}, {5, 0, 0}, ""}});
        QCOMPARE(CollectCMYKLins(&curve, cmyk.get()), short(0));
        QCOMPARE(curve.ctrlCount, short(3));
        const float scale = 100.0f / 95.0f;
        // At K 60, C = M = Y values of 50 and 70 are equally far from 60, and the earlier patch at
        // 50 (L* 30) supplies the point. Each y is L* minus the 5 of the darkest patch, times 100
        // / 95.
        QCOMPARE(points(curve), QString("0:0 40:%1 100:%2").arg(double((30.0f - 5.0f) * scale), 0, 'g', 6).arg(double((95.0f - 5.0f) * scale), 0, 'g', 6));
    }

    void checkLins()
    {
        FourCurves f;
        const float y[4] = {10, 80, 60, 70};
        const float x[4] = {0, 30, 60, 100};
        f.c.mControls(x, y, 4);
        const float rising[2] = {10, 20};
        f.m.mControls(x, rising, 2);
        CheckLins(f.all, 2);
        // C's y values 10, 80, 60, 70 come out as 80, 80, 60, 60, and M's rising pair 10, 20 comes
        // out as 10, 10.
        QCOMPARE(points(f.c), QString("0:80 30:80 60:60 100:60"));
        QCOMPARE(points(f.m), QString("0:10 30:10"));
    }

    void reduceLin_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<short>("n");
        QTest::addColumn<QString>("kept");
        // With 21 points and n 5, the kept x values are 0, 4, 8 and 12 and then the last point,
        // 20. With 9 points, or with n 0, no point is removed.
        QTest::newRow("21 to 5") << 21 << short(5) << "0 4 8 12 20";
        QTest::newRow("9 to 5") << 9 << short(5) << "0 1 2 3 4 5 6 7 8";
        QTest::newRow("n 0") << 9 << short(0) << "0 1 2 3 4 5 6 7 8";
    }
    void reduceLin()
    {
        QFETCH(int, count);
        QFETCH(short, n);
        QFETCH(QString, kept);
        short err = 0;
        Curves curve(256, &err);
        std::vector<float> x, y;
        for (int k = 0; k < count; ++k) {
            x.push_back(float(k));
            // Every point lies on y = 100 − x, so each point that is kept must still satisfy that,
            // as checked below.
            y.push_back(float(100 - k));
        }
        curve.mControls(x.data(), y.data(), short(count));
        QCOMPARE(ReduceLin(&curve, n), short(0));
        QStringList got;
        for (int k = 0; k < curve.ctrlCount; ++k) {
            got << QString::number(double(curve.ctrlX[k]));
            QCOMPARE(curve.ctrlY[k], 100.0f - curve.ctrlX[k]);
        }
        QCOMPARE(got.join(' '), kept);
    }
};

QTEST_GUILESS_MAIN(TestProfilingLinearisation)
#include "tst_profiling_linearisation.moc"
