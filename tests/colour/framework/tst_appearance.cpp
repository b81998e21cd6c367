#include "colour/framework/appearance/Qv_CIECAM02.h"
#include "colour/framework/appearance/Qv_CIECAM02_alt.h"

#include <QtTest>

#include <cmath>

namespace {

bool near(double a, double b, double tol)
{
    return std::fabs(a - b) <= tol;
}

QByteArray text(double a, double b)
{
    return QByteArray::number(a, 'g', 10) + " / expected " + QByteArray::number(b, 'g', 10);
}

// The CAM02-UCS coordinates of Luo, Cui and Li (2006) from J, C, h of the general model.
void ucsFromJCh(double J, double C, double h, double FL, double* Jab)
{
    const double M = C * std::pow(FL, 0.25);
    const double Mp = std::log(1.0 + 0.0228 * M) / 0.0228;
    Jab[0] = 1.7 * J / (1.0 + 0.007 * J);
    Jab[1] = Mp * std::cos(h * M_PI / 180.0);
    Jab[2] = Mp * std::sin(h * M_PI / 180.0);
}

} // namespace

class TestAppearance : public QObject
{
    Q_OBJECT
private slots:
    void inverseMatrices();
    void publishedExamples_data();
    void publishedExamples();
    void roundTrip_data();
    void roundTrip();
    void whiteAndBlack();
    void hueWrapsAround();
    void surroundInterpolation();
    void discountingIlluminant();

    void ucsAgainstGeneralModel_data();
    void ucsAgainstGeneralModel();
    void ucsWhiteAndNullPointers();
    void matrixHelpers();
};

void TestAppearance::inverseMatrices()
{
    QCOMPARE(Qv_CIECAM02::imxr, 1.096123820835514);
    QCOMPARE(Qv_CIECAM02::imxg, -0.2788690002182872);
    QCOMPARE(Qv_CIECAM02::imxb, 0.18274517938277304);
    QCOMPARE(Qv_CIECAM02::imxl, 1.910196834052035);
    QCOMPARE(Qv_CIECAM02::imxm, -1.112123892787875);
    QCOMPARE(Qv_CIECAM02::imxs, 0.2019079567674994);
    QCOMPARE(Qv_CIECAM02::imzl + 1.0, 1.0);
    QCOMPARE(Qv_CIECAM02::imzm + 1.0, 1.0);
    QCOMPARE(Qv_CIECAM02::imzs, 1.0);

    // The alternative model's inverses agree with them.
    double inv[3][3];
    QVERIFY(Qv_CIECAM02_alt::invert(Qv_CIECAM02_alt::matCAT02, inv));
    QVERIFY(near(inv[0][0], Qv_CIECAM02::imxr, 1e-15));
    QVERIFY(near(inv[2][2], Qv_CIECAM02::imzb, 1e-15));
}

void TestAppearance::publishedExamples_data()
{
    QTest::addColumn<QVector<double>>("xyz");
    QTest::addColumn<QVector<double>>("white");
    QTest::addColumn<double>("LA");
    QTest::addColumn<double>("Yb");
    QTest::addColumn<QVector<double>>("jch");
    QTest::addColumn<double>("hueTolerance");

    // The worked examples of the model's publication (CIE 159:2004), average surround. The
    // first has a white of Y = 90, which only the white's own luminance factor in the
    // adaptation reproduces.
    QTest::newRow("coloured sample, white Y 90")
        << QVector<double>{19.31, 23.93, 10.14} << QVector<double>{98.88, 90.00, 32.03} << 200.0 << 18.0
        << QVector<double>{48.0314, 38.7789, 191.0452} << 0.01;
    QTest::newRow("near-grey sample, D65 white")
        << QVector<double>{19.01, 20.00, 21.78} << QVector<double>{95.05, 100.00, 108.88} << 318.31 << 20.0
        << QVector<double>{41.7312, 0.1047, 219.0484} << 0.05; // hue of a tiny chroma
}

void TestAppearance::publishedExamples()
{
    QFETCH(QVector<double>, xyz);
    QFETCH(QVector<double>, white);
    QFETCH(double, LA);
    QFETCH(double, Yb);
    QFETCH(QVector<double>, jch);
    QFETCH(double, hueTolerance);

    Qv_CIECAM02 cam;
    cam.setWhite(white[0], white[1], white[2]);
    cam.setAdaptingLuminance(LA);
    cam.setRelativeLuminanceBackground(Yb);
    cam.setRelativeLuminanceSurround(Qv_CIECAM02::Average);
    float J, C, h;
    cam.xyz2jch(float(xyz[0]), float(xyz[1]), float(xyz[2]), J, C, h);
    QVERIFY2(near(J, jch[0], 2e-3), text(J, jch[0]).constData());
    QVERIFY2(near(C, jch[1], 2e-3), text(C, jch[1]).constData());
    QVERIFY2(near(h, jch[2], hueTolerance), text(h, jch[2]).constData());

    float X, Y, Z;
    cam.jch2xyz(J, C, h, X, Y, Z);
    QVERIFY2(near(X, xyz[0], 1e-3) && near(Y, xyz[1], 1e-3) && near(Z, xyz[2], 1e-3), text(X, xyz[0]).constData());
}

void TestAppearance::roundTrip_data()
{
    QTest::addColumn<int>("surround");
    QTest::addColumn<double>("LA");
    QTest::addColumn<QVector<double>>("xyz");

    const QVector<QVector<double>> colours = {
        {41.24, 21.26, 1.93},   // sRGB red
        {35.76, 71.52, 11.92},  // sRGB green
        {18.05, 7.22, 95.05},   // sRGB blue
        {3.0, 3.2, 3.5},        // dark grey
        {60.0, 40.0, 80.0},     // light purple
        {150.0, 160.0, 150.0},  // above the white
    };
    const char* names[] = {"red", "green", "blue", "dark grey", "purple", "bright"};
    for (int s = Qv_CIECAM02::Dark; s <= Qv_CIECAM02::Average; ++s)
        for (int i = 0; i < colours.size(); ++i)
            QTest::addRow("surround %d, %s", s, names[i]) << s << (s == 1 ? 16.0 : 64.0) << colours[i];
}

void TestAppearance::roundTrip()
{
    QFETCH(int, surround);
    QFETCH(double, LA);
    QFETCH(QVector<double>, xyz);

    Qv_CIECAM02 cam;
    cam.setWhite(96.422, 100.0, 82.521);
    cam.setAdaptingLuminance(LA);
    cam.setRelativeLuminanceSurround(Qv_CIECAM02::LuminanceSurround(surround));

    float J, C, h;
    cam.xyz2jch(float(xyz[0]), float(xyz[1]), float(xyz[2]), J, C, h);
    QVERIFY(J > 0.0f && C > 0.0f && h >= 0.0f && h < 360.0f);
    float X, Y, Z;
    cam.jch2xyz(J, C, h, X, Y, Z);
    const double tol = 2e-4 * (1.0 + xyz[1]);
    QVERIFY2(near(X, xyz[0], tol), text(X, xyz[0]).constData());
    QVERIFY2(near(Y, xyz[1], tol), text(Y, xyz[1]).constData());
    QVERIFY2(near(Z, xyz[2], tol), text(Z, xyz[2]).constData());
}

void TestAppearance::whiteAndBlack()
{
    Qv_CIECAM02 cam;
    cam.setWhite(95.047, 100.0, 108.883);
    float J, C, h;
    cam.xyz2jch(95.047f, 100.0f, 108.883f, J, C, h);
    QCOMPARE(J, 100.0f);
    // D is below 1 at 100 cd/m², so the white keeps a little chroma.
    QVERIFY2(near(C, 1.228, 2e-3), text(C, 1.228).constData());

    cam.xyz2jch(0.0f, 0.0f, 0.0f, J, C, h);
    QVERIFY(J >= 0.0f && J < 1e-6f);
    QVERIFY(C >= 0.0f && C < 1e-6f);
    QCOMPARE(h, 0.0f);

    float X, Y, Z;
    for (float hue : {0.0f, 123.0f, 300.0f}) {
        cam.jch2xyz(0.0f, 50.0f, hue, X, Y, Z);
        QVERIFY(std::fabs(X) < 1e-4f && std::fabs(Y) < 1e-4f && std::fabs(Z) < 1e-4f);
        cam.jch2xyz(-5.0f, 20.0f, hue, X, Y, Z);
        QVERIFY(std::fabs(X) < 1e-4f && std::fabs(Y) < 1e-4f && std::fabs(Z) < 1e-4f);
    }
}

void TestAppearance::hueWrapsAround()
{
    Qv_CIECAM02 cam;
    cam.setWhite(95.047, 100.0, 108.883);
    float X1, Y1, Z1, X2, Y2, Z2;
    cam.jch2xyz(50.0f, 40.0f, 350.0f, X1, Y1, Z1);
    cam.jch2xyz(50.0f, 40.0f, -10.0f, X2, Y2, Z2);
    QVERIFY(near(X1, X2, 1e-3) && near(Y1, Y2, 1e-3) && near(Z1, Z2, 1e-3));

    // Hues all round the circle come back in [0, 360).
    for (int deg = 0; deg < 360; deg += 15) {
        cam.jch2xyz(60.0f, 30.0f, float(deg), X1, Y1, Z1);
        float J, C, h;
        cam.xyz2jch(X1, Y1, Z1, J, C, h);
        QVERIFY(h >= 0.0f && h < 360.0f);
        const double d = std::fmod(std::fabs(h - deg) + 180.0, 360.0) - 180.0;
        QVERIFY2(std::fabs(d) < 0.01, text(h, deg).constData());
    }
}

void TestAppearance::surroundInterpolation()
{
    // With D fixed, A/Aw does not depend on the surround: ln J scales with c, and C with
    // Nc^0.9 and √J.
    auto jc = [](double surround, float* J, float* C) {
        Qv_CIECAM02 cam;
        cam.setWhite(95.047, 100.0, 108.883);
        cam.setRelativeLuminanceSurround(surround);
        cam.setDiscountingIlluminant(1.0);
        float h;
        cam.xyz2jch(30.0f, 25.0f, 10.0f, *J, *C, h);
    };
    float J2, C2, J15, C15;
    jc(2.0, &J2, &C2);
    jc(1.5, &J15, &C15);
    QVERIFY(near(std::log(J15 / 100.0) / std::log(J2 / 100.0), 0.64 / 0.69, 1e-5));
    QVERIFY(near(C15 / C2, std::pow(0.95, 0.9) * std::sqrt(double(J15) / J2), 1e-5));

    // Out of range values are clamped; whole values agree with the named conditions.
    const struct {
        double value;
        Qv_CIECAM02::LuminanceSurround named;
    } cases[] = {{3.0, Qv_CIECAM02::Average}, {2.0, Qv_CIECAM02::Average}, {1.0, Qv_CIECAM02::Dim},
                 {-1.0, Qv_CIECAM02::Dark}, {0.0, Qv_CIECAM02::Dark}};
    for (const auto& c : cases) {
        Qv_CIECAM02 a, b;
        a.setRelativeLuminanceSurround(c.value);
        b.setRelativeLuminanceSurround(c.named);
        float Ja, Ca, ha, Jb, Cb, hb;
        a.xyz2jch(30.0f, 25.0f, 10.0f, Ja, Ca, ha);
        b.xyz2jch(30.0f, 25.0f, 10.0f, Jb, Cb, hb);
        QVERIFY2(near(Ja, Jb, 1e-4) && near(Ca, Cb, 1e-4) && near(ha, hb, 1e-3), QByteArray::number(c.value).constData());
    }
}

void TestAppearance::discountingIlluminant()
{
    Qv_CIECAM02 cam;
    cam.setWhite(95.047, 100.0, 108.883);
    cam.setDiscountingIlluminant(1.0);
    float J, C, h;
    // Fully adapted: the white is achromatic and still has J = 100.
    cam.xyz2jch(95.047f, 100.0f, 108.883f, J, C, h);
    QVERIFY2(near(J, 100.0, 1e-4), text(J, 100.0).constData());
    QVERIFY2(C < 0.01f, text(C, 0.0).constData());
    // The next setter computes D again.
    cam.setAdaptingLuminance(100.0);
    cam.xyz2jch(95.047f, 100.0f, 108.883f, J, C, h);
    QVERIFY(near(C, 1.228, 2e-3));
}

void TestAppearance::ucsAgainstGeneralModel_data()
{
    QTest::addColumn<QVector<double>>("xyz");
    QTest::addColumn<QVector<double>>("white");

    const QVector<double> d65 = {95.047, 100.0, 108.883};
    const QVector<double> a = {109.85, 100.0, 35.585};
    QTest::newRow("red, D65") << QVector<double>{41.24, 21.26, 1.93} << d65;
    QTest::newRow("blue, D65") << QVector<double>{18.05, 7.22, 95.05} << d65;
    QTest::newRow("mid grey, D65") << QVector<double>{19.0, 20.0, 21.8} << d65;
    QTest::newRow("skin, A") << QVector<double>{45.0, 38.0, 14.0} << a;
    QTest::newRow("cyan, A") << QVector<double>{20.0, 30.0, 25.0} << a;
}

void TestAppearance::ucsAgainstGeneralModel()
{
    QFETCH(QVector<double>, xyz);
    QFETCH(QVector<double>, white);

    // The general model under the same fixed conditions, in single precision.
    Qv_CIECAM02 cam;
    cam.setWhite(white[0], white[1], white[2]);
    cam.setAdaptingLuminance(100.0);
    cam.setRelativeLuminanceBackground(20.0);
    cam.setDiscountingIlluminant(1.0);
    float J, C, h;
    cam.xyz2jch(float(xyz[0]), float(xyz[1]), float(xyz[2]), J, C, h);
    double expected[3];
    ucsFromJCh(J, C, h, 0.7937005275461673, expected);

    Qv_CIECAM02_alt ucs;
    double jab[3] = {-1, -1, -1};
    QVERIFY(ucs.XYZ2JabUCS(xyz.constData(), white.constData(), jab));
    for (int i = 0; i < 3; ++i)
        QVERIFY2(near(jab[i], expected[i], 2e-3), text(jab[i], expected[i]).constData());

    // Scale does not matter: only the ratio of sample to white enters.
    double scaled[3];
    QVERIFY(ucs.XYZ2JabUCS(xyz[0] / 100, xyz[1] / 100, xyz[2] / 100, white[0] / 100, white[1] / 100,
                           white[2] / 100, &scaled[0], &scaled[1], &scaled[2]));
    for (int i = 0; i < 3; ++i)
        QVERIFY(near(scaled[i], jab[i], 1e-9));
}

void TestAppearance::ucsWhiteAndNullPointers()
{
    Qv_CIECAM02_alt ucs;
    const double white[3] = {95.047, 100.0, 108.883};
    double jab[3] = {7, 7, 7};
    QVERIFY(ucs.XYZ2JabUCS(white, white, jab));
    QVERIFY(near(jab[0], 100.0, 1e-9));
    // The HPE rows sum to 1.00001 rather than 1, which leaves the white a trace of colour.
    QVERIFY2(std::hypot(jab[1], jab[2]) < 0.01, text(jab[1], jab[2]).constData());

    // Black: J' = 0 without a stray hue or NaN.
    const double black[3] = {0, 0, 0};
    QVERIFY(ucs.XYZ2JabUCS(black, white, jab));
    QVERIFY(jab[0] >= 0.0 && jab[0] < 1e-6 && std::fabs(jab[1]) < 1e-9 && std::fabs(jab[2]) < 1e-9);

    double untouched[3] = {7, 8, 9};
    QVERIFY(!ucs.XYZ2JabUCS(white, nullptr, untouched));
    QVERIFY(!ucs.XYZ2JabUCS(nullptr, white, untouched));
    QCOMPARE(untouched[0], 7.0);
    QCOMPARE(untouched[1], 8.0);
    QCOMPARE(untouched[2], 9.0);
    QVERIFY(ucs.XYZ2JabUCS(white, white, nullptr));
    double J = -1;
    QVERIFY(ucs.XYZ2JabUCS(95.047, 100.0, 108.883, 95.047, 100.0, 108.883, &J, nullptr, nullptr));
    QVERIFY(near(J, 100.0, 1e-9));

    const double p[3] = {50, 3, -4};
    QCOMPARE(Qv_CIECAM02_alt::deltaE(p, p), 0.0);
    const double q[3] = {50, 0, 0};
    QCOMPARE(Qv_CIECAM02_alt::deltaE(p, q), 5.0);
    QCOMPARE(Qv_CIECAM02_alt::deltaE(p, nullptr), -1.0);
    QCOMPARE(Qv_CIECAM02_alt::deltaE(nullptr, q), -1.0);
    QCOMPARE(Qv_CIECAM02_alt::deltaE(1, 2, 3, 1, 2, 3), 0.0);
}

void TestAppearance::matrixHelpers()
{
    const double m[3][3] = {{2, 0, 1}, {1, 3, 0}, {0, 1, 4}};
    QCOMPARE(Qv_CIECAM02_alt::det(m), 25.0);
    double inv[3][3];
    QVERIFY(Qv_CIECAM02_alt::invert(m, inv));
    for (int i = 0; i < 3; ++i) {
        double col[3] = {m[0][i], m[1][i], m[2][i]};
        Qv_CIECAM02_alt::mult(inv, col, col); // in place
        for (int j = 0; j < 3; ++j)
            QVERIFY(near(col[j], i == j ? 1.0 : 0.0, 1e-12));
    }

    const double singular[3][3] = {{1, 2, 3}, {0, 0, 0}, {4, 5, 6}};
    double out[3][3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    QVERIFY(!Qv_CIECAM02_alt::invert(singular, out));
    for (auto& row : out)
        for (double v : row)
            QCOMPARE(v, 9.0);
}

QTEST_GUILESS_MAIN(TestAppearance)
#include "tst_appearance.moc"
