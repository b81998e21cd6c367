/*
 * Checks the colour conversion functions: fixed RGB–XYZ matrices with their 8-bit, 16-bit and
 * gamma-encoded forms, an ATD opponent model, HSV and HLS, sRGB and Rec. 709 transfer functions,
 * DICOM luminance and JND, a seven-colour split, 1-D interpolators and a chromaticity matrix.
 * Values are compared with fixed numbers, with round trips through each function's inverse, and
 * with QColor and Little CMS as independent references. The helpers near and triple give tolerant
 * comparison and readable failure messages.
 */
#include "colour/maths/conversions/AtdModel.h"
#include "colour/maths/conversions/FixedRgbMatrices.h"
#include "colour/maths/conversions/HsvHls.h"
#include "colour/maths/conversions/Interpolation1D.h"
#include "colour/maths/conversions/SevenColour.h"
#include "colour/maths/conversions/TransferFunctions.h"

#include <QColor>
#include <QtTest>

#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool near(double a, double b, double tolerance)
{
    // Inclusive absolute tolerance; a NaN on either side always compares false.
    return std::fabs(a - b) <= tolerance;
}

QByteArray triple(double a, double b, double c)
{
    // Formats three numbers for QVERIFY2; the temporary lives to the end of the statement, as long
    // as QVERIFY2 reads its pointer.
    return QStringLiteral("%1 %2 %3").arg(a).arg(b).arg(c).toLatin1();
}

} // namespace

class TestDeviceModels : public QObject
{
    Q_OBJECT
private slots:
    void fixedMatrixValues()
    {
        unsigned short r16, g16, b16;
        // The white XYZ 96.422, 100, 82.521 fills every 16-bit channel.
        XYZ2RGB16(96.422f, 100, 82.521f, &r16, &g16, &b16, false);
        QVERIFY(r16 == 65535 && g16 == 65535 && b16 == 65535);
        // With the last argument true, an XYZ of 50 in each component gives 32767 in each channel.
        XYZ2RGB16(50, 50, 50, &r16, &g16, &b16, true);
        QVERIFY(r16 == 32767 && g16 == 32767 && b16 == 32767);
        // Out-of-range results clip: negatives to 0, a NaN X to 0 in red, a huge Y to 65535 in
        // green.
        XYZ2RGB16(-5, -5, -5, &r16, &g16, &b16, false);
        QVERIFY(r16 == 0 && g16 == 0 && b16 == 0);
        XYZ2RGB16(NAN, 1e30f, 50, &r16, &g16, &b16, false);
        QVERIFY(r16 == 0 && g16 == 65535);

        float X, Y, Z;
        // Full 16-bit white gives 100 in each component with the flag true, and 75.9, 80, 63.6
        // with it false.
        RGB162XYZ(65535, 65535, 65535, &X, &Y, &Z, true);
        QVERIFY2(near(X, 100, 1e-3) && near(Y, 100, 1e-3) && near(Z, 100, 1e-3), triple(X, Y, Z).constData());
        RGB162XYZ(65535, 65535, 65535, &X, &Y, &Z, false);
        QVERIFY2(near(X, 75.9, 1e-3) && near(Y, 80, 1e-3) && near(Z, 63.6, 1e-3), triple(X, Y, Z).constData());
        RGB82XYZ(255, 255, 255, &X, &Y, &Z);
        QVERIFY2(near(X, 96.38, 0.01) && near(Y, 100.0, 0.01) && near(Z, 82.46, 0.01), triple(X, Y, Z).constData());
        // 8-bit input ten times too large gives 150 in each component rather than about ten times
        // the white.
        RGB82XYZ(2550, 2550, 2550, &X, &Y, &Z);
        QVERIFY(X == 150 && Y == 150 && Z == 150);
    }

    void matricesInvertEachOther()
    {
        for (float r : {0.0f, 20.0f, 70.0f, 100.0f}) {
            for (float g : {5.0f, 50.0f, 95.0f}) {
                float X, Y, Z, R, G, B;
                // Forward and inverse matrices must undo each other to within 0.02 across these
                // grid points.
                RGB2XYZ(r, g, 40, &X, &Y, &Z);
                XYZ2RGB(X, Y, Z, &R, &G, &B);
                QVERIFY2(near(R, r, 0.02) && near(G, g, 0.02) && near(B, 40, 0.02), triple(R, G, B).constData());

                // Gamma-encoded 16-bit and back, D50 white (dimmed, so that no channel clips).
                X *= 0.5f;
                Y *= 0.5f;
                Z *= 0.5f;
                float r16, g16, b16;
                // Gamma 2.2 into 16-bit channels and back, within 0.05 of the halved XYZ.
                XYZ2RGB16Gamma(X, Y, Z, &r16, &g16, &b16, 2.2f, false);
                float X2, Y2, Z2;
                RGB162XYZGamma(r16, g16, b16, &X2, &Y2, &Z2, 2.2f, false);
                QVERIFY2(near(X2, X, 0.05) && near(Y2, Y, 0.05) && near(Z2, Z, 0.05), triple(X2, Y2, Z2).constData());
            }
        }
    }

    void gammaEncodings()
    {
        float R, G, B;
        // The D50 white with the D50 function and the D65 white with the D65 variant both reach
        // full scale; the monitor variant with gamma 1 gives half scale for half the D50 white.
        XYZ2RGB16Gamma(96.422f, 100, 82.521f, &R, &G, &B, 2.2f, true);
        QVERIFY2(near(R, 65535, 0.5) && near(G, 65535, 0.5) && near(B, 65535, 0.5), triple(R, G, B).constData());
        XYZ2RGB16GammaD65(95.047f, 100, 108.883f, &R, &G, &B, 1.8f, true);
        QVERIFY2(near(R, 65535, 0.5) && near(G, 65535, 0.5) && near(B, 65535, 0.5), triple(R, G, B).constData());
        XYZ2RGB16MonGamma(48.211f, 50, 41.2605f, &R, &G, &B, 1.0f, true);
        QVERIFY2(near(R, 32767.5, 1) && near(G, 32767.5, 1) && near(B, 32767.5, 1), triple(R, G, B).constData());
        // A saturated green: red and blue come out negative and stay so through the power.
        XYZ2RGB16Gamma(5, 40, 5, &R, &G, &B, 2.2f, false);
        float linearR, linearG, linearB;
        // The same green at gamma 1 gives the linear channel values.
        XYZ2RGB16Gamma(5, 40, 5, &linearR, &linearG, &linearB, 1.0f, false);
        QVERIFY(linearR < 0 && R < 0);
        // The encoded red is -((-linear / 65535)^(1 / 2.2)) * 65535: the sign is kept and the
        // power applied to the magnitude.
        QVERIFY(near(R, -std::pow(-linearR / 65535, 1 / 2.2) * 65535, 1));
        // Brighter than white clips at 65535.
        XYZ2RGB16Gamma(200, 200, 200, &R, &G, &B, 2.2f, true);
        QVERIFY(R == 65535 && G == 65535 && B == 65535);
    }

    void atdRoundTrip()
    {
        for (float r : {0.0f, 10000.0f, 40000.0f, 65535.0f}) {
            for (float g : {500.0f, 30000.0f, 65535.0f}) {
                for (float b : {0.0f, 20000.0f, 65535.0f}) {
                    float A, T, D, k, C, h;
                    // Over this grid, hue lies in [0, 360), chroma is non-negative and A within 0
                    // to 100; the way back gives each 16-bit channel within 2.
                    RGB162ATD(r, g, b, &A, &T, &D, &k, &C, &h);
                    QVERIFY(h >= 0 && h < 360 && C >= 0 && A >= 0 && A <= 100);
                    float R, G, B;
                    ATD2RGB16(A, C, h, k, &R, &G, &B);
                    QVERIFY2(near(R, r, 2) && near(G, g, 2) && near(B, b, 2),
                             (triple(r, g, b) + " -> " + triple(R, G, B)).constData());
                }
            }
        }
        float X, Y, Z;
        // Pure yellow-blue opponents (T = 0) have a hue of 90 or 270 degrees.
        float A, T, D, k, C, h;
        RGB162ATD(65535, 65535, 0, &A, &T, &D, &k, &C, &h);
        QVERIFY(T == 0 && D > 0 && h == 90);
        RGB162ATD(20000, 20000, 65535, &A, &T, &D, &k, &C, &h);
        QVERIFY(T == 0 && D < 0 && h == 270);
        // A of 100 with T and D of 0 and k of 1.
        ATD2XYZ(100, 0, 0, 1, &X, &Y, &Z); // white: the matrix's first column
        QVERIFY(near(X, 96.42, 1e-3) && near(Y, 99.96, 1e-3) && near(Z, 82.49, 1e-3));
        // An A of 0 gives black whatever T, D and k are.
        ATD2XYZ(0, 50, 30, 2, &X, &Y, &Z);
        QVERIFY(X == 0 && Y == 0 && Z == 0);
        RGB162ATD(0, 0, 0, &A, &T, &D, &k, &C, &h);
        // Black leaves k as NaN while A and C are 0.
        QVERIFY(std::isnan(k) && A == 0 && C == 0);
    }

    void hsvAgreesWithQColor()
    {
        // Steps of 51 in red and green and 17 in blue over 0..255, scaled to 0..1.
        for (int r = 0; r < 256; r += 51) {
            for (int g = 0; g < 256; g += 51) {
                for (int b = 0; b < 256; b += 17) {
                    RGBCol rgb{r / 255.0f, g / 255.0f, b / 255.0f};
                    HSVCol hsv{};
                    RGBtoHSV(&rgb, &hsv);
                    qreal h, s, v;
                    QColor::fromRgbF(rgb.R, rgb.G, rgb.B).getHsvF(&h, &s, &v);
                    const QByteArray where = triple(r, g, b);
                    QVERIFY2(near(hsv.V, v, 1e-4) && near(hsv.S, s, 1e-3), where.constData());
                    // Black alone must carry the hue -1; for other greys the hue is not compared,
                    // since the saturation is 0.
                    if (r == 0 && g == 0 && b == 0)
                        QCOMPARE(hsv.H, -1.0f);
                    else if (s > 0)
                        QVERIFY2(near(hsv.H, h * 360, 0.05), where.constData());
                    RGBCol back{};
                    HSVtoRGB(&hsv, &back);
                    // HSVtoRGB must undo RGBtoHSV to within 1e-5 in each channel.
                    QVERIFY2(near(back.R, rgb.R, 1e-5) && near(back.G, rgb.G, 1e-5) && near(back.B, rgb.B, 1e-5),
                             where.constData());
                }
            }
        }
        // A saturation of 0 gives a grey of the value, here 0.4, whatever the hue.
        HSVCol grey{123, 0, 0.4f};
        RGBCol out{};
        HSVtoRGB(&grey, &out);
        QVERIFY(out.R == 0.4f && out.G == 0.4f && out.B == 0.4f);
    }

    // A hue that is no finite number names no colour: black, as the framework's HSV gives it,
    // never a channel that is no number beside two that are; a grey keeps its value.
    void hsvOfAHueThatIsNoNumber_data()
    {
        QTest::addColumn<float>("hue");
        QTest::addColumn<float>("s");
        QTest::addColumn<float>("v"); // 0 and s above 0: black
        QTest::newRow("NaN, full saturation") << std::nanf("") << 1.0f << 255.0f;
        QTest::newRow("NaN, half saturation") << std::nanf("") << 0.5f << 0.6f;
        QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << 1.0f << 1.0f;
        QTest::newRow("minus infinite") << -std::numeric_limits<float>::infinity() << 0.3f << 1.0f;
        QTest::newRow("NaN of a grey") << std::nanf("") << 0.0f << 0.4f;
    }
    void hsvOfAHueThatIsNoNumber()
    {
        QFETCH(float, hue);
        QFETCH(float, s);
        QFETCH(float, v);
        HSVCol hsv{hue, s, v};
        RGBCol rgb{-1, -1, -1};
        HSVtoRGB(&hsv, &rgb);
        // With saturation above 0 the result is 0 in every channel; a grey keeps its value.
        const float expected = s > 0.0f ? 0.0f : v;
        QVERIFY2(rgb.R == expected && rgb.G == expected && rgb.B == expected,
                 triple(rgb.R, rgb.G, rgb.B).constData());
        XYZCol xyz{-1, -1, -1};
        // The XYZ path must give finite values for the same input, never a NaN carried through.
        HSVtoXYZ(&hsv, &xyz, false);
        QVERIFY2(std::isfinite(xyz.X) && std::isfinite(xyz.Y) && std::isfinite(xyz.Z),
                 triple(xyz.X, xyz.Y, xyz.Z).constData());
    }

    // Reds a hair either side of their green: the hue stays in 0 <= H < 360 (a hue a hair below
    // 0 came to 360.000000, which the way back turned into magenta) and the way back gives the red.
    void hsvOfRedsByTheirGreen_data()
    {
        QTest::addColumn<float>("g");
        QTest::addColumn<float>("b");
        QTest::addColumn<float>("hue"); // nearest
        QTest::newRow("blue 2e-7 above green") << 0.0f << 2e-7f << 0.0f;
        QTest::newRow("blue 1e-6 above green") << 0.0f << 1e-6f << 0.0f;
        QTest::newRow("blue a float step above green") << 0.5f << std::nextafter(0.5f, 1.0f) << 0.0f;
        QTest::newRow("blue 1e-5 above green") << 0.0f << 1e-5f << 359.9994f;
        QTest::newRow("green 2e-7 above blue") << 2e-7f << 0.0f << 1.2e-5f;
        QTest::newRow("green a float step above blue") << std::nextafter(0.5f, 1.0f) << 0.5f << 0.0f;
        QTest::newRow("green and blue equal") << 0.25f << 0.25f << 0.0f;
    }
    void hsvOfRedsByTheirGreen()
    {
        QFETCH(float, g);
        QFETCH(float, b);
        QFETCH(float, hue);
        RGBCol rgb{1.0f, g, b};
        HSVCol hsv{};
        RGBtoHSV(&rgb, &hsv);
        QVERIFY2(hsv.H >= 0.0f && hsv.H < 360.0f, qPrintable(QString::number(hsv.H, 'f', 6)));
        // On the circle: 359.9999 is as near 0 as 0.0001.
        const float off = std::fabs(hsv.H - hue);
        QVERIFY2(std::min(off, 360.0f - off) < 1e-4f, qPrintable(QString::number(hsv.H, 'f', 6)));
        RGBCol back{};
        HSVtoRGB(&hsv, &back);
        QVERIFY2(near(back.R, 1.0, 1e-5) && near(back.G, g, 1e-5) && near(back.B, b, 1e-5),
                 triple(back.R, back.G, back.B).constData());
        // A hue of a full turn, given, is red too.
        HSVCol turn{360.0f, 1.0f, 1.0f};
        // A hue of exactly 360 must come out as pure red.
        HSVtoRGB(&turn, &back);
        QVERIFY2(back.R == 1.0f && back.G == 0.0f && back.B == 0.0f,
                 triple(back.R, back.G, back.B).constData());
    }

    void hsvOfXyz()
    {
        for (bool encoded : {false, true}) {
            // Each of four XYZ colours must survive XYZ → HSV → XYZ to within 0.01, with and
            // without encoding.
            for (const XYZCol& c : {XYZCol{30, 25, 10}, XYZCol{20, 30, 40}, XYZCol{70, 72, 60}, XYZCol{5, 4, 3}}) {
                XYZCol in = c;
                HSVCol hsv{};
                XYZtoHSV(&in, &hsv, encoded);
                XYZCol back{};
                HSVtoXYZ(&hsv, &back, encoded);
                QVERIFY2(near(back.X, c.X, 0.01) && near(back.Y, c.Y, 0.01) && near(back.Z, c.Z, 0.01),
                         triple(back.X, back.Y, back.Z).constData());
            }
        }
        // The D50 white is the RGB white.
        XYZCol white{96.422f, 100, 82.521f};
        HSVCol hsv{};
        // The D50 white gives a value of about 1 and a saturation of about 0.
        XYZtoHSV(&white, &hsv, false);
        QVERIFY(near(hsv.V, 1, 2e-3) && hsv.S < 2e-3);
    }

    void hls()
    {
        // Input channels run 0..255; L and S come out in percent, H in degrees.
        RGBCol red{255, 0, 0};
        float H, L, S;
        RGB2HLS(&red, &H, &L, &S);
        // Pure red reports a hue of 1/510 of a degree, not 0.
        QCOMPARE(H, 1.0f / 510.0f);
        QCOMPARE(L, 50.0f);
        QCOMPARE(S, 100.0f);
        // A red whose blue lies just far enough above its green for the hue to fall a hair below
        // 0 (its hue carries 1/510 of a degree): below a turn all the same.
        RGBCol edge{255, 0, 1.0f / 120.0f};
        // Raises blue one float step at a time from 1/120 until 120 * (G - B) + 1 turns negative;
        // the hue of that red must still fall in [0, 360).
        while (120.0f * (edge.G - edge.B) + 1.0f >= 0.0f)
            edge.B = std::nextafter(edge.B, 1.0f);
        RGB2HLS(&edge, &H, &L, &S);
        QVERIFY2(H >= 0.0f && H < 360.0f, qPrintable(QString::number(H, 'f', 6)));
        for (int r = 0; r < 256; r += 51) {
            for (int g = 0; g < 256; g += 51) {
                for (int b = 5; b < 256; b += 50) {
                    RGBCol rgb{float(r), float(g), float(b)};
                    RGB2HLS(&rgb, &H, &L, &S);
                    const QColor ref = QColor::fromRgb(r, g, b);
                    qreal rh, rs, rl;
                    // QColor's HSL has lightness and saturation in 0..1 and hue in 0..1 of a turn,
                    // hence the scaling by 100 and 360.
                    ref.getHslF(&rh, &rs, &rl);
                    const QByteArray where = triple(r, g, b);
                    QVERIFY2(near(L, rl * 100, 0.01) && near(S, rs * 100, 0.05), where.constData());
                    if (rs > 0)
                        QVERIFY2(near(H, rh * 360, 0.5), where.constData());
                    RGBCol back{};
                    // HLS2RGB returns channels on 0..100, so 255 comes back as 100 and 51 as 20.
                    HLS2RGB(H, L, S, &back);
                    QVERIFY2(near(back.R, r / 2.55, 0.05) && near(back.G, g / 2.55, 0.05) && near(back.B, b / 2.55, 0.05),
                             (where + " -> " + triple(back.R, back.G, back.B)).constData());
                }
            }
        }
    }

    void transferFunctionsAgreeWithLittleCms_data()
    {
        QTest::addColumn<bool>("srgb");
        QTest::newRow("sRGB") << true;
        QTest::newRow("Rec. 709") << false;
    }
    void transferFunctionsAgreeWithLittleCms()
    {
        QFETCH(bool, srgb);
        // Little CMS type-4 parameters in the order g, a, b, c, d: Y = (aX + b)^g for X ≥ d,
        // otherwise Y = cX.
        const double srgbParams[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        const double recParams[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
        cmsToneCurve* decode = cmsBuildParametricToneCurve(nullptr, 4, srgb ? srgbParams : recParams);
        QVERIFY(decode);
        for (int i = 0; i <= 100; ++i) {
            const double v = i / 100.0;
            // Each inverse (decoding) function must match Little CMS within 2e-6 at 101 points
            // from 0 to 1.
            const double ours = srgb ? sRGB_Gamma_inverse(v) : Rec709_Gamma_inverse(v);
            QVERIFY2(near(ours, cmsEvalToneCurveFloat(decode, float(v)), 2e-6), qPrintable(QString::number(v)));
            // The forward function must undo the inverse within 1e-4.
            const double forward = srgb ? sRGB_Gamma_forward(ours) : Rec709_Gamma_forward(ours);
            QVERIFY2(near(forward, v, 1e-4), qPrintable(QString::number(v)));
        }
        cmsFreeToneCurve(decode);
    }

    void dicomDisplayFunction()
    {
        // Luminance2JND gives 71.498068 at 1, and 0 for a luminance of zero or below.
        QVERIFY(near(Luminance2JND(1), 71.498068, 1e-9));
        QCOMPARE(Luminance2JND(0), 0.0);
        QCOMPARE(Luminance2JND(-3), 0.0);
        QVERIFY(near(JND2Luminance2(1), 0.05, 0.001));
        QVERIFY2(near(JND2Luminance2(1023), 3993, 5), qPrintable(QString::number(JND2Luminance2(1023))));
        // JND2Luminance bottoms out at 0.01 for an index of 0 or below.
        QVERIFY(near(JND2Luminance(0), 0.01, 1e-9));
        QVERIFY(near(JND2Luminance(-5), 0.01, 1e-9));
        for (double L : {0.5, 10.0, 100.0, 1000.0}) {
            const double j = Luminance2JND(L);
            // JND2Luminance inverts to within 0.011 absolute; JND2Luminance2 to within 0.5%.
            QVERIFY2(near(JND2Luminance(j), L, 0.011), qPrintable(QString::number(JND2Luminance(j))));
            QVERIFY2(near(JND2Luminance2(j), L, 0.005 * L), qPrintable(QString::number(JND2Luminance2(j))));
        }
        // Device2LumJND maps 0 and 1 to the minimum 0.5 and maximum 250; a device value of 0.5
        // lands halfway between them in JND, not in luminance.
        QVERIFY(near(Device2LumJND(0, 250, 0.5), 0.5, 0.011));
        QVERIFY(near(Device2LumJND(1, 250, 0.5), 250, 0.011));
        const double mid = Device2LumJND(0.5, 250, 0.5);
        QVERIFY(near(Luminance2JND(mid), (Luminance2JND(250) + Luminance2JND(0.5)) / 2, 0.05));
        // Beyond the function's maximum the search ends at the maximum's luminance.
        QVERIFY(near(JND2Luminance(1400), 60534.1, 0.02));
    }

    void sevenColours_data()
    {
        QTest::addColumn<float>("r");
        QTest::addColumn<float>("g");
        QTest::addColumn<float>("b");
        QTest::addColumn<QVector<float>>("amounts"); // R Y G C B M K
        QTest::newRow("white") << 255.0f << 255.0f << 255.0f << QVector<float>{0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("black") << 0.0f << 0.0f << 0.0f << QVector<float>{0, 0, 0, 0, 0, 0, 255};
        QTest::newRow("red") << 255.0f << 0.0f << 0.0f << QVector<float>{255, 0, 0, 0, 0, 0, 0};
        QTest::newRow("yellow") << 255.0f << 255.0f << 0.0f << QVector<float>{0, 255, 0, 0, 0, 0, 0};
        QTest::newRow("cyan") << 0.0f << 255.0f << 255.0f << QVector<float>{0, 0, 0, 255, 0, 0, 0};
        // 200, 100, 20: K is 255 - 200 = 55, red 200 - 100 = 100, yellow 100 - 20 = 80.
        QTest::newRow("dark orange") << 200.0f << 100.0f << 20.0f << QVector<float>{100, 80, 0, 0, 0, 0, 55};
        // 50, 80, 200: K is 55, blue 200 - 80 = 120, cyan 80 - 50 = 30.
        QTest::newRow("muted blue") << 50.0f << 80.0f << 200.0f << QVector<float>{0, 0, 0, 30, 120, 0, 55};
    }
    void sevenColours()
    {
        QFETCH(float, r);
        QFETCH(float, g);
        QFETCH(float, b);
        QFETCH(QVector<float>, amounts);
        RGBCol rgb{r, g, b};
        RYGCBMKCol one{};
        MCCol two{};
        RGB2RYGCBMK(&rgb, &one);
        // The same call is made with an MCCol; both results must be byte-for-byte equal.
        RGB2RYGCBMK(&rgb, &two);
        const QVector<float> got{one.R, one.Y, one.G, one.C, one.B, one.M, one.K};
        QCOMPARE(got, amounts);
        QVERIFY(std::memcmp(&one, &two, sizeof one) == 0);
    }

    void interpolators()
    {
        const short values[4] = {0, 10, 20, 30};
        // The first argument is an index into the table: 2.5 gives 25, 0.25 gives 2.5, from 3
        // upward 30, below 0 the first entry. A count of 0 gives 0.
        QCOMPARE(Interpolate_1D_LUT(2.5f, values, 4), 25.0f);
        QCOMPARE(Interpolate_1D_LUT(7.0f, values, 4), 30.0f);
        QCOMPARE(Interpolate_1D_LUT(3.0f, values, 4), 30.0f);
        QCOMPARE(Interpolate_1D_LUT(0.25f, values, 4), 2.5f);
        QCOMPARE(Interpolate_1D_LUT(-2.0f, values, 4), 0.0f);
        QCOMPARE(Interpolate_1D_LUT(1.0f, values, 0), 0.0f);

        const float points[3][2] = {{0, 5}, {10, 5}, {20, 25}};
        // Three (x, y) pairs: flat at 5 to x 10, then rising to 25 at x 20.
        const FLOAT_LUT lut{3, points};
        // Below the first x the first y holds; past the last x the last y. x 15 halves the way
        // from 5 to 25, giving 15.
        QCOMPARE(Interpolate_1D_Float(-4, &lut), 5.0f);
        QCOMPARE(Interpolate_1D_Float(7, &lut), 5.0f);
        QCOMPARE(Interpolate_1D_Float(15, &lut), 15.0f);
        QCOMPARE(Interpolate_1D_Float(30, &lut), 25.0f);
        const FLOAT_LUT empty{0, nullptr};
        // An empty table gives 0.
        QCOMPARE(Interpolate_1D_Float(1, &empty), 0.0f);
    }

    void chromaticityMatrix()
    {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        RGBCol rgb{};
        CC_XYZ2RGB(XYZCol{40, 20, 10}, &rgb, identity);
        // With the identity matrix each channel comes out divided by Y: 40, 20, 10 gives 2, 1,
        // 0.5.
        QVERIFY(rgb.R == 2.0f && rgb.G == 1.0f && rgb.B == 0.5f);
        CC_XYZ2RGB(XYZCol{-40, 20, 10}, &rgb, identity);
        // A negative red is held at 0.
        QCOMPARE(rgb.R, 0.0f);
        CC_XYZ2RGB(XYZCol{1, 0, 1}, &rgb, identity);
        // A Y of 0 makes green 0 / 0, a NaN that is left in place.
        QVERIFY(std::isnan(rgb.G));
    }
};

// Runs the slots without constructing a Qt application object.
QTEST_APPLESS_MAIN(TestDeviceModels)
#include "tst_devicemodels.moc"
