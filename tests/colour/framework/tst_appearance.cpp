/*
 * Tests the colour appearance code, the TM-30-15 colour rendition code and a converter that turns
 * tab-separated spreadsheet exports into C header tables. The general CIECAM02 model is checked
 * forward and back against published examples, round trips and Little CMS, and the CAM02-UCS path
 * of the alternative class is checked against the general model's J, C and h. Rendition tests
 * cover standard lights, result codes, polygon outputs and the verbose trace, which captureStderr
 * reads from the standard error stream. Converter tests write exports with exportText into
 * temporary folders, parse them and compare the headers written back, including the committed CES
 * table byte for byte.
 */
#include "colour/framework/appearance/Qv_CIECAM02.h"
#include "colour/framework/appearance/Qv_CIECAM02_alt.h"
#include "colour/framework/appearance/Qv_ColorRendition_TM3015.h"
#include "colour/framework/spectra/Qv_CIEStandardIF.h"

#include <QTemporaryDir>
#include <lcms2.h>
#include <QTemporaryFile>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>

// The committed table itself, to feed the converter with the numbers it was made from.
#include "colour/framework/appearance/Qv_ColorRendition_TM3015_CES.h"

using Spectrum = std::unique_ptr<Qv_ColorSpectrumIF>;
using Table = QVector<QVector<double>>;
using Rendition = std::unique_ptr<Qv_ColorRendition_TM3015IF>;

namespace {

// Absolute difference, bounds included; a NaN on either side makes the comparison false, so NaN
// results fail the checks that use this.
bool near(double a, double b, double tol)
{
    return std::fabs(a - b) <= tol;
}

// Failure message with ten significant digits, so a difference in the fourth decimal still shows
// in the test log.
QByteArray text(double a, double b)
{
    return QByteArray::number(a, 'g', 10) + " / expected " + QByteArray::number(b, 'g', 10);
}

// The CAM02-UCS coordinates of Luo, Cui and Li (2006) from J, C, h of the general model.
void ucsFromJCh(double J, double C, double h, double FL, double* Jab)
{
    // M is the colourfulness C·FL^0.25 and M' its logarithmic compression; J' = 1.7J/(1 + 0.007J)
    // keeps J = 100 at 170/1.7 = 100. The hue is in degrees and is turned into radians for a' and
    // b'.
    const double M = C * std::pow(FL, 0.25);
    const double Mp = std::log(1.0 + 0.0228 * M) / 0.0228;
    Jab[0] = 1.7 * J / (1.0 + 0.007 * J);
    Jab[1] = Mp * std::cos(h * M_PI / 180.0);
    Jab[2] = Mp * std::sin(h * M_PI / 180.0);
}

// The default grid is 380 to 780 nm with 401 samples, one per nanometre; the factory's pointer is
// handed to a unique_ptr so each test frees it.
Spectrum makeIlluminant(int id, double lo = 380, double hi = 780, int n = 401)
{
    return Spectrum(Qv_CIEStandardIF::createIlluminant(Qv_ColorimetryIF::eIlluminant(id), lo, hi, n));
}

Qv_ColorSpectrum blackbody(double T)
{
    // The cast takes the factory's object to be a Qv_ColorSpectrum; without one, a default
    // spectrum comes back, which callers test with isValid.
    Spectrum p(Qv_CIEStandardIF::createPlanck(T, 380, 780, 401));
    return p ? *static_cast<Qv_ColorSpectrum*>(p.get()) : Qv_ColorSpectrum();
}

// What the code writes to the standard error stream while it runs.
QByteArray captureStderr(const std::function<void()>& run)
{
    // If the temporary file cannot be opened nothing is redirected and the result is empty.
    QTemporaryFile file;
    if (!file.open())
        return QByteArray();
    // Flushing first keeps output buffered before the call out of the file.
    std::fflush(stderr);
    // dup keeps the original descriptor 2 so it can be put back once run returns.
    const int saved = dup(2);
    dup2(file.handle(), 2);
    run();
    // Flushing again pushes what run left in the stdio buffer into the file before descriptor 2 is
    // restored.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // Writes went through the descriptor and moved its offset, so the read starts again from the
    // beginning.
    file.seek(0);
    return file.readAll();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array, which the tests treat as a failure.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // True only when every byte went out.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A tab-separated export: one line per wavelength, the values of every row in columns.
QByteArray exportText(int first, int step, const Table& rows, int decimals, bool comma)
{
    QByteArray out;
    for (int k = 0; k < rows.first().size(); ++k) {
        out += QByteArray::number(first + k * step);
        for (const QVector<double>& row : rows) {
            // Fixed decimals; with comma set, only the values get a decimal comma, the wavelength
            // stays an integer.
            QByteArray v = QByteArray::number(row.at(k), 'f', decimals);
            if (comma)
                v.replace('.', ',');
            out += '\t' + v;
        }
        // CR LF ends every line, the last one included.
        out += "\r\n";
    }
    return out;
}

Table cesTable()
{
    // Copies the compiled-in cCES array into a table, one row of cCES_numSamples values per
    // sample.
    Table t(cCES_count);
    for (int i = 0; i < cCES_count; ++i)
        for (int k = 0; k < cCES_numSamples; ++k)
            t[i].append(cCES[i][k]);
    return t;
}

Table smallTable(int rows, int length)
{
    // Every cell is r·1000 + k + 0.25, so a value tells its row and column: row 2 at k = 400 is
    // 2400.25, row 1 at k = 1 is 1001.25.
    Table t(rows);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < length; ++k)
            t[r].append(r * 1000 + k + 0.25);
    return t;
}

} // namespace

// Slots run in their declared order, each _data slot feeding its test one call per row: general
// model first, then UCS, rendition and converter.
class TestAppearance : public QObject
{
    Q_OBJECT
private slots:
    void inverseMatrices();
    void publishedExamples_data();
    void publishedExamples();
    void roundTrip_data();
    void roundTrip();
    void againstLittleCms_data();
    void againstLittleCms();
    void whiteAndBlack();
    void hueWrapsAround();
    void surroundInterpolation();
    void discountingIlluminant();

    void ucsAgainstGeneralModel_data();
    void ucsAgainstGeneralModel();
    void ucsWhiteAndNullPointers();
    void matrixHelpers();

    void renditionOfStandardLights_data();
    void renditionOfStandardLights();
    void renditionOnACoarseGrid();
    void referenceIlluminant();
    void renditionFailures();
    void renditionOutputs();
    void renditionVerbose();
    void renditionFactories();

    void converterReproducesTheSampleTable();
    void converterReaderFailures_data();
    void converterReaderFailures();
    void converterObserversAndTestSamples();
    void converterFolder();
};

void TestAppearance::inverseMatrices()
{
    // The model's inverse matrix entries, compared to fixed double constants.
    QCOMPARE(Qv_CIECAM02::imxr, 1.096123820835514);
    QCOMPARE(Qv_CIECAM02::imxg, -0.2788690002182872);
    QCOMPARE(Qv_CIECAM02::imxb, 0.18274517938277304);
    QCOMPARE(Qv_CIECAM02::imxl, 1.910196834052035);
    QCOMPARE(Qv_CIECAM02::imxm, -1.112123892787875);
    QCOMPARE(Qv_CIECAM02::imxs, 0.2019079567674994);
    // QCOMPARE on doubles compares relatively, which fails on a value next to zero, so the
    // near-zero entries are compared as 1 + x against 1.
    QCOMPARE(Qv_CIECAM02::imzl + 1.0, 1.0);
    QCOMPARE(Qv_CIECAM02::imzm + 1.0, 1.0);
    QCOMPARE(Qv_CIECAM02::imzs, 1.0);

    // The alternative model's inverses agree with them.
    double inv[3][3];
    // invert fills inv from the alternative class's matrix; two diagonal entries are matched to
    // the general model within 1e-15.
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

// Each row sets white, adapting luminance, background and an average surround, converts in single
// precision and converts the result back.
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
    // J and C within 2e-3; the hue tolerance comes per row because the grey sample's chroma of
    // about 0.1 leaves its hue loose.
    QVERIFY2(near(J, jch[0], 2e-3), text(J, jch[0]).constData());
    QVERIFY2(near(C, jch[1], 2e-3), text(C, jch[1]).constData());
    QVERIFY2(near(h, jch[2], hueTolerance), text(h, jch[2]).constData());

    float X, Y, Z;
    cam.jch2xyz(J, C, h, X, Y, Z);
    // The inverse of the model's own output must land within 1e-3 of the sample; only X is named
    // in the message.
    QVERIFY2(near(X, xyz[0], 1e-3) && near(Y, xyz[1], 1e-3) && near(Z, xyz[2], 1e-3), text(X, xyz[0]).constData());
}

void TestAppearance::roundTrip_data()
{
    // One row for each surround value from Dark to Average, crossed with the six colours.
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
    // The surround whose value is 1 runs at LA 16, every other at 64, so more than one adapting
    // luminance is covered.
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
    // D50 white; the background stays at the class's default.
    cam.setWhite(96.422, 100.0, 82.521);
    cam.setAdaptingLuminance(LA);
    cam.setRelativeLuminanceSurround(Qv_CIECAM02::LuminanceSurround(surround));

    float J, C, h;
    cam.xyz2jch(float(xyz[0]), float(xyz[1]), float(xyz[2]), J, C, h);
    // Every colour here has some chroma and a hue in [0, 360); a zero C would fail this.
    QVERIFY(J > 0.0f && C > 0.0f && h >= 0.0f && h < 360.0f);
    float X, Y, Z;
    cam.jch2xyz(J, C, h, X, Y, Z);
    // The tolerance grows with Y: the sRGB green at Y 71.52 may miss by 2e-4 × 72.52 ≈ 0.0145.
    const double tol = 2e-4 * (1.0 + xyz[1]);
    QVERIFY2(near(X, xyz[0], tol), text(X, xyz[0]).constData());
    QVERIFY2(near(Y, xyz[1], tol), text(Y, xyz[1]).constData());
    QVERIFY2(near(Z, xyz[2], tol), text(Z, xyz[2]).constData());
}

void TestAppearance::againstLittleCms_data()
{
    QTest::addColumn<int>("surround");
    QTest::addColumn<QVector<double>>("white");
    QTest::addColumn<double>("LA");
    QTest::addColumn<double>("Yb");

    const QVector<double> d65 = {95.047, 100.0, 108.883};
    const QVector<double> d50 = {96.422, 100.0, 82.521};
    QTest::newRow("average, D65") << int(Qv_CIECAM02::Average) << d65 << 64.0 << 20.0;
    QTest::newRow("average, D50, dim light, bright background") << int(Qv_CIECAM02::Average) << d50 << 4.0 << 50.0;
    QTest::newRow("average, white Y 90") << int(Qv_CIECAM02::Average) << QVector<double>{98.88, 90.0, 32.03} << 200.0
                                         << 18.0;
}

// Each row builds Little CMS viewing conditions and a Qv_CIECAM02 with the same white, LA, Yb and
// surround, then compares the two on six colours.
void TestAppearance::againstLittleCms()
{
    QFETCH(int, surround);
    QFETCH(QVector<double>, white);
    QFETCH(double, LA);
    QFETCH(double, Yb);

    // Little CMS carries its own implementation of the model: an independent check. (Its dim
    // and dark surrounds use other induction factors, so only the average one is compared.)
    cmsViewingConditions vc;
    vc.whitePoint = {white[0], white[1], white[2]};
    vc.Yb = Yb;
    vc.La = LA;
    // Maps the test's surround to Little CMS's constants; every row in the data uses the average
    // one.
    vc.surround = surround == Qv_CIECAM02::Average ? AVG_SURROUND
                : surround == Qv_CIECAM02::Dim     ? DIM_SURROUND
                                                   : DARK_SURROUND;
    // D_CALCULATE lets Little CMS work out the degree of adaptation itself from its inputs.
    vc.D_value = D_CALCULATE;
    cmsHANDLE lcms = cmsCIECAM02Init(nullptr, &vc);
    QVERIFY(lcms);

    Qv_CIECAM02 cam;
    cam.setWhite(white[0], white[1], white[2]);
    cam.setAdaptingLuminance(LA);
    cam.setRelativeLuminanceBackground(Yb);
    cam.setRelativeLuminanceSurround(Qv_CIECAM02::LuminanceSurround(surround));

    const double colours[][3] = {{41.24, 21.26, 1.93}, {35.76, 71.52, 11.92}, {18.05, 7.22, 95.05},
                                 {19.0, 20.0, 21.8},   {60.0, 40.0, 80.0},    {5.0, 4.0, 2.0}};
    for (const auto& c : colours) {
        const cmsCIEXYZ xyz{c[0], c[1], c[2]};
        cmsJCh ref;
        cmsCIECAM02Forward(lcms, &xyz, &ref);
        float J, C, h;
        cam.xyz2jch(float(c[0]), float(c[1]), float(c[2]), J, C, h);
        QVERIFY2(near(J, ref.J, 1e-3), text(J, ref.J).constData());
        // Chroma tolerance is relative, 1e-3 × (1 + C), so vivid colours get proportionally more
        // room.
        QVERIFY2(near(C, ref.C, 1e-3 * (1.0 + ref.C)), text(C, ref.C).constData());
        QVERIFY2(near(h, ref.h, 2e-3), text(h, ref.h).constData());

        // The inverse takes Little CMS's appearance back to the sample.
        float X, Y, Z;
        cam.jch2xyz(float(ref.J), float(ref.C), float(ref.h), X, Y, Z);
        const double tol = 2e-4 * (1.0 + c[1]);
        QVERIFY2(near(X, c[0], tol) && near(Y, c[1], tol) && near(Z, c[2], tol), text(Z, c[2]).constData());
    }
    // Releases the Little CMS handle made by cmsCIECAM02Init.
    cmsCIECAM02Done(lcms);
}

// White and black at the model's defaults beside a D65 white.
void TestAppearance::whiteAndBlack()
{
    Qv_CIECAM02 cam;
    cam.setWhite(95.047, 100.0, 108.883);
    float J, C, h;
    cam.xyz2jch(95.047f, 100.0f, 108.883f, J, C, h);
    // The white maps to J = 100 whatever the degree of adaptation.
    QCOMPARE(J, 100.0f);
    // D is below 1 at 100 cd/m², so the white keeps a little chroma.
    QVERIFY2(near(C, 1.228, 2e-3), text(C, 1.228).constData());

    cam.xyz2jch(0.0f, 0.0f, 0.0f, J, C, h);
    // Black gives J and C at zero and a hue of exactly 0, not NaN.
    QVERIFY(J >= 0.0f && J < 1e-6f);
    QVERIFY(C >= 0.0f && C < 1e-6f);
    QCOMPARE(h, 0.0f);

    float X, Y, Z;
    // J of 0, or below 0, gives black for any hue; NaN would fail the fabs checks.
    for (float hue : {0.0f, 123.0f, 300.0f}) {
        cam.jch2xyz(0.0f, 50.0f, hue, X, Y, Z);
        QVERIFY(std::fabs(X) < 1e-4f && std::fabs(Y) < 1e-4f && std::fabs(Z) < 1e-4f);
        cam.jch2xyz(-5.0f, 20.0f, hue, X, Y, Z);
        QVERIFY(std::fabs(X) < 1e-4f && std::fabs(Y) < 1e-4f && std::fabs(Z) < 1e-4f);
    }
}

// A hue of -10 must act like 350, and hues all round the circle must come back within 0.01 degree.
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
        // The difference is folded into [-180, 180): a hue of 359.996 against 0 gives (359.996 +
        // 180) mod 360 − 180 = −0.004, not 359.996.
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
    // J = 100·(A/Aw)^(c·z), so ln(J/100) scales with c; the test expects c of 0.64 at 1.5 and 0.69
    // at 2.0, and Nc of 0.95 against 1.0 for the chroma.
    QVERIFY(near(std::log(J15 / 100.0) / std::log(J2 / 100.0), 0.64 / 0.69, 1e-5));
    QVERIFY(near(C15 / C2, std::pow(0.95, 0.9) * std::sqrt(double(J15) / J2), 1e-5));

    // Out of range values are clamped; whole values agree with the named conditions.
    const struct {
        double value;
        Qv_CIECAM02::LuminanceSurround named;
    } cases[] = {{3.0, Qv_CIECAM02::Average}, {2.0, Qv_CIECAM02::Average}, {1.0, Qv_CIECAM02::Dim},
                 {-1.0, Qv_CIECAM02::Dark}, {0.0, Qv_CIECAM02::Dark}};
    for (const auto& c : cases) {
        // Both objects keep the class's default white, so only the surround separates them.
        Qv_CIECAM02 a, b;
        a.setRelativeLuminanceSurround(c.value);
        b.setRelativeLuminanceSurround(c.named);
        float Ja, Ca, ha, Jb, Cb, hb;
        a.xyz2jch(30.0f, 25.0f, 10.0f, Ja, Ca, ha);
        b.xyz2jch(30.0f, 25.0f, 10.0f, Jb, Cb, hb);
        QVERIFY2(near(Ja, Jb, 1e-4) && near(Ca, Cb, 1e-4) && near(ha, hb, 1e-3), QByteArray::number(c.value).constData());
    }
}

// Full discounting (D = 1) leaves the white achromatic; a later setter must bring back the
// computed D.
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
    // The same 1.228 whiteAndBlack expects at the default, so discounting does not outlast the
    // next setter.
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

// The general model in single precision under LA 100, Yb 20 and D = 1 gives J, C and h, which
// ucsFromJCh turns into the expected J', a', b' with a fixed FL.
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
    // −1 everywhere shows whether XYZ2JabUCS wrote every component.
    double jab[3] = {-1, -1, -1};
    QVERIFY(ucs.XYZ2JabUCS(xyz.constData(), white.constData(), jab));
    // 2e-3 leaves room for the general model's single precision against the alternative's double.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(near(jab[i], expected[i], 2e-3), text(jab[i], expected[i]).constData());

    // Scale does not matter: only the ratio of sample to white enters.
    double scaled[3];
    // The scalar overload, with sample and white both divided by 100, must agree within 1e-9.
    QVERIFY(ucs.XYZ2JabUCS(xyz[0] / 100, xyz[1] / 100, xyz[2] / 100, white[0] / 100, white[1] / 100,
                           white[2] / 100, &scaled[0], &scaled[1], &scaled[2]));
    for (int i = 0; i < 3; ++i)
        QVERIFY(near(scaled[i], jab[i], 1e-9));
}

void TestAppearance::ucsWhiteAndNullPointers()
{
    Qv_CIECAM02_alt ucs;
    const double white[3] = {95.047, 100.0, 108.883};
    // Sevens show the outputs were written.
    double jab[3] = {7, 7, 7};
    QVERIFY(ucs.XYZ2JabUCS(white, white, jab));
    QVERIFY(near(jab[0], 100.0, 1e-9));
    // The HPE rows sum to 1.00001 rather than 1, which leaves the white a trace of colour.
    QVERIFY2(std::hypot(jab[1], jab[2]) < 0.01, text(jab[1], jab[2]).constData());

    // Black: J' = 0 without a stray hue or NaN.
    const double black[3] = {0, 0, 0};
    QVERIFY(ucs.XYZ2JabUCS(black, white, jab));
    // Black gives J' at zero with a' and b' near zero.
    QVERIFY(jab[0] >= 0.0 && jab[0] < 1e-6 && std::fabs(jab[1]) < 1e-9 && std::fabs(jab[2]) < 1e-9);

    double untouched[3] = {7, 8, 9};
    // A null white or sample returns false and leaves the output untouched.
    QVERIFY(!ucs.XYZ2JabUCS(white, nullptr, untouched));
    QVERIFY(!ucs.XYZ2JabUCS(nullptr, white, untouched));
    QCOMPARE(untouched[0], 7.0);
    QCOMPARE(untouched[1], 8.0);
    QCOMPARE(untouched[2], 9.0);
    // A null output with valid inputs still returns true; the scalar overload accepts null for a'
    // and b' and writes J' alone.
    QVERIFY(ucs.XYZ2JabUCS(white, white, nullptr));
    double J = -1;
    QVERIFY(ucs.XYZ2JabUCS(95.047, 100.0, 108.883, 95.047, 100.0, 108.883, &J, nullptr, nullptr));
    QVERIFY(near(J, 100.0, 1e-9));

    const double p[3] = {50, 3, -4};
    // deltaE is Euclidean: (50, 3, −4) against (50, 0, 0) gives √(9 + 16) = 5, and a null point
    // gives −1.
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
    // Along the first row: 2·(3·4 − 0·1) − 0 + 1·(1·1 − 3·0) = 24 + 1 = 25.
    QCOMPARE(Qv_CIECAM02_alt::det(m), 25.0);
    double inv[3][3];
    QVERIFY(Qv_CIECAM02_alt::invert(m, inv));
    for (int i = 0; i < 3; ++i) {
        double col[3] = {m[0][i], m[1][i], m[2][i]};
        // Input and output are the same array, so mult must read all of col before writing;
        // inverse times column i of m must be column i of the identity.
        Qv_CIECAM02_alt::mult(inv, col, col); // in place
        for (int j = 0; j < 3; ++j)
            QVERIFY(near(col[j], i == j ? 1.0 : 0.0, 1e-12));
    }

    // A zero row makes the determinant 0: invert returns false and leaves every 9 in out.
    const double singular[3][3] = {{1, 2, 3}, {0, 0, 0}, {4, 5, 6}};
    double out[3][3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    QVERIFY(!Qv_CIECAM02_alt::invert(singular, out));
    for (auto& row : out)
        for (double v : row)
            QCOMPARE(v, 9.0);
}

void TestAppearance::renditionOfStandardLights_data()
{
    QTest::addColumn<int>("illuminant");
    QTest::addColumn<double>("RfMin");
    QTest::addColumn<double>("RfMax");
    QTest::addColumn<double>("RgMin");
    QTest::addColumn<double>("RgMax");

    // F2: gamut index 86 as published; its mean colour difference of about 4.4 gives a
    // fidelity of about 67 on this method's scale (100 - 7.54 dE; the later 6.73 scale makes
    // the same light about 70). A and D65 render like their own reference.
    QTest::newRow("F2") << int(Qv_ColorimetryIF::illuminantF2) << 66.0 << 68.5 << 85.0 << 87.5;
    // A and D65 are their own references at these colour temperatures, so both indices sit at 100
    // within 0.1.
    QTest::newRow("A") << int(Qv_ColorimetryIF::illuminantA) << 99.9 << 100.1 << 99.9 << 100.1;
    QTest::newRow("D65") << int(Qv_ColorimetryIF::illuminantD65) << 99.9 << 100.1 << 99.9 << 100.1;
    // F11 has a wide fidelity band and a gamut index just above 100.
    QTest::newRow("F11, narrow-band") << int(Qv_ColorimetryIF::illuminantF11) << 75.0 << 81.0 << 99.0 << 104.0;
}

void TestAppearance::renditionOfStandardLights()
{
    QFETCH(int, illuminant);
    QFETCH(double, RfMin);
    QFETCH(double, RfMax);
    QFETCH(double, RgMin);
    QFETCH(double, RgMax);

    Spectrum light = makeIlluminant(illuminant);
    QVERIFY(light);
    // A light the factory accepts must give result 0 along with Rf, Rg and both polygons.
    Rendition tm(Qv_ColorRendition_TM3015IF::createTM_30_15(*light));
    QVERIFY(tm);
    double Rf = -1, Rg = -1;
    QPolygonF ref, tst;
    QCOMPARE(tm->colorRendition(&Rf, &Rg, &ref, &tst), 0);
    QVERIFY2(Rf >= RfMin && Rf <= RfMax, QByteArray::number(Rf).constData());
    QVERIFY2(Rg >= RgMin && Rg <= RgMax, QByteArray::number(Rg).constData());

    // Rg is the ratio of the two polygons' areas.
    double Ar = 0, At = 0;
    // The polygons close with 17 points, so i + 1 reaches 16; summing triangles fanned from the
    // origin gives each polygon's area.
    for (int i = 0; i < 16; ++i) {
        Ar += Qv_ColorRendition_TM3015::triangleArea(ref.at(i), ref.at(i + 1), QPointF());
        At += Qv_ColorRendition_TM3015::triangleArea(tst.at(i), tst.at(i + 1), QPointF());
    }
    // Relative tolerance of 1e-9 · Rg, so Rg must equal the ratio of the areas to rounding.
    QVERIFY(near(Rg, 100.0 * At / Ar, 1e-9 * Rg));
}

void TestAppearance::renditionOnACoarseGrid()
{
    // 400-700 nm by 10 nm: samples and observers follow the light's grid.
    for (int id : {int(Qv_ColorimetryIF::illuminantF2), int(Qv_ColorimetryIF::illuminantD65)}) {
        Spectrum fine = makeIlluminant(id);
        // 31 samples from 400 to 700 nm is a 10 nm step.
        Spectrum coarse = makeIlluminant(id, 400, 700, 31);
        Rendition a(Qv_ColorRendition_TM3015IF::createTM_30_15(*fine));
        Rendition b(Qv_ColorRendition_TM3015IF::createTM_30_15(*coarse));
        double Rf1, Rg1, Rf2, Rg2;
        QCOMPARE(a->colorRendition(&Rf1, &Rg1, nullptr, nullptr), 0);
        QCOMPARE(b->colorRendition(&Rf2, &Rg2, nullptr, nullptr), 0);
        // The coarse grid may move Rf by under 3 and Rg by under 3.5 against the 1 nm grid.
        QVERIFY2(std::fabs(Rf1 - Rf2) < 3.0 && std::fabs(Rg1 - Rg2) < 3.5,
                 (QByteArray::number(Rf2) + ' ' + QByteArray::number(Rg2)).constData());
    }
}

void TestAppearance::referenceIlluminant()
{
    Spectrum light = makeIlluminant(Qv_ColorimetryIF::illuminantF2);
    // The concrete class is built on the factory's spectrum so referenceSPD can be called on it.
    Qv_ColorRendition_TM3015 tm(*static_cast<Qv_ColorSpectrum*>(light.get()));
    Spectrum ybar(Qv_CIEStandardIF::createObserverY(Qv_ColorimetryIF::CIE_1931_2deg, 380, 780, 401));

    const Qv_ColorSpectrum p = tm.referenceSPD(4500);
    const Qv_ColorSpectrum mix = tm.referenceSPD(5000);
    const Qv_ColorSpectrum d = tm.referenceSPD(5500);
    for (const Qv_ColorSpectrum* s : {&p, &mix, &d}) {
        QCOMPARE(s->numSamples(), 401);
        // Every reference is scaled so its product with ȳ is 100, whatever its temperature.
        QVERIFY(near(s->sumProd(*ybar), 100.0, 1e-9));
    }
    // 4500 K: the blackbody alone; 5500 K: daylight alone; 5000 K: half of each.
    Spectrum planck(Qv_CIEStandardIF::createPlanck(4500, 380, 780, 401));
    Spectrum daylight(Qv_CIEStandardIF::createDaylight(5500));
    // kp and kd rescale the raw spectra to that same sum of 100 before comparing.
    const double kp = 100.0 / planck->sumProd(*ybar);
    const double kd = 100.0 / daylight->sumProd(*ybar);
    // Every 25th sample, 17 in all from 380 to 780 nm.
    for (int i = 0; i < 401; i += 25) {
        QVERIFY(near(p.at(i), planck->at(i) * kp, 1e-9));
        QVERIFY(near(d.at(i), daylight->at(i) * kd, 1e-9));
    }
    Spectrum p5(Qv_CIEStandardIF::createPlanck(5000, 380, 780, 401));
    Spectrum d5(Qv_CIEStandardIF::createDaylight(5000));
    const double kp5 = 100.0 / p5->sumProd(*ybar), kd5 = 100.0 / d5->sumProd(*ybar);
    for (int i = 0; i < 401; i += 25)
        QVERIFY(near(mix.at(i), 0.5 * p5->at(i) * kp5 + 0.5 * d5->at(i) * kd5, 1e-9));

    // Zero or negative temperatures give an empty spectrum, not a reference.
    QCOMPARE(tm.referenceSPD(0).numSamples(), 0);
    QCOMPARE(tm.referenceSPD(-100).numSamples(), 0);
}

void TestAppearance::renditionFailures()
{
    // −7 shows whether a failing call wrote its outputs.
    double Rf = -7, Rg = -7;
    QPolygonF ref, tst;

    Rendition empty(Qv_ColorRendition_TM3015IF::createTM_30_15());
    // Result 1 for an object without a light.
    QCOMPARE(empty->colorRendition(&Rf, &Rg, &ref, &tst), 1);

    // An invalid light empties the samples and observers.
    Spectrum f2 = makeIlluminant(Qv_ColorimetryIF::illuminantF2);
    Rendition tm(Qv_ColorRendition_TM3015IF::createTM_30_15(*f2));
    // A start above the end, and a null array of no samples, are refused and leave the object
    // unusable, again result 1.
    QVERIFY(!tm->setSpectrum(500, 400, QVector<double>{1, 1, 1}));
    QCOMPARE(tm->colorRendition(&Rf, &Rg, &ref, &tst), 1);
    QVERIFY(!tm->setSpectrum(400, 700, 0, static_cast<const double*>(nullptr)));
    QCOMPARE(tm->colorRendition(&Rf, &Rg, &ref, &tst), 1);

    // A light without luminance, and one too red for a colour temperature, have no reference.
    QVERIFY(tm->setSpectrum(380, 780, QVector<double>(401, 0.0)));
    // Result 4 when no reference can be found: an all-zero light and a 1000 K blackbody.
    QCOMPARE(tm->colorRendition(&Rf, &Rg, &ref, &tst), 4);
    const Qv_ColorSpectrum cold = blackbody(1000);
    QVERIFY(cold.isValid());
    QVERIFY(tm->setSpectrum(cold));
    QCOMPARE(tm->colorRendition(&Rf, &Rg, &ref, &tst), 4);
    // Negative samples are taken as 0, NaN leaves no luminance.
    QVector<float> nan(401, std::nanf(""));
    QVERIFY(tm->setSpectrum(380, 780, 401, nan.constData()));
    QCOMPARE(tm->colorRendition(&Rf, &Rg, &ref, &tst), 4);
    // Every call so far failed, so Rf, Rg and the polygons still hold what they started with.
    QCOMPARE(Rf, -7.0);
    QCOMPARE(Rg, -7.0);
    QVERIFY(ref.isEmpty() && tst.isEmpty());

    // A monochromatic light crowds the samples' hues together; whatever its result code, the
    // calculation ends cleanly.
    QVector<double> line(401, 0.0);
    line[200] = 1.0;
    QVERIFY(tm->setSpectrum(380, 780, line));
    const int code = tm->colorRendition(&Rf, &Rg, &ref, &tst);
    // Only the codes 0, 4 and 6 are accepted, whichever one comes back.
    QVERIFY(code == 0 || code == 4 || code == 6);
}

void TestAppearance::renditionOutputs()
{
    // A blackbody renders exactly like its own reference.
    const Qv_ColorSpectrum bb = blackbody(3000);
    Rendition tm(Qv_ColorRendition_TM3015IF::createTM_30_15(bb));
    double Rf = -1, Rg = -1;
    QCOMPARE(tm->colorRendition(&Rf, &Rg, nullptr, nullptr), 0);
    // A zero colour difference rescales to 10·ln(e^10 + 1) ≈ 100.00045, a little above 100.
    QVERIFY2(near(Rf, 10.0 * std::log(std::exp(10.0) + 1.0), 0.05), QByteArray::number(Rf).constData());
    QVERIFY2(near(Rg, 100.0, 0.05), QByteArray::number(Rg).constData());

    // All outputs null is accepted and still returns 0.
    QCOMPARE(tm->colorRendition(nullptr, nullptr, nullptr, nullptr), 0);

    // Only what is asked for is written; polygons grow by 17 points a call.
    double untouched = -1;
    QPolygonF ref, tst;
    // Polygons are appended to, not replaced: 17 points after one call, 34 after a second.
    QCOMPARE(tm->colorRendition(nullptr, nullptr, &ref, nullptr), 0);
    QCOMPARE(ref.size(), 17);
    QCOMPARE(ref.first(), ref.last());
    QCOMPARE(tm->colorRendition(&untouched, nullptr, &ref, &tst), 0);
    QCOMPARE(ref.size(), 34);
    QCOMPARE(tst.size(), 17);
    // Rf written through another pointer matches the first call's.
    QVERIFY(near(untouched, Rf, 1e-12));
    // The bins go round the hue circle in order, starting at hue 0.
    for (int i = 0; i < 16; ++i) {
        // Bin i must lie between i·π/8 and (i + 1)·π/8 radians, with 0.05 of slack at each edge.
        double h = std::atan2(tst.at(i).y(), tst.at(i).x());
        if (h < 0)
            h += 2 * M_PI;
        QVERIFY2(h >= i * M_PI / 8 - 0.05 && h < (i + 1) * M_PI / 8 + 0.05, QByteArray::number(i).constData());
    }

    // Area is taken without sign: the 3-4 right triangle gives 6 in either winding.
    QCOMPARE(Qv_ColorRendition_TM3015::triangleArea(QPointF(0, 0), QPointF(4, 0), QPointF(0, 3)), 6.0);
    QCOMPARE(Qv_ColorRendition_TM3015::triangleArea(QPointF(4, 0), QPointF(0, 0), QPointF(0, 3)), 6.0);
}

void TestAppearance::renditionVerbose()
{
    Spectrum f2 = makeIlluminant(Qv_ColorimetryIF::illuminantF2);
    Rendition tm(Qv_ColorRendition_TM3015IF::createTM_30_15(*f2));
    double Rf, Rg;
    // Nothing is printed until setVerbose(true).
    QCOMPARE(captureStderr([&] { tm->colorRendition(&Rf, &Rg, nullptr, nullptr); }), QByteArray());

    tm->setVerbose(true);
    const QByteArray out = captureStderr([&] { tm->colorRendition(&Rf, &Rg, nullptr, nullptr); });
    // split leaves an empty last element after the final newline, hence the trailing + 1: 125
    // elements, with the result at index 123.
    const QList<QByteArray> lines = out.split('\n');
    // White points, 99 samples, three fidelity lines, 16 bins, four gamut lines, the result.
    QCOMPARE(lines.size(), 1 + 99 + 3 + 16 + 4 + 1 + 1);
    QVERIFY(lines.at(0).contains("refXYZw = "));
    QVERIFY(lines.at(1).startsWith("Qv_ColorRendition_TM3015::colorRendition CES[ 1]   bin = "));
    QVERIFY(lines.at(99).contains("CES[99]"));
    // Index 100 is the first fidelity line, 101 holds Rf1 and 102 Rf; the bins run from 103 to 118
    // and the gamut lines from 119 to 122.
    QVERIFY(lines.at(101).contains("Rf1     = "));
    // The whole line shows Rf1 rounded half up, not the rescaled value.
    const double rf1 = lines.at(101).split('=').last().trimmed().toDouble();
    // Rf1 of 67.4 would print as int(67.9) = 67, right-justified to "  67".
    QCOMPARE(lines.at(102), "Qv_ColorRendition_TM3015::colorRendition           Rf      = " +
                                QByteArray::number(int(rf1 + 0.5)).rightJustified(4, ' '));
    QVERIFY(lines.at(103).startsWith("Qv_ColorRendition_TM3015::colorRendition bin[ 1]   refSize  = "));
    QCOMPARE(lines.at(122), "Qv_ColorRendition_TM3015::colorRendition           Rg      =   86");
    QCOMPARE(lines.at(123), "Qv_ColorRendition_TM3015::colorRendition    -->    SUCCESS");
    // Numbers with a decimal point whatever the user's locale.
    QVERIFY(lines.at(0).contains("100.00000"));
    QVERIFY(!out.contains(','));

    // A failed check still reports its result.
    Rendition empty(Qv_ColorRendition_TM3015IF::createTM_30_15());
    empty->setVerbose(true);
    QCOMPARE(captureStderr([&] { empty->colorRendition(&Rf, &Rg, nullptr, nullptr); }),
             "Qv_ColorRendition_TM3015::colorRendition    -->    ERROR -- Invalid Observer 2 deg\n");
}

void TestAppearance::renditionFactories()
{
    const double values[3] = {1, 1, 1};
    const float fvalues[3] = {1, 1, 1};
    // The factory gives no object for a start at 0, equal start and end, zero or negative counts,
    // or a NaN start.
    QVERIFY(!Rendition(Qv_ColorRendition_TM3015IF::createTM_30_15(0, 700, 3, values)));
    QVERIFY(!Rendition(Qv_ColorRendition_TM3015IF::createTM_30_15(700, 700, 3, values)));
    QVERIFY(!Rendition(Qv_ColorRendition_TM3015IF::createTM_30_15(400, 700, 0, values)));
    QVERIFY(!Rendition(Qv_ColorRendition_TM3015IF::createTM_30_15(400, 700, -1, fvalues)));
    QVERIFY(!Rendition(Qv_ColorRendition_TM3015IF::createTM_30_15(std::nan(""), 700, 3, fvalues)));

    // Made, with or without a usable light.
    Rendition a(Qv_ColorRendition_TM3015IF::createTM_30_15(400, 700, 3, fvalues));
    QVERIFY(a);
    double Rf;
    // Three flat samples from 400 to 700 nm are a light the calculation accepts.
    QCOMPARE(a->colorRendition(&Rf, nullptr, nullptr, nullptr), 0);
    // A reversed range and a default spectrum still make an object, but the calculation fails with
    // 1.
    Rendition b(Qv_ColorRendition_TM3015IF::createTM_30_15(700, 400, QVector<double>{1, 1}));
    QVERIFY(b);
    QCOMPARE(b->colorRendition(&Rf, nullptr, nullptr, nullptr), 1);
    Rendition c(Qv_ColorRendition_TM3015IF::createTM_30_15(Qv_ColorSpectrum()));
    QVERIFY(c);
    QCOMPARE(c->colorRendition(&Rf, nullptr, nullptr, nullptr), 1);

    // The same light through every entry gives the same result.
    const Qv_ColorSpectrum bb = blackbody(4000);
    // The 4000 K blackbody copied into double and float arrays for the array entries.
    QVector<double> v(401);
    QVector<float> f(401);
    for (int i = 0; i < 401; ++i) {
        v[i] = bb.at(i);
        f[i] = float(bb.at(i));
    }
    double r[4];
    Rendition viaVector(Qv_ColorRendition_TM3015IF::createTM_30_15(380, 780, v));
    Rendition viaDouble(Qv_ColorRendition_TM3015IF::createTM_30_15(380, 780, 401, v.constData()));
    Rendition viaFloat(Qv_ColorRendition_TM3015IF::createTM_30_15(380, 780, 401, f.constData()));
    Rendition viaSet(Qv_ColorRendition_TM3015IF::createTM_30_15());
    QVERIFY(viaSet->setSpectrum(bb));
    viaVector->colorRendition(&r[0], nullptr, nullptr, nullptr);
    viaDouble->colorRendition(&r[1], nullptr, nullptr, nullptr);
    viaFloat->colorRendition(&r[2], nullptr, nullptr, nullptr);
    viaSet->colorRendition(&r[3], nullptr, nullptr, nullptr);
    QCOMPARE(r[0], r[1]);
    QCOMPARE(r[0], r[3]);
    // The double entries agree exactly; the float copy loses precision, hence 1e-3.
    QVERIFY(near(r[0], r[2], 1e-3));
}

void TestAppearance::converterReproducesTheSampleTable()
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("ces.txt"));
    // Export with six decimals, decimal commas and CR LF, the first value of the first sample
    // reading 0,619470.
    const QString header = dir.filePath(QStringLiteral("ces.h"));
    // Exported with decimal commas and CR LF line ends, as a spreadsheet does.
    QVERIFY(writeAll(input, exportText(380, 1, cesTable(), 6, true)));
    QVERIFY(readAll(input).startsWith("380\t0,619470\t"));

    // Sized to the 99 rows of 401 samples the export holds.
    Table parsed(99, QVector<double>(401, 0.0));
    QVERIFY(Qv_ColorRendition_TM3015::parseCES(input, 380, parsed));
    QCOMPARE(parsed.at(0).at(0), 0.61947);
    QCOMPARE(parsed.at(0).at(400), 0.91514);
    QCOMPARE(parsed.at(98).at(0), 0.16958);

    // Written again, the numbers give the committed header byte for byte.
    Qv_ColorRendition_TM3015::writeCES(header, 380, 780, parsed);
    const QByteArray written = readAll(header);
    // The committed header is found from TARVIK_TEST_DATA; an empty read fails before the
    // comparison.
    const QByteArray committed =
        readAll(QStringLiteral(TARVIK_TEST_DATA "/../../colour/framework/appearance/Qv_ColorRendition_TM3015_CES.h"));
    QVERIFY(!committed.isEmpty());
    QVERIFY(written == committed);
    QVERIFY(written.startsWith("const int    cCES_count\t\t\t=  99;\nconst double cCES_minLambda\t\t= 380.0;\n"
                               "const double cCES_maxLambda\t\t= 780.0;\nconst int    cCES_numSamples\t= 401;\n\n"
                               "const double cCES[99][401] =\n{\n/*1*/\t{\t  0.619470,\t"));
    QVERIFY(written.contains(",\t// 380nm\n\t\t\t"));
    QVERIFY(written.endsWith("\t}\t// 780nm\n};\n"));
    // Of the 99 rows, all but the last end with "}," and the last with "}" alone.
    QCOMPARE(written.count("},\t// 780nm\n"), 98);
}

void TestAppearance::converterReaderFailures_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");

    // Three rows of 401 values, four decimals, decimal points, CR LF.
    const QByteArray good = exportText(380, 1, smallTable(3, 401), 4, false);
    QTest::newRow("as exported") << good << true;
    // Extra columns at the end of every line are accepted.
    QTest::newRow("extra columns ignored") << QByteArray(good).replace("\r\n", "\t9\t9\r\n") << true;
    QTest::newRow("heading line") << "nm\tS0\tS1\tS2\n" + good << false;
    QTest::newRow("short heading line") << "S0 S1 S2\n" + good << false;
    // A trailing empty line, or a heading, makes the file fail.
    QTest::newRow("blank line at the end") << good + "\n" << false;
    // The first three characters are the wavelength 380, replaced by 379 or 380.0.
    QTest::newRow("first wavelength 379") << "379" + good.mid(3) << false;
    QTest::newRow("wavelength not an integer") << "380.0" + good.mid(3) << false;
    // Cut before the 780 line, leaving 400 lines.
    QTest::newRow("one line missing") << good.left(good.lastIndexOf("780\t")) << false;
    QTest::newRow("one line too many") << good + "781\t1\t1\t1\n" << false;
    // Row 1's value at 381 nm, 1001.2500, turns into text starting "abc".
    QTest::newRow("value not a number") << QByteArray(good).replace("\t1001.25", "\tabc") << false;
    QTest::newRow("empty file") << QByteArray() << false;
}

void TestAppearance::converterReaderFailures()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s012.txt"));
    QVERIFY(writeAll(path, text));
    Table t(3, QVector<double>(401, 0.0));
    QCOMPARE(Qv_ColorRendition_TM3015::parseS012(path, 380, t), ok);
    if (ok) {
        // From smallTable: row 2 at 780 nm is 2400.25, row 0 at 380 nm is 0.25.
        QCOMPARE(t.at(2).at(400), 2400.25);
        QCOMPARE(t.at(0).at(0), 0.25);
    }
    // A missing file fails too.
    QVERIFY(!Qv_ColorRendition_TM3015::parseS012(dir.filePath(QStringLiteral("missing.txt")), 380, t));
}

void TestAppearance::converterObserversAndTestSamples()
{
    QTemporaryDir dir;

    // Observers: 2 deg x, y, z, an empty column, then 10 deg x, y, z.
    const Table obs = smallTable(6, 401);
    // Split at '\n', each piece keeps its '\r', so the lines still end in CR LF once joined; the
    // empty piece after the last line is skipped.
    QByteArray text = exportText(380, 1, obs, 6, false);
    QByteArray withGap;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        QList<QByteArray> f = line.split('\t');
        // Field 0 is the wavelength and 1 to 3 the 2 deg columns, so the empty field comes before
        // the 10 deg ones.
        f.insert(4, QByteArray());
        withGap += f.join('\t') + '\n';
    }
    const QString obsPath = dir.filePath(QStringLiteral("obs.txt"));
    QVERIFY(writeAll(obsPath, withGap));
    QVector<Table> parsed(2, Table(3, QVector<double>(401, 0.0)));
    QVERIFY(Qv_ColorRendition_TM3015::parseObs(obsPath, 380, parsed));
    // parsed[1] holds the 10 deg observer, read from the columns after the gap: the source's rows
    // 3 to 5.
    QCOMPARE(parsed.at(1).at(0).at(5), obs.at(3).at(5));
    QCOMPARE(parsed.at(1).at(2).at(400), obs.at(5).at(400));

    const QString obsHeader = dir.filePath(QStringLiteral("obs.h"));
    Qv_ColorRendition_TM3015::writeObs(obsHeader, 380, 780, parsed);
    const QByteArray h = readAll(obsHeader);
    QVERIFY(h.startsWith("const double cCIEStandard_Obs_minLambda\t\t= 380.0;\n"
                         "const double cCIEStandard_Obs_maxLambda\t\t= 780.0;\n"
                         "const int    cCIEStandard_Obs_numSamples\t= 401;\n\n"
                         "const double cCIEStandard_Obs_2deg_X[401] =\n\t{\t  0.250000,\t"));
    for (const char* name : {"2deg_Y", "2deg_Z", "10deg_X", "10deg_Y", "10deg_Z"})
        QVERIFY(h.contains(QByteArray("\nconst double cCIEStandard_Obs_") + name + "[401] =\n\t{\t"));
    QVERIFY(h.contains(",\t// 380nm\n\t\t "));
    // Each of the six arrays ends with the 780 nm mark.
    QCOMPARE(h.count("\t};\t// 780nm\n"), 6);

    // Test colour samples: 81 lines at 5 nm.
    const Table tcs = smallTable(14, 81);
    const QString tcsPath = dir.filePath(QStringLiteral("tcs.txt"));
    QVERIFY(writeAll(tcsPath, exportText(380, 5, tcs, 6, false)));
    Table t(14, QVector<double>(81, 0.0));
    QVERIFY(Qv_ColorRendition_TM3015::parseTCS(tcsPath, 380, 5, t));
    QCOMPARE(t, tcs);
    // The same file read with a 1 nm step fails.
    QVERIFY(!Qv_ColorRendition_TM3015::parseTCS(tcsPath, 380, 1, t)); // wrong step

    const QString tcsHeader = dir.filePath(QStringLiteral("tcs.h"));
    Qv_ColorRendition_TM3015::writeTCS(tcsHeader, 380, 5, 780, t);
    const QByteArray th = readAll(tcsHeader);
    QVERIFY(th.startsWith("const int    cTCS_count\t\t\t=  14;\n"));
    QVERIFY(th.contains("const double cTCS[14][81] =\n{\n/*1*/\t{\t"));
    // The marks at 380, 430 … 730 nm appear once in each of the 14 rows.
    for (int nm = 380; nm < 780; nm += 50)
        QCOMPARE(th.count("// " + QByteArray::number(nm) + "nm\n"), 14);
    QCOMPARE(th.count("// 780nm\n"), 14);
    QVERIFY(th.contains("/*14*/\t{\t"));
}

void TestAppearance::converterFolder()
{
    QTemporaryDir dir;
    // Daylight components read whole; the fluorescent table lacks its last line.
    QVERIFY(writeAll(dir.filePath(QStringLiteral("TM-30-15 S012.txt")), exportText(380, 1, smallTable(3, 401), 3, false)));
    const QByteArray f = exportText(380, 1, smallTable(12, 401), 3, false);
    QVERIFY(writeAll(dir.filePath(QStringLiteral("TM-30-15 F.txt")), f.left(f.lastIndexOf("780\t"))));
    // The conversion reads the fixed file names in the folder and writes a header only for each
    // input it could read.
    Qv_ColorRendition_TM3015IF::convertExcelToHeader(dir.path());

    const QByteArray s012 = readAll(dir.filePath(QStringLiteral("Qv_CIEStandard_S012.h")));
    QVERIFY(s012.startsWith("const int    cCIEStandard_S012_count\t\t=   3;\n"
                            "const double cCIEStandard_S012_minLambda\t= 380.0;\n"));
    QVERIFY(s012.contains("const double cCIEStandard_S012[3][401] =\n{\n/*S0*/\t{\t"));
    QVERIFY(s012.contains("/*S2*/\t{\t"));
    // Three decimals in the export come out with six in the header.
    QVERIFY(s012.contains("/*S0*/\t{\t  0.250000,\t  1.250000,\t")); // a decimal point in any locale
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Qv_CIEStandard_F.h"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Qv_ColorRendition_TM3015_CES.h"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Qv_CIEStandard_Obs.h"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Qv_ColorRendition_CRI_TCS.h"))));

    // A header that cannot be written is skipped without harm.
    Qv_ColorRendition_TM3015::writeF(dir.filePath(QStringLiteral("missing/f.h")), 380, 780, smallTable(12, 401));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing/f.h"))));
}

// Runs the tests with a core application, no GUI.
QTEST_GUILESS_MAIN(TestAppearance)
#include "tst_appearance.moc"
