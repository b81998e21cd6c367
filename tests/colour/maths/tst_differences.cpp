#include "colour/maths/conversions/ColourDifferences.h"
#include "colour/maths/conversions/HunterLab.h"

#include <QtTest>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

Q_DECLARE_METATYPE(LABCol)

namespace {

cmsCIELab toLcms(LABCol c)
{
    return cmsCIELab{c.L, c.a, c.b};
}

// Colours spread over the whole L*a*b* range, the same every run; neutrals and near-neutrals
// included, since they take the degenerate branches of the hue terms.
std::vector<LABCol> sampleColours()
{
    std::mt19937 rng(20261213);
    std::uniform_real_distribution<float> L(0.5f, 100.0f);
    std::uniform_real_distribution<float> ab(-110.0f, 110.0f);
    std::vector<LABCol> out;
    for (int i = 0; i < 300; ++i)
        out.push_back(LABCol{L(rng), ab(rng), ab(rng)});
    for (float L0 : {5.0f, 50.0f, 95.0f}) {
        out.push_back(LABCol{L0, 0.0f, 0.0f});
        out.push_back(LABCol{L0, 0.3f, -0.2f});
        out.push_back(LABCol{L0, 0.0f, 12.0f});
    }
    return out;
}

G_COLOR patchWithLab(LABCol lab)
{
    G_COLOR p{};
    p.lab = lab;
    return p;
}

} // namespace

class TestDifferences : public QObject
{
    Q_OBJECT
private slots:
    void cie2000PublishedPairs_data()
    {
        QTest::addColumn<LABCol>("c1");
        QTest::addColumn<LABCol>("c2");
        QTest::addColumn<float>("expected");
        // The test pairs of Sharma, Wu and Dalal (2005), as in tests/data/framework/ciede2000-sharma-2005.txt.
        QTest::newRow("pair 1") << LABCol{50.0000f, 2.6772f, -79.7751f} << LABCol{50.0000f, 0.0000f, -82.7485f} << 2.0425f;
        QTest::newRow("pair 2") << LABCol{50.0000f, 3.1571f, -77.2803f} << LABCol{50.0000f, 0.0000f, -82.7485f} << 2.8615f;
        QTest::newRow("pair 3") << LABCol{50.0000f, 2.8361f, -74.0200f} << LABCol{50.0000f, 0.0000f, -82.7485f} << 3.4412f;
        QTest::newRow("pair 4") << LABCol{50.0000f, -1.3802f, -84.2814f} << LABCol{50.0000f, 0.0000f, -82.7485f} << 1.0000f;
        QTest::newRow("pair 5") << LABCol{50.0000f, -1.1848f, -84.8006f} << LABCol{50.0000f, 0.0000f, -82.7485f} << 1.0000f;
        QTest::newRow("pair 6") << LABCol{50.0000f, -0.9009f, -85.5211f} << LABCol{50.0000f, 0.0000f, -82.7485f} << 1.0000f;
        QTest::newRow("pair 7") << LABCol{50.0000f, 0.0000f, 0.0000f} << LABCol{50.0000f, -1.0000f, 2.0000f} << 2.3669f;
        QTest::newRow("pair 8") << LABCol{50.0000f, -1.0000f, 2.0000f} << LABCol{50.0000f, 0.0000f, 0.0000f} << 2.3669f;
        QTest::newRow("pair 9") << LABCol{50.0000f, 2.4900f, -0.0010f} << LABCol{50.0000f, -2.4900f, 0.0009f} << 7.1792f;
        QTest::newRow("pair 10") << LABCol{50.0000f, 2.4900f, -0.0010f} << LABCol{50.0000f, -2.4900f, 0.0010f} << 7.1792f;
        QTest::newRow("pair 11") << LABCol{50.0000f, 2.4900f, -0.0010f} << LABCol{50.0000f, -2.4900f, 0.0011f} << 7.2195f;
        QTest::newRow("pair 12") << LABCol{50.0000f, 2.4900f, -0.0010f} << LABCol{50.0000f, -2.4900f, 0.0012f} << 7.2195f;
        QTest::newRow("pair 13") << LABCol{50.0000f, -0.0010f, 2.4900f} << LABCol{50.0000f, 0.0009f, -2.4900f} << 4.8045f;
        QTest::newRow("pair 14") << LABCol{50.0000f, -0.0010f, 2.4900f} << LABCol{50.0000f, 0.0010f, -2.4900f} << 4.8045f;
        QTest::newRow("pair 15") << LABCol{50.0000f, -0.0010f, 2.4900f} << LABCol{50.0000f, 0.0011f, -2.4900f} << 4.7461f;
        QTest::newRow("pair 16") << LABCol{50.0000f, 2.5000f, 0.0000f} << LABCol{50.0000f, 0.0000f, -2.5000f} << 4.3065f;
        QTest::newRow("pair 17") << LABCol{50.0000f, 2.5000f, 0.0000f} << LABCol{73.0000f, 25.0000f, -18.0000f} << 27.1492f;
        QTest::newRow("pair 18") << LABCol{50.0000f, 2.5000f, 0.0000f} << LABCol{61.0000f, -5.0000f, 29.0000f} << 22.8977f;
        QTest::newRow("pair 19") << LABCol{50.0000f, 2.5000f, 0.0000f} << LABCol{56.0000f, -27.0000f, -3.0000f} << 31.9030f;
        QTest::newRow("pair 20") << LABCol{50.0000f, 2.5000f, 0.0000f} << LABCol{58.0000f, 24.0000f, 15.0000f} << 19.4535f;
        QTest::newRow("pair 21") << LABCol{50.0000f, 2.5000f, 0.0000f} << LABCol{50.0000f, 3.1736f, 0.5854f} << 1.0000f;
        QTest::newRow("pair 22") << LABCol{50.0000f, 2.5000f, 0.0000f} << LABCol{50.0000f, 3.2972f, 0.0000f} << 1.0000f;
        QTest::newRow("pair 23") << LABCol{50.0000f, 2.5000f, 0.0000f} << LABCol{50.0000f, 1.8634f, 0.5757f} << 1.0000f;
        QTest::newRow("pair 24") << LABCol{50.0000f, 2.5000f, 0.0000f} << LABCol{50.0000f, 3.2592f, 0.3350f} << 1.0000f;
        QTest::newRow("pair 25") << LABCol{60.2574f, -34.0099f, 36.2677f} << LABCol{60.4626f, -34.1751f, 39.4387f} << 1.2644f;
        QTest::newRow("pair 26") << LABCol{63.0109f, -31.0961f, -5.8663f} << LABCol{62.8187f, -29.7946f, -4.0864f} << 1.2630f;
        QTest::newRow("pair 27") << LABCol{61.2901f, 3.7196f, -5.3901f} << LABCol{61.4292f, 2.2480f, -4.9620f} << 1.8731f;
        QTest::newRow("pair 28") << LABCol{35.0831f, -44.1164f, 3.7933f} << LABCol{35.0232f, -40.0716f, 1.5901f} << 1.8645f;
        QTest::newRow("pair 29") << LABCol{22.7233f, 20.0904f, -46.6940f} << LABCol{23.0331f, 14.9730f, -42.5619f} << 2.0373f;
        QTest::newRow("pair 30") << LABCol{36.4612f, 47.8580f, 18.3852f} << LABCol{36.2715f, 50.5065f, 21.2231f} << 1.4146f;
        QTest::newRow("pair 31") << LABCol{90.8027f, -2.0831f, 1.4410f} << LABCol{91.1528f, -1.6435f, 0.0447f} << 1.4441f;
        QTest::newRow("pair 32") << LABCol{90.9257f, -0.5406f, -0.9208f} << LABCol{88.6381f, -0.8985f, -0.7239f} << 1.5381f;
        QTest::newRow("pair 33") << LABCol{6.7747f, -0.2908f, -2.4247f} << LABCol{5.8714f, -0.0985f, -2.2286f} << 0.6377f;
        QTest::newRow("pair 34") << LABCol{2.0776f, 0.0795f, -1.1350f} << LABCol{0.9033f, -0.0636f, -0.5514f} << 0.9082f;
    }
    void cie2000PublishedPairs()
    {
        QFETCH(LABCol, c1);
        QFETCH(LABCol, c2);
        QFETCH(float, expected);
        // In both orders: the formula is symmetric in its two colours. Pair 10's hues lie exactly
        // 180 degrees apart (the published value takes them as no more than that, pair 11's a
        // hair more), whatever the last bit of the two hue angles.
        QVERIFY2(std::fabs(DeltaE2000(c1, c2, nullptr, false) - expected) < 1e-4f,
                 qPrintable(QString::number(DeltaE2000(c1, c2, nullptr, false), 'f', 6)));
        QVERIFY2(std::fabs(DeltaE2000(c2, c1, nullptr, false) - expected) < 1e-4f,
                 qPrintable(QString::number(DeltaE2000(c2, c1, nullptr, false), 'f', 6)));
        // The single-precision result is the double one rounded.
        QCOMPARE(DeltaE2000(c1, c2, nullptr, false), float(DeltaE2000Double(c1, c2, nullptr, false)));
        // Little CMS gives the published value too.
        const cmsCIELab l1 = toLcms(c1), l2 = toLcms(c2);
        QVERIFY(std::fabs(cmsCIE2000DeltaE(&l1, &l2, 1, 1, 1) - expected) < 1e-4);
        const float a1[3] = {c1.L, c1.a, c1.b};
        const float a2[3] = {c2.L, c2.a, c2.b};
        QCOMPARE(DeltaE2000(a1, a2), DeltaE2000(c1, c2, nullptr, false));
    }

    // Opposite hues, exactly 180 degrees apart, as pair 10 of the published table but with more
    // chroma, where which side of 180 the rounded hue angles fall on changes the value most (the
    // mean hue turns by 180 degrees, and with it the hue weight): the published formula takes
    // them as 180 apart, in either order. The values are the formula's in long double with the
    // hues known to be opposite. Little CMS gives 64.4146 for the last pair in this order (its
    // hue difference a hair above 180 is taken the other way round, which flips the sign of the
    // hue term that the rotation term weighs) and 51.2773 the other way.
    void oppositeHues_data()
    {
        QTest::addColumn<LABCol>("c1");
        QTest::addColumn<LABCol>("c2");
        QTest::addColumn<double>("expected");
        QTest::newRow("equal chroma") << LABCol{50, -40, 12} << LABCol{60, 40, -12} << 47.6124908;
        QTest::newRow("equal chroma, third quadrant")
            << LABCol{50, -38, -34} << LABCol{60, 38, 34} << 52.0923219;
        QTest::newRow("twice the chroma") << LABCol{50, -40, -17} << LABCol{60, 80, 34} << 65.4669359;
        QTest::newRow("twice the chroma, blue side")
            << LABCol{50, -39, 8} << LABCol{60, 78, -16} << 51.2773014;
        QTest::newRow("pair 14 of Sharma")
            << LABCol{50, -0.001f, 2.49f} << LABCol{50, 0.001f, -2.49f} << 4.8045245;
    }
    void oppositeHues()
    {
        QFETCH(LABCol, c1);
        QFETCH(LABCol, c2);
        QFETCH(double, expected);
        QVERIFY2(std::fabs(DeltaE2000Double(c1, c2, nullptr, false) - expected) < 1e-6,
                 qPrintable(QString::number(DeltaE2000Double(c1, c2, nullptr, false), 'f', 7)));
        QVERIFY2(std::fabs(DeltaE2000Double(c2, c1, nullptr, false) - expected) < 1e-6,
                 qPrintable(QString::number(DeltaE2000Double(c2, c1, nullptr, false), 'f', 7)));
    }

    void agreesWithLittleCms()
    {
        const std::vector<LABCol> colours = sampleColours();
        for (size_t i = 0; i + 1 < colours.size(); ++i) {
            const LABCol c1 = colours[i];
            const LABCol c2 = colours[(i * 7 + 3) % colours.size()];
            const cmsCIELab l1 = toLcms(c1), l2 = toLcms(c2);
            const QByteArray whereText = QByteArray::number(static_cast<qulonglong>(i));
            const char* where = whereText.constData();

            QVERIFY2(std::fabs(DeltaE(c1, c2) - cmsDeltaE(&l1, &l2)) < 1e-4 * (1 + cmsDeltaE(&l1, &l2)), where);

            const double de00 = cmsCIE2000DeltaE(&l1, &l2, 1, 1, 1);
            QVERIFY2(std::fabs(DeltaE2000(c1, c2, nullptr, false) - de00) < 1e-4 * (1 + de00), where);

            // Little CMS weighs CIE94 chroma and hue with 0.048 and 0.014 where the measurement
            // library uses the published 0.045 and 0.015; both take the geometric mean of the
            // chromas. Re-weighting our parts must give its value.
            LCHCol p94{};
            const float de94 = DeltaE96(c1, c2, &p94);
            const double cg = std::sqrt(std::hypot(c1.a, c1.b) * std::hypot(c2.a, c2.b));
            const double dC = p94.C * (1 + 0.045 * cg) / (1 + 0.048 * cg);
            const double dH = p94.h * (1 + 0.015 * cg) / (1 + 0.014 * cg);
            const double lcms94 = cmsCIE94DeltaE(&l1, &l2);
            QVERIFY2(std::fabs(std::sqrt(p94.L * p94.L + dC * dC + dH * dH) - lcms94) < 1e-3 * (1 + lcms94),
                     qPrintable(QString::number(lcms94) + " " + QString::number(de94) + " at " + where));
            QVERIFY2(std::fabs(de94 * de94 - (p94.L * p94.L + p94.C * p94.C + p94.h * p94.h)) < 1e-3 * (1 + de94 * de94),
                     where);

            // CMC: Little CMS's hue band is 164 < h < 345, ours 164 <= h < 345; no sample sits
            // on 164 exactly.
            for (const auto& lc : {std::pair<float, float>{2, 1}, std::pair<float, float>{1, 1}}) {
                const double ref = cmsCMCdeltaE(&l1, &l2, lc.first, lc.second);
                float dL, dC2, dH2, dHraw;
                const float ours = DeltaE_CMC_lc(c1, c2, &dL, &dC2, &dH2, &dHraw, lc.first, lc.second);
                QVERIFY2(std::fabs(ours - ref) < 2e-4 * (1 + ref), qPrintable(QString::number(ours - ref) + " at " + where));
                QVERIFY2(std::fabs(ours * ours - (dL * dL + dC2 * dC2 + dH2 * dH2)) < 1e-3 * (1 + ours * ours), where);
            }
            QCOMPARE(DeltaE_CMC(c1, c2), DeltaE_CMC_lc(c1, c2, nullptr, nullptr, nullptr, nullptr, 2, 1));
        }
    }

    void identicalColoursDifferNothing()
    {
        for (const LABCol c : sampleColours()) {
            LCHCol p76{}, p94{}, p00{};
            QCOMPARE(DeltaE(c, c, &p76), 0.0f);
            QCOMPARE(DeltaE96(c, c, &p94), 0.0f);
            QVERIFY(DeltaE2000(c, c, &p00, false) == 0.0f);
            QVERIFY(DeltaE2000L(c, c, nullptr) == 0.0f);
            QVERIFY(DeltaE_CMC(c, c) == 0.0f);
            QCOMPARE(p76.L, 0.0f);
            QCOMPARE(p76.C, 0.0f);
            QCOMPARE(p76.h, 0.0f);
            QVERIFY(p94.C == 0.0f && p94.h == 0.0f);
            QVERIFY(p00.L == 0.0f && p00.C == 0.0f && p00.h == 0.0f);
        }
    }

    void partsReadFirstMinusSecond()
    {
        const LABCol light{60, 10, 40}, dark{50, 20, 20};
        LCHCol p76{}, p94{}, p00{};
        DeltaE(light, dark, &p76);
        DeltaE96(light, dark, &p94);
        DeltaE2000(light, dark, &p00, false);
        QCOMPARE(p76.L, 10.0f);
        QVERIFY(p94.L == 10.0f && p00.L > 0);
        const float chromaGap = std::hypot(10.0f, 40.0f) - std::hypot(20.0f, 20.0f);
        QVERIFY(p76.C == chromaGap && p94.C > 0 && p00.C > 0);
        // CMC reads sample minus reference.
        float dL, dC, dH, dHraw;
        DeltaE_CMC_lc(light, dark, &dL, &dC, &dH, &dHraw, 1, 1);
        QVERIFY(dL < 0 && dC < 0 && dH > 0 && dHraw > dH * 0.1f);

        // The unit lightness weight leaves the lightness difference as it is.
        LCHCol pL{};
        DeltaE2000L(LABCol{70, 0, 0}, LABCol{40, 0, 0}, &pL);
        QCOMPARE(pL.L, 30.0f);
        QVERIFY(DeltaE2000(LABCol{70, 0, 0}, LABCol{40, 0, 0}, nullptr, false) < 30.0f);
    }

    void hueAngleDifference()
    {
        // Hues 10 and 350 degrees, the long way round.
        const float r = 30;
        const LABCol h10{50, r * std::cos(10 * 0.017453292f), r * std::sin(10 * 0.017453292f)};
        const LABCol h350{50, r * std::cos(350 * 0.017453292f), r * std::sin(350 * 0.017453292f)};
        const LCHCol d = DeltaLCH(h10, h350);
        QVERIFY2(std::fabs(d.h + 340.0f) < 1e-3f, qPrintable(QString::number(d.h)));
        QVERIFY(std::fabs(d.C) < 1e-4f);
        float dH = -1;
        const float dE = DeltaE(h10, h350, &dH);
        QVERIFY(std::fabs(dH - dE) < 1e-3f); // a pure hue difference
        QVERIFY(std::fabs(dE - 2 * r * std::sin(10 * 0.017453292f)) < 1e-3f);
    }

    void cmcWeights_data()
    {
        QTest::addColumn<LABCol>("ref");
        QTest::addColumn<double>("SL");
        QTest::addColumn<double>("T");
        auto at = [](float L, float C, float hDeg) {
            return LABCol{L, C * std::cos(hDeg * 0.0174532925f), C * std::sin(hDeg * 0.0174532925f)};
        };
        QTest::newRow("dark reference") << at(10, 20, 90) << 0.511 << 0.36 + std::fabs(0.4 * std::cos(125 * M_PI / 180));
        // A reference whose hue comes out exactly 164 degrees: step b down from the rounded
        // point until the library's own hue (DeltaLCH against a grey) reaches 164.
        LABCol at164 = at(50, 20, 164);
        while (DeltaLCH(at164, LABCol{50, 0, 0}).h < 164.0f)
            at164.b = std::nextafter(at164.b, 0.0f);
        QVERIFY(DeltaLCH(at164, LABCol{50, 0, 0}).h == 164.0f);
        QTest::newRow("hue 164 starts the band") << at164 << 0.040975 * 50 / (1 + 0.01765 * 50)
                                                  << 0.56 + std::fabs(0.2 * std::cos(332 * M_PI / 180));
        QTest::newRow("hue 163.9 below it") << at(50, 20, 163.9f) << 0.040975 * 50 / (1 + 0.01765 * 50)
                                             << 0.36 + std::fabs(0.4 * std::cos(198.9 * M_PI / 180));
        QTest::newRow("hue 345 rounds into it") << at(50, 20, 345) << 0.040975 * 50 / (1 + 0.01765 * 50)
                                                 << 0.56 + std::fabs(0.2 * std::cos(513 * M_PI / 180));
    }
    void cmcWeights()
    {
        QFETCH(LABCol, ref);
        QFETCH(double, SL);
        QFETCH(double, T);
        // A pure lightness step shows SL; a pure hue step (same chroma) shows SH and so T.
        float dL;
        DeltaE_CMC_lc(ref, LABCol{ref.L + 1, ref.a, ref.b}, &dL, nullptr, nullptr, nullptr, 1, 1);
        QVERIFY2(std::fabs(dL - 1 / SL) < 1e-4 * (1 / SL), qPrintable(QString::number(dL)));

        const double C = std::hypot(ref.a, ref.b);
        const double SC = 0.0638 * C / (1 + 0.0131 * C) + 0.638;
        const double F = std::sqrt(std::pow(C, 4) / (std::pow(C, 4) + 1900));
        const double SH = SC * (F * T + 1 - F);
        const float turn = 0.001f;
        const LABCol turned{ref.L, ref.a * std::cos(turn) - ref.b * std::sin(turn), ref.a * std::sin(turn) + ref.b * std::cos(turn)};
        float dH, dHraw;
        DeltaE_CMC_lc(ref, turned, nullptr, nullptr, &dH, &dHraw, 1, 1);
        QVERIFY2(std::fabs(dH - dHraw / SH) < 2e-3 * dH, qPrintable(QString::number(dH * SH / dHraw)));
    }

    void hunterAndFmc2()
    {
        const XYZCol white{96.422f, 100.0f, 82.521f};
        const XYZCol c1{40, 35, 20}, c2{38, 36, 25};
        LABCol h1{}, h2{};
        XYZ2HunterLab(&c1, &h1, &white);
        XYZ2HunterLab(&c2, &h2, &white);
        QCOMPARE(DeltaE_Hunter(c1, c2, white), std::sqrt((h1.L - h2.L) * (h1.L - h2.L) + (h1.a - h2.a) * (h1.a - h2.a) +
                                                         (h1.b - h2.b) * (h1.b - h2.b)));
        QCOMPARE(DeltaE_Hunter(c1, c1, white), 0.0f);

        float rg, yb, dL, dC;
        const float fmc = DeltaE_FMC2(c1, c2, &rg, &yb, &dL, &dC);
        QVERIFY(fmc > 0);
        QVERIFY(std::fabs(dC - std::hypot(rg, yb)) < 1e-5f * (1 + dC));
        QVERIFY(std::fabs(fmc - std::sqrt(dL * dL + dC * dC)) < 1e-5f * (1 + fmc));
        QVERIFY(std::fabs(DeltaE_FMC2(c1, c2) - fmc) < 1e-4f * fmc);
        QCOMPARE(DeltaE_FMC2(c1, c1), 0.0f);
        // A pure luminance step of a neutral shows up as lightness only.
        const XYZCol grey{48.211f, 50, 41.2605f}, lighter{48.211f * 1.1f, 55, 41.2605f * 1.1f};
        DeltaE_FMC2(grey, lighter, &rg, &yb, &dL, &dC);
        QVERIFY2(dL > 0 && dC < 0.05f * dL, qPrintable(QStringLiteral("%1 %2").arg(dL).arg(dC)));
    }

    void spectralDifference()
    {
        SPECTRUM s1{}, s2{};
        s1.start = s2.start = 400;
        s1.end = s2.end = 420;
        s1.step = s2.step = 10;
        const double a[3] = {10, 20, 30}, b[3] = {12, 17, 30};
        for (int k = 0; k < 3; ++k) {
            s1.values[k] = a[k];
            s2.values[k] = b[k];
        }
        QCOMPARE(DeltaSp(&s1, &s2), 5.0f / 3.0f);
        QCOMPARE(DeltaSp(&s1, &s1), 0.0f);

        s1.end = s2.end = 400; // one sample
        QCOMPARE(DeltaSp(&s1, &s2), 2.0f);

        // Read on the first spectrum's grid only, never beyond the record.
        s1.start = 300;
        s1.end = 2000;
        s1.step = 1;
        QVERIFY(std::isfinite(DeltaSp(&s1, &s2)));
        SPECTRUM none{};
        QVERIFY(std::isnan(DeltaSp(&none, &s2)));
    }

    void pairStatistics()
    {
        const G_COLOR three[3] = {patchWithLab({50, 0, 0}), patchWithLab({53, 4, 0}), patchWithLab({50, 0, 10})};
        DeltaEStats st = DeltaE(three, 3);
        QCOMPARE(st.max, std::sqrt(9.0f + 16.0f + 100.0f));
        QCOMPARE(st.mean, (5.0f + 10.0f + std::sqrt(125.0f)) / 3.0f);
        for (float u : st.unused)
            QCOMPARE(u, 0.0f);
        const DeltaEStats st94 = DeltaE96(three, 3);
        QCOMPARE(st94.max, std::max({DeltaE96(three[0].lab, three[1].lab), DeltaE96(three[0].lab, three[2].lab),
                                     DeltaE96(three[1].lab, three[2].lab)}));
        const DeltaEStats cmc = DeltaE_CMC(three, 3);
        QCOMPARE(cmc.max, std::max({DeltaE_CMC(three[0].lab, three[1].lab), DeltaE_CMC(three[0].lab, three[2].lab),
                                    DeltaE_CMC(three[1].lab, three[2].lab)}));

        st = DeltaE(three, 1);
        QVERIFY(std::isnan(st.mean));
        QCOMPARE(st.max, 0.0f);

        // 400 patches make 79800 pairs, more than a 16-bit count holds.
        std::vector<G_COLOR> many(400);
        for (size_t i = 0; i < many.size(); ++i)
            many[i] = patchWithLab({i % 2 ? 60.0f : 50.0f, 0, 0});
        st = DeltaE(many.data(), static_cast<short>(many.size()));
        QCOMPARE(st.max, 10.0f);
        QVERIFY2(std::fabs(st.mean - 10.0f * 200 * 200 / 79800) < 1e-3f, qPrintable(QString::number(st.mean)));
    }
};

QTEST_APPLESS_MAIN(TestDifferences)
#include "tst_differences.moc"
