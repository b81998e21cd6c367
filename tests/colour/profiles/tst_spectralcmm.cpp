// Spectral CMMs: the spectral-profile chain against the CIE framework's and the measurement
// library's weighting, its tag codecs against Little CMS, observer files, profile lists, and
// the CMM on the measurement library's tables.

#include "ProfileFixtures.h"

#include "colour/framework/spectra/Qv_CIEStandardIF.h"
#include "colour/framework/spectra/Qv_ColorSpectrumIF.h"
#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/maths/spectral/StandardTables.h"
#include "colour/profiles/spectral/IccFields.h"
#include "colour/profiles/spectral/MultiProcessTag.h"
#include "colour/profiles/spectral/Qv_SpectralCMMIF.h"
#include "colour/profiles/spectral/Qv_SpectralCMM_LCL.h"
#include "colour/profiles/spectral/Qv_SpectralCMM_LCMS.h"
#include "colour/profiles/spectral/SpectralChain.h"
#include "colour/profiles/spectral/SpectralFolderProfiles.h"
#include "colour/profiles/spectral/SpectralProfileBytes.h"
#include "colour/profiles/spectral/SpectralViewingConditions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <lcms2.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using C = Qv_ColorimetryIF;
using Intent = Qv_ColorWorldIF::eRenderingIntent;
using CMM = Qv_SpectralCMM_LCMS;

// QTest::addColumn and QFETCH can carry these enum types only once they are declared as metatypes;
// the data-driven tests below would not compile without these lines.
Q_DECLARE_METATYPE(Qv_ColorWorldIF::eRenderingIntent)
Q_DECLARE_METATYPE(Qv_ColorimetryIF::eIlluminant)
Q_DECLARE_METATYPE(Qv_ColorimetryIF::eObserver)

namespace {

// D50 with Y = 1 as plain doubles: the target white of the Bradford map, the illuminant and
// surround XYZ of built conditions, and what the c2sp matrix must turn the illuminant's white
// into.
const double kD50[3] = {0.96422, 1.0, 0.82521};
// The PCS white of Little CMS (and of ICC), against which the Lab profile's stage works.
const C::xyzColor kPcsWhite{0.9642, 1.0, 0.8249};
// The same D50 on the scale where Y = 100, for turning the measurement library's XYZ, which comes
// on that scale, into Lab.
const C::XYZColor kD50White{96.422, 100.0, 82.521};

// Smooth reflectances on 400..700 nm by 10 nm.
QVector<double> reflectance(int kind)
{
    // 31 samples at 10 nm steps run from 400 to 400 + 10 * 30 = 700 nm.
    QVector<double> r(31);
    for (int i = 0; i < 31; ++i) {
        const double l = 400.0 + 10.0 * i;
        switch (kind) {
        // Kinds 0 and 1 are flat (a perfect reflector and an 18 % grey); 2 is a sigmoid rising
        // towards long wavelengths, 0.475 at 600 nm; 3 is a bump peaking at 0.8 at 540 nm; any
        // other kind falls with wavelength, 0.45 at 480 nm.
        case 0: r[i] = 1.0; break;
        case 1: r[i] = 0.18; break;
        case 2: r[i] = 0.05 + 0.85 / (1.0 + std::exp(-(l - 600.0) / 20.0)); break;
        case 3: r[i] = 0.1 + 0.7 * std::exp(-std::pow((l - 540.0) / 40.0, 2)); break;
        default: r[i] = 0.05 + 0.8 / (1.0 + std::exp((l - 480.0) / 20.0)); break;
        }
    }
    return r;
}

// Viewing conditions of the 2° observer and a CIE illuminant, both on 380..780 nm by 5 nm, built
// here from the CIE framework so that a wrong observer or illuminant in the shipped conditions
// does not go into profile and expectation alike.
SpectralViewingConditions viewingConditions(C::eIlluminant illuminant, int illuminantSteps = 81)
{
    // The half-float start and end of 380 and 780 nm with 81 steps give a 5 nm grid: (780 - 380) /
    // 80 = 5.
    SpectralViewingConditions v;
    v.standardObserver = 1;
    v.observerStart = IccFields::floatToHalf(380.0f);
    v.observerEnd = IccFields::floatToHalf(780.0f);
    v.observerSteps = 81;
    // The three functions go into one flat array in blocks of 81 (x̄, then ȳ, then z̄), so ȳ at
    // 580 nm is observer[81 + 40].
    Qv_CIEStandardIF::SpectrumVector cmf = Qv_CIEStandardIF::createObserver(C::CIE_1931_2deg, 380, 780, 81);
    v.observer.resize(3 * 81);
    for (int k = 0; k < 3; ++k)
        cmf[k]->copyOut(v.observer.data() + 81 * k, 81);
    // Each vector from createObserver is given back through deleteVector once its values are
    // copied, as everywhere in this file.
    Qv_CIEStandardIF::deleteVector(cmf);
    v.standardIlluminant = 1;
    v.colorTemperature = 5000.0f;
    // The illuminant shares the observer's range; with fewer steps the same 380..780 nm is covered
    // by wider spacing, so 3 steps put the samples 200 nm apart.
    v.illuminantStart = v.observerStart;
    v.illuminantEnd = v.observerEnd;
    v.illuminantSteps = std::uint16_t(illuminantSteps);
    // Zero steps leave the illuminant empty; this is the profile without illuminant samples that
    // refusedCmms and profileLists expect to be refused or left out.
    if (illuminantSteps > 0) {
        std::unique_ptr<Qv_ColorSpectrumIF> s(Qv_CIEStandardIF::createIlluminant(illuminant, 380, 780, illuminantSteps));
        v.illuminant.resize(illuminantSteps);
        s->copyOut(v.illuminant.data(), illuminantSteps);
    }
    // Illuminant and surround XYZ stay at D50 for every illuminant, and
    // shippedViewingConditionsAreTheCieOnes requires the shipped conditions to match these bytes,
    // so a change here changes that expectation too.
    for (int i = 0; i < 3; ++i)
        v.illuminantXYZ[i] = v.surroundXYZ[i] = float(kD50[i]);
    return v;
}

// The white (Y = 1) of an illuminant of the conditions above under an observer on 380..780 nm.
void observedWhite(C::eObserver observer, C::eIlluminant illuminant, double w[3])
{
    // The illuminant comes from the 81-sample conditions, while the observer can be 2° or 10°; the
    // sums are divided by Y, so 2° D50 gives about 0.9642, 1, 0.8252.
    const SpectralViewingConditions v = viewingConditions(illuminant);
    Qv_CIEStandardIF::SpectrumVector cmf = Qv_CIEStandardIF::createObserver(observer, 380, 780, 81);
    std::unique_ptr<Qv_ColorSpectrumIF> s(Qv_ColorSpectrumIF::createSpectrum(380, 780, 81, v.illuminant.constData(), false));
    double XYZ[3];
    for (int k = 0; k < 3; ++k)
        XYZ[k] = s->dot(*cmf[k]);
    Qv_CIEStandardIF::deleteVector(cmf);
    for (int k = 0; k < 3; ++k)
        w[k] = XYZ[k] / XYZ[1];
}

// Each flag set to false removes that tag from the template, and the other fields replace header
// words and conditions; the defaults give the shipped template with freshly built D50 conditions,
// and refusedCmms changes one part per row.
struct TemplateParts
{
    bool svcn = true;
    bool c2sp = true;
    bool s2cp = true;
    bool wtpt = true;
    C::eIlluminant illuminant = C::illuminantD50;
    int illuminantSteps = 81;
    // 31 steps match 400..700 nm by 10 nm; the "range" row sets 30, which must be refused.
    std::uint32_t rangeSteps = 31;
    std::uint32_t spectralPcs = 0x7273001fu; // reflectance, 31 channels
};

// The shipped template (31 reflectance channels on 400..700 nm, D50, 2°, unit matrices), with
// the given parts changed.
QByteArray spectralTemplate(const TemplateParts& parts = TemplateParts())
{
    // If the shipped template does not parse, the result is empty, and writing it leaves an empty
    // file that any CMM built from it must refuse.
    SpectralProfileBytes p;
    if (!SpectralProfileBytes::parse(SpectralFolderProfiles::reflectanceTemplate(), &p))
        return {};
    p.setHeaderU32(SpectralProfileBytes::kSpectralPcs, parts.spectralPcs);
    // The step count goes into the upper 16 bits of the word after the range's start, so 31
    // becomes 31 << 16 = 0x001F0000.
    p.setHeaderU32(SpectralProfileBytes::kSpectralRange + 4, parts.rangeSteps << 16);
    // svcn is replaced before the removals, so parts.svcn = false still ends with no svcn tag.
    p.setTag(fourcc("svcn"), viewingConditions(parts.illuminant, parts.illuminantSteps).serialise());
    const std::pair<bool, std::uint32_t> tags[] = {{parts.svcn, fourcc("svcn")},
                                                   {parts.c2sp, fourcc("c2sp")},
                                                   {parts.s2cp, fourcc("s2cp")},
                                                   {parts.wtpt, fourcc("wtpt")}};
    for (const auto& t : tags)
        if (!t.first)
            p.removeTag(t.second);
    return p.serialise();
}

// True only when every byte was written; an empty array gives an empty file and still counts as
// success.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// XYZ (Y = 100 for a perfect reflector) of a 400..700 nm reflectance through the CIE framework,
// with observer, illuminant and the reflectance (linearly) on a grid of half its step.
C::XYZColor frameworkXYZ(C::eObserver observer, C::eIlluminant illuminant, const QVector<double>& r)
{
    // The 400..700 nm reflectance continued at its end values over 380..780 nm (ASTM E308).
    QVector<double> whole;
    // Two samples before 400 (380, 390) and eight after 700 (710..780) give 2 + 31 + 8 = 41
    // samples on 380..780 nm by 10 nm.
    for (int i = 0; i < 2; ++i)
        whole.append(r.first());
    whole += r;
    for (int i = 0; i < 8; ++i)
        whole.append(r.last());
    // 2 * 41 - 1 = 81 points, a 5 nm step that keeps every 10 nm sample and puts one point between
    // each pair, matching the grid of viewingConditions.
    const int n = 2 * whole.size() - 1;
    Qv_CIEStandardIF::SpectrumVector cmf = Qv_CIEStandardIF::createObserver(observer, 380, 780, n);
    std::unique_ptr<Qv_ColorSpectrumIF> light(Qv_CIEStandardIF::createIlluminant(illuminant, 380, 780, n));
    std::unique_ptr<Qv_ColorSpectrumIF> coarse(Qv_ColorSpectrumIF::createSpectrum(380, 780, whole, true));
    // The 10 nm spectrum is resampled onto the 81-point grid, so all three spectra in the sum
    // share one grid.
    std::unique_ptr<Qv_ColorSpectrumIF> sample(coarse->createResampled(380, 780, n));
    const C::XYZColor xyz = Qv_CIEStandardIF::XYZ(cmf, *light, sample.get());
    // The observer vector is freed only after XYZ has read it.
    Qv_CIEStandardIF::deleteVector(cmf);
    return xyz;
}

// The same through the measurement library's tables.
C::LabColor libraryLab(short illuminantIndex, short observerIndex, const QVector<double>& r, C::XYZColor* xyzOut = nullptr)
{
    // The record holds 400..700 nm by 10 nm in percent, so a reflectance of 0.18 is stored as 18.
    SPECTRUM s{};
    s.start = 400;
    s.end = 700;
    s.step = 10;
    for (int i = 0; i < r.size(); ++i)
        s.values[i] = 100.0 * r[i];
    XYZCol xyz{0, 0, 0};
    // The library picks its illuminant and observer tables by index; the callers pass indexes
    // taken from the data rows or from spectralWeightID.
    Spectral2XYZ(&s, &xyz, Illuminants, illuminantIndex, Observers, observerIndex);
    LABCol lab{0, 0, 0};
    XYZ2Lab(&xyz, &lab);
    // The optional XYZ lets callers make Lab against a white of their own, as labAgainstReferences
    // does with kD50White, instead of the library's own Lab.
    if (xyzOut)
        *xyzOut = C::XYZColor{xyz.X, xyz.Y, xyz.Z};
    return C::LabColor{lab.L, lab.a, lab.b};
}

double deltaE(const C::LabColor& a, const C::LabColor& b)
{
    // Euclidean distance in Lab: (50, 0, 0) and (50, 3, 4) are 5 apart.
    return std::sqrt(std::pow(a.L - b.L, 2) + std::pow(a.a - b.a, 2) + std::pow(a.b - b.b, 2));
}

QString labText(const C::LabColor& c)
{
    // Some tests compare these strings with QCOMPARE, which checks the colours at arg's default of
    // six significant digits, not as exact doubles.
    return QStringLiteral("(%1, %2, %3)").arg(c.L).arg(c.a).arg(c.b);
}

} // namespace

class TestSpectralCmm : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Every name resolves inside the temporary folder that init makes for the current test.
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Writes the two files the CMM looks up by name, a spectral template and a Lab profile made by
    // Little CMS, then points the spectral folder here; any test that builds a CMM by illuminant
    // must call this first.
    void installProfiles()
    {
        QVERIFY(writeFile(path("Spec400_10_700-D50-Abs_2deg.icc"), spectralTemplate()));
        QVERIFY(writeFile(path("Lab-D50_2deg.icc"), fixtures::save(cmsCreateLab4Profile(nullptr))));
        Qv_SpectralCMMIF::setSpectralProfDirPath(m_dir->path());
    }

    // The raw pointer from the factory is owned by the returned pointer; file goes in as the
    // second argument, which observerFileAndTemplatePath fills with an observer file for
    // eObserver(3).
    std::unique_ptr<Qv_SpectralCMMIF> cmm(C::eObserver o, C::eIlluminant ill, Intent intent, const QString& file = {})
    {
        return std::unique_ptr<Qv_SpectralCMMIF>(Qv_SpectralCMMIF::createSpectralCMM(o, file, ill, intent));
    }

private slots:
    void init()
    {
        // Each test gets a new folder; reset deletes the previous one, if any.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        // The folder path is cleared before the folder is deleted, so no later test builds from a
        // path set by an earlier one, such as "/some/folder" in profileNames.
        Qv_SpectralCMMIF::setSpectralProfDirPath(QString());
        m_dir.reset();
    }

    // --- names and codecs ---

    void profileNames_data()
    {
        // Observer and intent are carried as ints and cast in profileNames, so the rows can use
        // values outside the named enumerators.
        QTest::addColumn<int>("observer");
        QTest::addColumn<int>("intent");
        QTest::addColumn<QString>("name");
        QTest::newRow("10deg absolute") << 1 << 3 << "Spec400_10_700-D50-Abs_10deg.icc";
        QTest::newRow("2deg relative") << 0 << 1 << "Spec400_10_700-D50_2deg.icc";
        QTest::newRow("file observer perceptual") << 3 << 0 << "Spec400_10_700-D50_2deg.icc";
        QTest::newRow("10deg intent 4") << 1 << 4 << "Spec400_10_700-D50_10deg.icc";
    }
    void profileNames()
    {
        QFETCH(int, observer);
        QFETCH(int, intent);
        QFETCH(QString, name);
        // The name depends only on observer and intent: the illuminant never enters it, so A and
        // D65 both give the D50 template; intent 3 adds "-Abs", and observer 3 and intent 4 map to
        // the 2° and non-absolute names.
        QCOMPARE(CMM::spectralProfName(C::eObserver(observer), C::illuminantA, Intent(intent)), name);
        QCOMPARE(CMM::spectralLabProfName(C::eObserver(observer), C::illuminantA), QStringLiteral("Lab-D50_2deg.icc"));
        CMM::setSpectralProfDirPath("/some/folder");
        // The path is the folder set through the static setter plus "/" plus the name; the setting
        // stays until cleanup clears it.
        QCOMPARE(CMM::spectralProfPath(C::eObserver(observer), C::illuminantD65, Intent(intent)), "/some/folder/" + name);
        QCOMPARE(CMM::spectralLabProfPath(C::CIE_1931_2deg, C::illuminantD50), QStringLiteral("/some/folder/Lab-D50_2deg.icc"));
        // Intent 4 converts to 1, and every other intent keeps its value.
        QCOMPARE(int(CMM::convertRenderingIntent(Intent(intent))), intent == 4 ? 1 : intent);
    }

    void halfFloats_data()
    {
        QTest::addColumn<uint>("half");
        QTest::addColumn<float>("value");
        QTest::newRow("400 nm") << 0x5e40u << 400.0f;
        QTest::newRow("700 nm") << 0x6178u << 700.0f;
        QTest::newRow("one") << 0x3c00u << 1.0f;
        QTest::newRow("minus two") << 0xc000u << -2.0f;
        // The smallest subnormal half is 2^-24, about 5.96e-8.
        QTest::newRow("smallest subnormal") << 0x0001u << std::ldexp(1.0f, -24);
        QTest::newRow("largest") << 0x7bffu << 65504.0f;
        QTest::newRow("infinity") << 0x7c00u << std::numeric_limits<float>::infinity();
    }
    void halfFloats()
    {
        QFETCH(uint, half);
        QFETCH(float, value);
        // Both directions are compared exactly, since every value in the rows can be written as a
        // half.
        QCOMPARE(IccFields::halfToFloat(std::uint16_t(half)), value);
        QCOMPARE(uint(IccFields::floatToHalf(value)), half);
        // Ties go to the even half; beyond the largest half is infinity.
        QCOMPARE(uint(IccFields::floatToHalf(2049.0f)), uint(IccFields::floatToHalf(2048.0f)));
        QCOMPARE(uint(IccFields::floatToHalf(2051.0f)), uint(IccFields::floatToHalf(2052.0f)));
        // 1e6 is beyond the largest half, 65504.
        QCOMPARE(uint(IccFields::floatToHalf(1.0e6f)), 0x7c00u);
        // Half a unit of 1/65536 rounds up to 1 while minus half a unit rounds to 0, so halves
        // round towards positive; 1e12 is clamped to the largest int32.
        QCOMPARE(IccFields::toS15Fixed16(0.5 / 65536.0), 1);
        QCOMPARE(IccFields::toS15Fixed16(-0.5 / 65536.0), 0);
        QCOMPARE(IccFields::toS15Fixed16(1e12), std::numeric_limits<std::int32_t>::max());
    }

    // The viewing conditions tag: its fields at their offsets, a lossless round trip, and
    // every truncation refused.
    void viewingConditionsTag()
    {
        // Three illuminant samples keep the illuminant block short while the observer keeps its
        // 81.
        SpectralViewingConditions v = viewingConditions(C::illuminantA, 3);
        v.standardIlluminant = 6;
        v.colorTemperature = 2856.0f;
        const QByteArray tag = v.serialise();
        // 20 header bytes, 3 functions * 81 floats * 4 bytes = 972, a 16-byte illuminant header, 3
        // floats of samples and 6 floats of illuminant and surround XYZ: 1044 bytes.
        QCOMPARE(tag.size(), 20 + 12 * 81 + 16 + 4 * 3 + 24);
        QCOMPARE(IccFields::readU32(tag.constData()), fourcc("svcn"));
        // The word at offset 8 is the standard observer (1 here), the half at 12 is the start and
        // the word at 16 is the step count.
        QCOMPARE(IccFields::readU32(tag.constData() + 8), 1u);
        QCOMPARE(IccFields::readU16(tag.constData() + 12), std::uint16_t(0x5df0)); // 380 nm
        QCOMPARE(IccFields::readU16(tag.constData() + 16), std::uint16_t(81));
        // 20 + 4 * 81 skips the header and x̄; 4 * 40 more reaches sample 40, 380 + 5 * 40 = 580
        // nm.
        QCOMPARE(IccFields::readF32(tag.constData() + 20 + 4 * 81 + 4 * 40), v.observer[81 + 40]); // ȳ at 580 nm
        // The illuminant block starts after the observer at 20 + 972 = 992: the standard
        // illuminant, the colour temperature at +4, the step count at +12, and samples from +16,
        // so +16 + 8 is the third sample.
        const int ill = 20 + 12 * 81;
        QCOMPARE(IccFields::readU32(tag.constData() + ill), 6u);
        QCOMPARE(IccFields::readF32(tag.constData() + ill + 4), 2856.0f);
        QCOMPARE(IccFields::readU16(tag.constData() + ill + 12), std::uint16_t(3));
        QCOMPARE(IccFields::readF32(tag.constData() + ill + 16 + 8), v.illuminant[2]);

        SpectralViewingConditions back;
        // Parsing and serialising again must give the same bytes, so no field is lost or rounded.
        QVERIFY(SpectralViewingConditions::parse(tag, &back));
        QCOMPARE(back.serialise(), tag);
        QCOMPARE(back.illuminantEndNm(), 780.0);
        // Cuts at nothing, one byte short of the fixed header, one byte short of the first
        // illuminant sample (992 + 15 = 1007) and one byte short of the whole tag are each
        // refused, and the output keeps its zero step count.
        for (int cut : {0, 19, 20 + 12 * 81 + 15, tag.size() - 1}) {
            SpectralViewingConditions untouched;
            QVERIFY2(!SpectralViewingConditions::parse(tag.left(cut), &untouched), qPrintable(QString::number(cut)));
            QCOMPARE(untouched.observerSteps, std::uint16_t(0));
        }
        // A tag whose first byte breaks the signature is refused; this call passes no output
        // object.
        QByteArray other = tag;
        other[0] = 'x';
        QVERIFY(!SpectralViewingConditions::parse(other, nullptr));
    }

    // The matrix element as Little CMS writes and reads it: our reading of its D2B0 tag gives
    // the matrix row by row, and the tag we write evaluates in Little CMS as m v + c.
    void matrixElementAgainstLittleCms()
    {
        // Every element and offset differs, so a transposed or shifted reading would fail the
        // comparisons below.
        const double m[9] = {0.9, 0.1, -0.05, 0.2, 0.7, 0.1, -0.02, 0.03, 1.1};
        const double off[3] = {0.01, -0.02, 0.03};
        // An abstract profile from XYZ to XYZ lets D2B0 hold a pipeline of three inputs and three
        // outputs.
        cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
        cmsSetProfileVersion(h, 4.3);
        cmsSetDeviceClass(h, cmsSigAbstractClass);
        cmsSetColorSpace(h, cmsSigXYZData);
        cmsSetPCS(h, cmsSigXYZData);
        cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
        cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocMatrix(nullptr, 3, 3, m, off));
        QVERIFY(cmsWriteTag(h, cmsSigDToB0Tag, lut));
        cmsPipelineFree(lut);
        // Saving and reopening from memory makes the raw tag read below the bytes Little CMS
        // writes, not its in-memory pipeline.
        const QByteArray bytes = fixtures::save(h);
        h = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
        QVERIFY(h);
        // The first call, with no buffer, returns the tag's size; the second fills a buffer of
        // that size.
        const cmsUInt32Number n = cmsReadRawTag(h, cmsSigDToB0Tag, nullptr, 0);
        QByteArray raw(int(n), '\0');
        cmsReadRawTag(h, cmsSigDToB0Tag, raw.data(), n);
        cmsCloseProfile(h);

        MultiProcessTag tag;
        QVERIFY(MultiProcessTag::parse(raw, &tag));
        double got[3][3];
        double gotOff[3];
        // The element stores 32-bit floats, so the values read back are compared at float
        // precision, row by row.
        QVERIFY(CMM::getMatrixFromMPE(tag, got, gotOff));
        for (int i = 0; i < 9; ++i)
            QCOMPARE(float(got[i / 3][i % 3]), float(m[i]));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(float(gotOff[i]), float(off[i]));

        // Our own tag, with a new matrix, evaluated by Little CMS.
        const double m2[3][3] = {{0.5, 0.25, 0.0}, {0.0, 1.0, 0.125}, {0.75, 0.0, 0.5}};
        const double off2[3] = {0.0, 0.0625, 0.0};
        // The parsed tag has exactly one 3 x 3 element, which this overwrites with m2 and off2.
        QVERIFY(CMM::setMatrixIntoMPE(tag, m2, off2));
        const QByteArray ours = tag.serialise();
        h = cmsCreateProfilePlaceholder(nullptr);
        cmsSetProfileVersion(h, 4.3);
        cmsSetDeviceClass(h, cmsSigAbstractClass);
        cmsSetColorSpace(h, cmsSigXYZData);
        cmsSetPCS(h, cmsSigXYZData);
        QVERIFY(cmsWriteRawTag(h, cmsSigDToB0Tag, ours.constData(), cmsUInt32Number(ours.size())));
        const QByteArray saved = fixtures::save(h);
        h = cmsOpenProfileFromMem(saved.constData(), cmsUInt32Number(saved.size()));
        QVERIFY(h);
        auto* read = static_cast<cmsPipeline*>(cmsReadTag(h, cmsSigDToB0Tag));
        QVERIFY(read);
        const float in[3] = {0.2f, 0.4f, 0.8f};
        float out[3];
        // For in = (0.2, 0.4, 0.8) Little CMS must give m2 * in + off2 = (0.2, 0.5625, 0.55).
        cmsPipelineEvalFloat(in, out, read);
        cmsCloseProfile(h);
        for (int r = 0; r < 3; ++r)
            QVERIFY(std::fabs(out[r] - (m2[r][0] * in[0] + m2[r][1] * in[1] + m2[r][2] * in[2] + off2[r])) < 1e-6);

        // Only a tag of exactly one 3 x 3 matrix element takes a matrix.
        MultiProcessTag two = tag;
        // A copy of the element makes two, which is refused.
        two.elements.append(two.elements[0]);
        QVERIFY(!CMM::setMatrixIntoMPE(two, m2, off2));
        // A matrix of four inputs and three outputs is refused both for writing and, through the
        // float overload, for reading.
        MultiProcessTag::Matrix wide;
        wide.inputs = 4;
        wide.outputs = 3;
        wide.values.fill(0.0f, 12);
        wide.constants.fill(0.0f, 3);
        MultiProcessTag other;
        other.elements = {MultiProcessTag::serialiseMatrix(wide)};
        QVERIFY(!CMM::setMatrixIntoMPE(other, m2, off2));
        float f[9];
        QVERIFY(!CMM::getMatrixFromMPE(other, f, f));
        // A missing offset array makes the read fail although the tag holds a valid matrix.
        QVERIFY(!CMM::getMatrixFromMPE(tag, got, nullptr));
        // Only the first 20 bytes of a valid tag are refused.
        QVERIFY(!MultiProcessTag::parse(ours.left(ours.size() - 1).left(20), &other));
        const float a[3] = {1.5f, 2.0f, -1.0f};
        // 1.5² + 2² + (-1)² = 7.25, and a length of 0 gives 0.
        QCOMPARE(CMM::smult(a, a, 3), 7.25);
        QCOMPARE(CMM::smult(a, a, 0), 0.0);
    }

    void multiProcessTagOfManyElements()
    {
        // Each element ends where the next one in the tag begins, whatever the table's order.
        MultiProcessTag many;
        // 200,000 elements of 8, 12 or 16 bytes in turn (signature, four bytes of i % 7, then 0, 4
        // or 8 bytes), so the elements' offsets differ from one another.
        many.inputs = 3;
        many.outputs = 3;
        for (int i = 0; i < 200000; ++i)
            many.elements.append(QByteArray("cvst", 4) + QByteArray(4, char(i % 7)) + QByteArray(4 * (i % 3), 'x'));
        const QByteArray bytes = many.serialise();
        MultiProcessTag back;
        // The first, last and middle elements are compared byte for byte; element 100001 has
        // 100001 % 3 = 2, so it is 16 bytes long.
        QVERIFY(MultiProcessTag::parse(bytes, &back));
        QCOMPARE(back.elements.size(), many.elements.size());
        QCOMPARE(back.elements.first(), many.elements.first());
        QCOMPARE(back.elements.last(), many.elements.last());
        QCOMPARE(back.elements.at(100001), many.elements.at(100001));
    }

    // --- observer files ---

    void observerFile_data()
    {
        // samples 0 means all three functions must come back null.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("samples");
        // A TITLE line is skipped, and the three data lines give 3 samples.
        QTest::newRow("title and three lines") << QByteArray("TITLE my observer\n400 0.1 0.2 0.3\n410 0.4 0.5 0.6\n420 0.7 0.8 0.9\n") << 3;
        // Lines ending in CR LF parse like plain LF lines.
        QTest::newRow("CRLF lines") << QByteArray("400 0.1 0.2 0.3\r\n410 0.4 0.5 0.6\r\n420 0.7 0.8 0.9\r\n") << 3;
        // Any other leading text, such as a '#' comment, refuses the whole file.
        QTest::newRow("comment not TITLE") << QByteArray("# observer\n400 0.1 0.2 0.3\n410 0.4 0.5 0.6\n") << 0;
        // 400, 410, 425 are not equally spaced.
        QTest::newRow("unequal steps") << QByteArray("400 0.1 0.2 0.3\n410 0.4 0.5 0.6\n425 0.7 0.8 0.9\n") << 0;
        // One line has no step, so at least two are needed.
        QTest::newRow("one line") << QByteArray("400 0.1 0.2 0.3\n") << 0;
        // A falling range is refused even though its steps are equal.
        QTest::newRow("falling range") << QByteArray("0 0.1 0.2 0.3\n-10 0.4 0.5 0.6\n") << 0;
        // Decimal commas are refused instead of being read with the locale.
        QTest::newRow("decimal commas") << QByteArray("400 0,1 0,2 0,3\n410 0,4 0,5 0,6\n") << 0;
        // A value that is not a number refuses the file.
        QTest::newRow("not a number") << QByteArray("400 0.1 nan 0.3\n410 0.4 0.5 0.6\n") << 0;
        // Two spaces between fields are refused, so a line must use single spaces.
        QTest::newRow("double space") << QByteArray("400  0.1 0.2 0.3\n410 0.4 0.5 0.6\n") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
        // A line cut short is no line of three functions: its values would read as 0.
        QTest::newRow("last line cut short") << QByteArray("400 0.1 0.2 0.3\n410 0.4 0.5 0.6\n420 0.7\n") << 0;
        // A wavelength with no values is refused like a line cut short.
        QTest::newRow("last line a wavelength alone") << QByteArray("400 0.1 0.2 0.3\n410 0.4 0.5 0.6\n420\n") << 0;
    }
    void observerFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, samples);
        QVERIFY(writeFile(path("o.cmf"), text));
        // The result always has three entries, each null when the file is refused.
        QVector<Qv_ColorSpectrumIF*> v = CMM::createSpectralObserver(path("o.cmf"));
        QCOMPARE(v.size(), 3);
        if (samples == 0) {
            QVERIFY(!v[0] && !v[1] && !v[2]);
            return;
        }
        // v[0] is x̄ at 400 nm, v[1] ȳ at 410 nm and v[2] z̄ at 420 nm, the first, fifth and ninth
        // numbers after the wavelengths.
        QVERIFY(Qv_CIEStandardIF::isValidVector(v, 3));
        QCOMPARE(v[1]->numSamples(), samples);
        QCOMPARE(v[1]->minLambda(), 400.0);
        QCOMPARE(v[1]->maxLambda(), 420.0);
        QCOMPARE(v[0]->at(0), 0.1);
        QCOMPARE(v[1]->at(1), 0.5);
        QCOMPARE(v[2]->at(2), 0.9);
        Qv_CIEStandardIF::deleteVector(v);
    }

    void observerFileMissing()
    {
        // A file that cannot be opened gives the same three nulls as a refused one.
        const QVector<Qv_ColorSpectrumIF*> v = CMM::createSpectralObserver(path("absent.cmf"));
        QCOMPARE(v.size(), 3);
        QVERIFY(!v[0] && !v[1] && !v[2]);
    }

    // --- the chain ---

    void noFolderNoCmm()
    {
        // The template exists, but cleanup left no folder set and no Lab profile is written, so
        // neither building by illuminant nor building from the template's path gives a CMM.
        QVERIFY(writeFile(path("Spec400_10_700-D50-Abs_2deg.icc"), spectralTemplate()));
        QVERIFY(!cmm(C::CIE_1931_2deg, C::illuminantD50, Qv_ColorWorldIF::absoluteColorimetric));
        QVERIFY(!Qv_SpectralCMMIF::createSpectralCMM(C::CIE_1931_2deg, QString(), path("Spec400_10_700-D50-Abs_2deg.icc"),
                                                     Qv_ColorWorldIF::absoluteColorimetric));
    }

    // The whites the expectations below adapt from, against the published tristimulus values
    // of the CIE illuminants (Y = 100). Those are summed from 360 nm on, these over 380..780 nm:
    // within 0.08, where the other observer's white is at least 0.2 away in X or Z.
    void whitesAgainstPublishedValues_data()
    {
        // These columns need the metatypes declared at the top.
        QTest::addColumn<C::eObserver>("observer");
        QTest::addColumn<C::eIlluminant>("illuminant");
        QTest::addColumn<double>("X");
        QTest::addColumn<double>("Z");
        QTest::newRow("2deg D50") << C::CIE_1931_2deg << C::illuminantD50 << 96.422 << 82.521;
        QTest::newRow("10deg D50") << C::CIE_1964_10deg << C::illuminantD50 << 96.720 << 81.427;
        QTest::newRow("2deg D65") << C::CIE_1931_2deg << C::illuminantD65 << 95.047 << 108.883;
        QTest::newRow("10deg D65") << C::CIE_1964_10deg << C::illuminantD65 << 94.811 << 107.304;
        QTest::newRow("2deg A") << C::CIE_1931_2deg << C::illuminantA << 109.850 << 35.585;
        QTest::newRow("10deg A") << C::CIE_1964_10deg << C::illuminantA << 111.144 << 35.200;
    }
    void whitesAgainstPublishedValues()
    {
        QFETCH(C::eObserver, observer);
        QFETCH(C::eIlluminant, illuminant);
        QFETCH(double, X);
        QFETCH(double, Z);
        // The 0.08 tolerance is on the scale where Y = 100, so 2° D50 passes when 100 * w[0] is
        // within 96.342..96.502.
        double w[3];
        observedWhite(observer, illuminant, w);
        QVERIFY2(std::fabs(100.0 * w[0] - X) < 0.08 && std::fabs(100.0 * w[2] - Z) < 0.08,
                 qPrintable(QString("%1 %2 vs %3 %4").arg(100.0 * w[0]).arg(100.0 * w[2]).arg(X).arg(Z)));
    }

    // The conditions the program ships are the ones this test builds from the CIE framework.
    void shippedViewingConditionsAreTheCieOnes()
    {
        // Both the 81-sample and the 3-sample forms must match byte for byte for each of the three
        // illuminants.
        for (C::eIlluminant illuminant : {C::illuminantD50, C::illuminantD65, C::illuminantA}) {
            QCOMPARE(SpectralFolderProfiles::viewingConditions(illuminant).serialise(),
                     viewingConditions(illuminant).serialise());
            QCOMPARE(SpectralFolderProfiles::viewingConditions(illuminant, 3).serialise(),
                     viewingConditions(illuminant, 3).serialise());
        }
    }

    // Lab of smooth reflectances against the CIE framework on the same grid and against the
    // measurement library's tables, for absolute and relative intents, observers and
    // illuminants.
    void labAgainstReferences_data()
    {
        // tableIlluminant is the measurement library's own table index for the row's illuminant.
        QTest::addColumn<C::eObserver>("observer");
        QTest::addColumn<C::eIlluminant>("illuminant");
        QTest::addColumn<Intent>("intent");
        QTest::addColumn<int>("tableIlluminant");
        QTest::newRow("2deg D50 absolute") << C::CIE_1931_2deg << C::illuminantD50 << Qv_ColorWorldIF::absoluteColorimetric << 4;
        QTest::newRow("2deg D50 relative") << C::CIE_1931_2deg << C::illuminantD50 << Qv_ColorWorldIF::relativeColorimetric << 4;
        QTest::newRow("10deg D65 absolute") << C::CIE_1964_10deg << C::illuminantD65 << Qv_ColorWorldIF::absoluteColorimetric << 6;
        QTest::newRow("2deg A absolute") << C::CIE_1931_2deg << C::illuminantA << Qv_ColorWorldIF::absoluteColorimetric << 1;
        QTest::newRow("2deg A relative") << C::CIE_1931_2deg << C::illuminantA << Qv_ColorWorldIF::relativeColorimetric << 1;
        QTest::newRow("10deg C relative") << C::CIE_1964_10deg << C::illuminantC << Qv_ColorWorldIF::relativeColorimetric << 3;
        QTest::newRow("2deg F11 absolute") << C::CIE_1931_2deg << C::illuminantF11 << Qv_ColorWorldIF::absoluteColorimetric << 10;
    }
    void labAgainstReferences()
    {
        QFETCH(C::eObserver, observer);
        QFETCH(C::eIlluminant, illuminant);
        QFETCH(Intent, intent);
        QFETCH(int, tableIlluminant);
        // The folder must be installed before the CMM is built.
        installProfiles();
        const auto c = cmm(observer, illuminant, intent);
        QVERIFY(c);
        QVERIFY(c->isValid());

        // The white the profile was adapted to, from the observer over the template's range.
        double w[3];
        // The white of the illuminant under the row's observer, as the profile is adapted from.
        observedWhite(observer, illuminant, w);
        double adapt[3][3];
        // The Bradford map from that white to D50 is what the relative intent applies, so the
        // expectation below uses it only for that intent.
        C::getBradfordMapWhite(w, kD50, adapt);

        QVector<QVector<double>> spectra;
        for (int kind = 0; kind < 5; ++kind)
            spectra.append(reflectance(kind));
        // Lab and xyz are asked for the same spectra, so both output forms are checked against one
        // expectation.
        QVector<C::LabColor> lab(spectra.size());
        QVector<C::xyzColor> xyz(spectra.size());
        QVERIFY(c->matchColors(spectra.constData(), lab.data(), lab.size()));
        QVERIFY(c->matchColors(spectra.constData(), xyz.data(), xyz.size()));
        for (int i = 0; i < spectra.size(); ++i) {
            // The framework's XYZ on the Y = 100 scale is divided by 100, adapted to D50 for the
            // relative intent, and then made Lab against the PCS white the Lab profile uses.
            const C::XYZColor X = frameworkXYZ(observer, illuminant, spectra[i]);
            double v[3] = {X.X / 100.0, X.Y / 100.0, X.Z / 100.0};
            if (intent == Qv_ColorWorldIF::relativeColorimetric)
                C::mult(adapt, v, v);
            C::LabColor expected;
            C::xyz2lab(C::xyzColor{v[0], v[1], v[2]}, expected, kPcsWhite);
            QVERIFY2(deltaE(lab[i], expected) < 2e-3, qPrintable(labText(lab[i]) + " vs " + labText(expected)));
            // xyz comes back from Lab against the D50 of 0.96422, 1, 0.82521: within 0.05 %.
            QVERIFY2(std::fabs(xyz[i].x - v[0]) < 5e-4 * v[0] + 1e-6 && std::fabs(xyz[i].y - v[1]) < 1e-5 + 1e-5 * v[1]
                         && std::fabs(xyz[i].z - v[2]) < 5e-4 * v[2] + 1e-6,
                     qPrintable(QString("%1 %2 %3 vs %4 %5 %6").arg(xyz[i].x).arg(xyz[i].y).arg(xyz[i].z).arg(v[0]).arg(v[1]).arg(v[2])));

            // The measurement library weights on its own tables and a refined grid.
            if (intent == Qv_ColorWorldIF::absoluteColorimetric) {
                // Only the absolute intent is compared with the library, whose XYZ is made Lab
                // against D50 here, so both sides use one white; 0.1 allows for its tables and
                // grid.
                C::XYZColor libXYZ;
                // The observer enum value is passed directly as the library's observer index.
                const C::LabColor libLab = libraryLab(short(tableIlluminant), short(observer), spectra[i], &libXYZ);
                const C::LabColor libAbs = libXYZ.toLab(kD50White);
                QVERIFY2(deltaE(lab[i], libAbs) < 0.1, qPrintable(labText(lab[i]) + " vs library " + labText(libLab)));
            }
        }
        // The perfect reflector: the illuminant's white, or D50 once adapted.
        if (intent == Qv_ColorWorldIF::relativeColorimetric)
            QVERIFY2(deltaE(lab[0], C::LabColor{100.0, 0.0, 0.0}) < 0.5, qPrintable(labText(lab[0])));
        else if (illuminant == C::illuminantD50)
            QVERIFY2(deltaE(lab[0], C::LabColor{100.0, 0.0, 0.0}) < 0.5, qPrintable(labText(lab[0])));
        else
            QVERIFY2(deltaE(lab[0], C::LabColor{100.0, 0.0, 0.0}) > 5.0, qPrintable(labText(lab[0])));
    }

    // Intent 4 builds the intent-1 CMM; intents 0 and 2 keep the template's (unit) matrices.
    void intentsOutsideTheColorimetricPair()
    {
        installProfiles();
        const QVector<double> red = reflectance(2);
        // A failed build or match returns (-1, -1, -1), so the comparisons fail instead of reading
        // an empty pointer.
        auto labOf = [&](Intent intent) {
            const auto c = cmm(C::CIE_1931_2deg, C::illuminantA, intent);
            C::LabColor lab{-1, -1, -1};
            if (!c || !c->matchColors(&red, &lab, 1))
                return C::LabColor{-1, -1, -1};
            return lab;
        };
        const C::LabColor relative = labOf(Qv_ColorWorldIF::relativeColorimetric);
        const C::LabColor absolute = labOf(Qv_ColorWorldIF::absoluteColorimetric);
        QVERIFY(relative.L > 0.0);
        // The colours are compared through labText, so they must agree to six significant digits.
        QCOMPARE(labText(labOf(Qv_ColorWorldIF::relativeColorimetricBPC)), labText(relative));
        QCOMPARE(labText(labOf(Qv_ColorWorldIF::perceptual)), labText(absolute));
        QCOMPARE(labText(labOf(Qv_ColorWorldIF::saturation)), labText(absolute));
        // Under A the two colorimetric intents differ by more than 1, so the equalities above
        // could not pass if every intent gave the same colour.
        QVERIFY(deltaE(relative, absolute) > 1.0);
    }

    // The adapted profile: viewing conditions, matrices, white point and header.
    void adaptedProfile()
    {
        installProfiles();
        // 10° and D65 under the relative intent, so observer, illuminant and both matrices all
        // differ from the template.
        std::unique_ptr<SpectralProfileBytes> p =
            CMM::createSpectralProfile(C::CIE_1964_10deg, QString(), C::illuminantD65, QString(), Qv_ColorWorldIF::relativeColorimetric);
        QVERIFY(p);
        SpectralViewingConditions v;
        QVERIFY(SpectralViewingConditions::parse(p->tag(fourcc("svcn")), &v));
        // The conditions record the requested observer and illuminant (2, 2 and 6504 K) where the
        // template had 1, 1 and 5000 K.
        QCOMPARE(v.standardObserver, 2u);
        QCOMPARE(v.standardIlluminant, 2u);
        QCOMPARE(v.colorTemperature, 6504.0f);
        Qv_CIEStandardIF::SpectrumVector cmf = Qv_CIEStandardIF::createObserver(C::CIE_1964_10deg, 380, 780, 81);
        // Sample 36 is 380 + 5 * 36 = 560 nm for ȳ, and illuminant sample 20 is 480 nm.
        QCOMPARE(v.observer[81 + 36], float(cmf[1]->at(36)));
        Qv_CIEStandardIF::deleteVector(cmf);
        std::unique_ptr<Qv_ColorSpectrumIF> d65(Qv_CIEStandardIF::createIlluminant(C::illuminantD65, 380, 780, 81));
        QCOMPARE(v.illuminant[20], float(d65->at(20)));
        // D65 under the 10° observer.
        QVERIFY(std::fabs(v.illuminantXYZ[0] - 0.94811) < 2e-3 && std::fabs(v.illuminantXYZ[2] - 1.07304) < 2e-3);
        QCOMPARE(v.surroundXYZ[2], v.illuminantXYZ[2]);
        const double w[3] = {v.illuminantXYZ[0], 1.0, v.illuminantXYZ[2]};

        // c2sp must turn the illuminant's white into D50 and s2cp must turn D50 back, both to
        // 1e-5, so the two matrices invert each other on the white.
        MultiProcessTag c2sp;
        double a[3][3];
        double off[3];
        QVERIFY(MultiProcessTag::parse(p->tag(fourcc("c2sp")), &c2sp));
        QVERIFY(CMM::getMatrixFromMPE(c2sp, a, off));
        double white[3] = {w[0], w[1], w[2]};
        C::mult(a, white, white);
        for (int i = 0; i < 3; ++i)
            QVERIFY(std::fabs(white[i] - kD50[i]) < 1e-5);
        MultiProcessTag s2cp;
        QVERIFY(MultiProcessTag::parse(p->tag(fourcc("s2cp")), &s2cp));
        QVERIFY(CMM::getMatrixFromMPE(s2cp, a, off));
        double back[3] = {kD50[0], kD50[1], kD50[2]};
        C::mult(a, back, back);
        for (int i = 0; i < 3; ++i)
            QVERIFY(std::fabs(back[i] - w[i]) < 1e-5);

        // The white point holds X, Y and Z as s15Fixed16 from offset 8; Y is 65536, i.e. 1.0, and
        // the header's illuminant field carries the same X and Z.
        const QByteArray wtpt = p->tag(fourcc("wtpt"));
        QCOMPARE(IccFields::readU32(wtpt.constData() + 12), 65536u);
        QCOMPARE(std::int32_t(IccFields::readU32(wtpt.constData() + 8)), IccFields::toS15Fixed16(double(v.illuminantXYZ[0])));
        QCOMPARE(p->headerU32(SpectralProfileBytes::kIlluminant), IccFields::readU32(wtpt.constData() + 8));
        QCOMPARE(p->headerU32(SpectralProfileBytes::kIlluminant + 8), IccFields::readU32(wtpt.constData() + 16));
        // The header's rendering intent is the relative one, 1, as requested.
        QCOMPARE(p->headerU32(SpectralProfileBytes::kRenderingIntent), 1u);
        // The adapted bytes read back as a profile without an identifier.
        const QByteArray bytes = p->serialise();
        SpectralProfileBytes again;
        QVERIFY(SpectralProfileBytes::parse(bytes, &again));
        QCOMPARE(again.tag(fourcc("svcn")), p->tag(fourcc("svcn")));
        QCOMPARE(bytes.mid(SpectralProfileBytes::kProfileId, 16), QByteArray(16, '\0'));

        // D50 keeps the template's illuminant and writes its normalised white.
        p = CMM::createSpectralProfile(C::CIE_1931_2deg, QString(), C::illuminantD50, QString(), Qv_ColorWorldIF::perceptual);
        QVERIFY(p);
        QVERIFY(SpectralViewingConditions::parse(p->tag(fourcc("svcn")), &v));
        QCOMPARE(v.standardIlluminant, 1u);
        QCOMPARE(v.colorTemperature, 5000.0f);
        double d50w[3];
        observedWhite(C::CIE_1931_2deg, C::illuminantD50, d50w);
        QCOMPARE(std::int32_t(IccFields::readU32(p->tag(fourcc("wtpt")).constData() + 16)), IccFields::toS15Fixed16(d50w[2]));
        QCOMPARE(p->headerU32(SpectralProfileBytes::kRenderingIntent), 3u); // the template's, for intent 0
        // Building writes nothing into the folder.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2);
        QVERIFY(cmm(C::CIE_1931_2deg, C::illuminantD65, Qv_ColorWorldIF::absoluteColorimetric));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2);
    }

    // An observer read from a file gives the same colours as the same functions built in; a
    // template given by path keeps its own illuminant.
    void observerFileAndTemplatePath()
    {
        installProfiles();
        // The text uses the strict format observerFile accepts: a TITLE line, then a wavelength
        // and three values separated by single spaces; 17 significant digits give back the same
        // doubles on reading.
        QByteArray text = "TITLE CIE 1931 2 degree, 5 nm\n";
        Qv_CIEStandardIF::SpectrumVector cmf = Qv_CIEStandardIF::createObserver(C::CIE_1931_2deg, 380, 780, 81);
        for (int i = 0; i < 81; ++i)
            text += QByteArray::number(380 + 5 * i) + ' ' + QByteArray::number(cmf[0]->at(i), 'g', 17) + ' '
                  + QByteArray::number(cmf[1]->at(i), 'g', 17) + ' ' + QByteArray::number(cmf[2]->at(i), 'g', 17) + '\n';
        Qv_CIEStandardIF::deleteVector(cmf);
        QVERIFY(writeFile(path("cie2.cmf"), text));
        const QVector<double> green = reflectance(3);
        C::LabColor builtIn;
        C::LabColor fromFile;
        // The built-in and file observers must agree within 1e-4 under D65, relative intent.
        QVERIFY(cmm(C::CIE_1931_2deg, C::illuminantD65, Qv_ColorWorldIF::relativeColorimetric)->matchColors(&green, &builtIn, 1));
        const auto f = cmm(C::eObserver(3), C::illuminantD65, Qv_ColorWorldIF::relativeColorimetric, path("cie2.cmf"));
        QVERIFY(f);
        QVERIFY(f->matchColors(&green, &fromFile, 1));
        QVERIFY2(deltaE(builtIn, fromFile) < 1e-4, qPrintable(labText(builtIn) + " vs " + labText(fromFile)));
        // A missing observer file gives no CMM.
        QVERIFY(!cmm(C::eObserver(3), C::illuminantD65, Qv_ColorWorldIF::relativeColorimetric, path("absent.cmf")));

        // A template holding A's conditions, given by path, must give the colours of the CMM built
        // by name for A.
        TemplateParts underA;
        underA.illuminant = C::illuminantA;
        QVERIFY(writeFile(path("underA.icc"), spectralTemplate(underA)));
        std::unique_ptr<Qv_SpectralCMMIF> t(Qv_SpectralCMMIF::createSpectralCMM(
            C::CIE_1931_2deg, QString(), path("underA.icc"), Qv_ColorWorldIF::absoluteColorimetric));
        QVERIFY(t);
        const auto byName = cmm(C::CIE_1931_2deg, C::illuminantA, Qv_ColorWorldIF::absoluteColorimetric);
        C::LabColor a1;
        C::LabColor a2;
        QVERIFY(t->matchColors(&green, &a1, 1));
        QVERIFY(byName->matchColors(&green, &a2, 1));
        QVERIFY2(deltaE(a1, a2) < 1e-3, qPrintable(labText(a1) + " vs " + labText(a2)));
        // The template path wins over the illuminant argument, which stays unused.
        std::unique_ptr<Qv_SpectralCMMIF> e(Qv_SpectralCMMIF::createSpectralCMM(
            C::CIE_1931_2deg, QString(), path("underA.icc"), Qv_ColorWorldIF::relativeColorimetric));
        QVERIFY(e);
    }

    void refusedCmms_data()
    {
        // Each row breaks one thing: the illuminant, the observer, a tag, the illuminant samples,
        // the spectral range or PCS word, the template's bytes, the Lab profile or the folder.
        QTest::addColumn<QString>("fault");
        QTest::newRow("illuminant E") << "E";
        QTest::newRow("illuminant 0") << "0";
        QTest::newRow("observer 2") << "observer";
        QTest::newRow("no svcn") << "svcn";
        QTest::newRow("no c2sp") << "c2sp";
        QTest::newRow("no s2cp") << "s2cp";
        QTest::newRow("no wtpt") << "wtpt";
        QTest::newRow("no illuminant samples") << "steps";
        QTest::newRow("spectral range of 30 steps") << "range";
        QTest::newRow("emissive spectral PCS") << "emissive";
        QTest::newRow("template not a profile") << "garbage";
        QTest::newRow("template truncated") << "truncated";
        QTest::newRow("no Lab profile") << "nolab";
        QTest::newRow("Lab profile is RGB") << "rgb";
        QTest::newRow("folder missing") << "folder";
    }
    void refusedCmms()
    {
        QFETCH(QString, fault);
        installProfiles();
        TemplateParts parts;
        parts.svcn = fault != "svcn";
        parts.c2sp = fault != "c2sp";
        parts.s2cp = fault != "s2cp";
        parts.wtpt = fault != "wtpt";
        // Every other row keeps the 81 illuminant samples.
        parts.illuminantSteps = fault == "steps" ? 0 : 81;
        if (fault == "range")
            parts.rangeSteps = 30;
        if (fault == "emissive")
            parts.spectralPcs = 0x6573001fu;
        QByteArray bytes = spectralTemplate(parts);
        // A template of 400 'x' bytes is no profile; chopping 40 bytes cuts a valid one short.
        if (fault == "garbage")
            bytes = QByteArray(400, 'x');
        if (fault == "truncated")
            bytes.chop(40);
        QVERIFY(writeFile(path("Spec400_10_700-D50-Abs_2deg.icc"), bytes));
        // The Lab profile is either removed or replaced by an sRGB profile, which has the wrong
        // colour space.
        if (fault == "nolab")
            QVERIFY(QFile::remove(path("Lab-D50_2deg.icc")));
        if (fault == "rgb")
            QVERIFY(writeFile(path("Lab-D50_2deg.icc"), fixtures::save(cmsCreate_sRGBProfile())));
        // The folder setting points to a path that does not exist.
        if (fault == "folder")
            Qv_SpectralCMMIF::setSpectralProfDirPath(path("absent"));
        const C::eIlluminant ill = fault == "E" ? C::illuminantE : fault == "0" ? C::eIlluminant(0) : C::illuminantD65;
        const C::eObserver obs = fault == "observer" ? C::eObserver(2) : C::CIE_1931_2deg;
        // Relative colorimetric touches both matrices; steps 0 needs the D50 path.
        const C::eIlluminant used = fault == "steps" ? C::illuminantD50 : ill;
        // The factory returns nothing, the constructor gives an invalid CMM, and matching through
        // that CMM fails and leaves L at 7.
        QVERIFY(!cmm(obs, used, Qv_ColorWorldIF::relativeColorimetric));
        CMM direct(obs, QString(), used, Qv_ColorWorldIF::relativeColorimetric);
        QVERIFY(!direct.isValid());
        const QVector<double> grey = reflectance(1);
        C::LabColor lab{7, 7, 7};
        QVERIFY(!direct.matchColors(&grey, &lab, 1));
        QCOMPARE(lab.L, 7.0);
    }

    // Nothing is shared while a CMM is built: CMMs built at once in several threads give the
    // colours a serial build gives.
    void buildsInParallel()
    {
        installProfiles();
        const C::eIlluminant ills[4] = {C::illuminantA, C::illuminantD65, C::illuminantF2, C::illuminantC};
        const QVector<double> red = reflectance(2);
        // The serial colours are the reference the threads must reproduce exactly.
        C::LabColor serial[4];
        for (int t = 0; t < 4; ++t)
            QVERIFY(cmm(C::CIE_1931_2deg, ills[t], Qv_ColorWorldIF::absoluteColorimetric)->matchColors(&red, &serial[t], 1));
        C::LabColor parallel[4];
        bool ok[4] = {false, false, false, false};
        std::vector<std::thread> threads;
        // Each thread builds five CMMs for its own illuminant and writes only its own ok and
        // parallel slots, so the threads never write the same element.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int k = 0; k < 5; ++k) {
                    std::unique_ptr<Qv_SpectralCMMIF> c(Qv_SpectralCMMIF::createSpectralCMM(
                        C::CIE_1931_2deg, QString(), ills[t], Qv_ColorWorldIF::absoluteColorimetric));
                    ok[t] = c && c->matchColors(&red, &parallel[t], 1);
                    // On failure the thread stops with ok[t] false, which the check after the join
                    // reports.
                    if (!ok[t])
                        return;
                }
            });
        // Every thread is joined before its results are read.
        for (std::thread& th : threads)
            th.join();
        for (int t = 0; t < 4; ++t) {
            QVERIFY(ok[t]);
            QCOMPARE(labText(parallel[t]), labText(serial[t]));
        }
    }

    void matchColorsArguments()
    {
        installProfiles();
        const auto c = cmm(C::CIE_1931_2deg, C::illuminantD50, Qv_ColorWorldIF::absoluteColorimetric);
        QVERIFY(c);
        QVector<QVector<double>> spectra{reflectance(1), reflectance(2)};
        C::LabColor lab[2] = {{7, 7, 7}, {7, 7, 7}};
        C::xyzColor xyz[2] = {{7, 7, 7}, {7, 7, 7}};
        // A count of zero, missing spectra and either missing output are each refused without
        // touching the outputs.
        QVERIFY(!c->matchColors(spectra.constData(), lab, 0));
        QVERIFY(!c->matchColors(nullptr, lab, 1));
        QVERIFY(!c->matchColors(spectra.constData(), static_cast<C::LabColor*>(nullptr), 1));
        QVERIFY(!c->matchColors(spectra.constData(), static_cast<C::xyzColor*>(nullptr), 1));
        QCOMPARE(lab[0].L, 7.0);
        // A spectrum of another length than the template's 31 channels stops the call; the
        // colours before it stay written.
        spectra[1].removeLast();
        QVERIFY(!c->matchColors(spectra.constData(), lab, 2));
        // 18 % grey under D50 absolute has L = 116 * 0.18^(1/3) - 16 ≈ 49.5, so the first colour
        // was written before the short spectrum stopped the call.
        QVERIFY(std::fabs(lab[0].L - 49.5) < 0.1);
        QCOMPARE(lab[1].L, 7.0);
        // The xyz form writes nothing unless every colour converted.
        QVERIFY(!c->matchColors(spectra.constData(), xyz, 2));
        QCOMPARE(xyz[0].x, 7.0);
        QVERIFY(c->matchColors(spectra.constData(), xyz, 1));
        // A single grey spectrum converts, and its y is the grey's 0.18.
        QVERIFY(std::fabs(xyz[0].y - 0.18) < 1e-4);
    }

    // --- lists and illuminant spectra ---

    void profileLists()
    {
        // The folder then holds two usable spectral templates, one without illuminant samples, an
        // sRGB profile, 300 zero bytes, two .cmf files, a text file and a folder named like an
        // observer file.
        installProfiles();
        TemplateParts noSteps;
        noSteps.illuminantSteps = 0;
        QVERIFY(writeFile(path("b-no-steps.icc"), spectralTemplate(noSteps)));
        QVERIFY(writeFile(path("a-display.icc"), fixtures::save(cmsCreate_sRGBProfile())));
        QVERIFY(writeFile(path("c-broken.icc"), QByteArray(300, '\0')));
        QVERIFY(writeFile(path("A-under-a.icc"), spectralTemplate()));
        QVERIFY(writeFile(path("z.cmf"), "400 1 1 1\n"));
        QVERIFY(writeFile(path("m.cmf"), "400 1 1 1\n"));
        QVERIFY(writeFile(path("notes.txt"), "x"));
        QVERIFY(QDir(m_dir->path()).mkdir("sub.cmf"));

        QStringList names;
        for (const QFileInfo& i : Qv_SpectralCMMIF::getSpectralIlluminantInfoList(QDir(m_dir->path())))
            names << i.fileName();
        // Only the two templates with illuminant samples are listed, in the order shown, with the
        // one lacking samples, the display profile, the broken file and non-profiles left out.
        QCOMPARE(names, QStringList({"A-under-a.icc", "Spec400_10_700-D50-Abs_2deg.icc"}));
        names.clear();
        for (const QFileInfo& i : Qv_SpectralCMMIF::getSpectralObserverInfoList(QDir(m_dir->path())))
            names << i.fileName();
        // Both one-line .cmf files are listed, in name order, though createSpectralObserver
        // refuses such files; the folder sub.cmf is not listed.
        QCOMPARE(names, QStringList({"m.cmf", "z.cmf"}));

        // The display profile alone lists nothing.
        QTemporaryDir other;
        QVERIFY(writeFile(other.filePath("display.icc"), fixtures::save(cmsCreate_sRGBProfile())));
        // A folder holding only a display profile gives an empty list.
        QVERIFY(Qv_SpectralCMMIF::getSpectralIlluminantInfoList(QDir(other.path())).isEmpty());
    }

    void illuminantSpectra()
    {
        double lo = -1;
        double hi = -1;
        // D65 comes on 380..780 nm by 1 nm, 401 values, so index 560 - 380 = 180 is 560 nm.
        QVector<double> d65 = Qv_SpectralCMMIF::illuminantSpectrum(C::illuminantD65, &lo, &hi);
        QCOMPARE(d65.size(), 401);
        QCOMPARE(lo, 380.0);
        QCOMPARE(hi, 780.0);
        QVERIFY(std::fabs(d65[560 - 380] - 100.0) < 0.5); // D65 is 100 at 560 nm
        QVERIFY(Qv_SpectralCMMIF::illuminantSpectrum(C::illuminantA, nullptr, nullptr).size() > 0);
        lo = hi = -1;
        // An unknown illuminant gives an empty spectrum and leaves lo as it was.
        QVERIFY(Qv_SpectralCMMIF::illuminantSpectrum(C::eIlluminant(0), &lo, &hi).isEmpty());
        QCOMPARE(lo, -1.0);

        // A profile's distribution is scaled by 1/100, values below 0 taken as 0.
        SpectralProfileBytes p;
        QVERIFY(SpectralProfileBytes::parse(spectralTemplate(), &p));
        // Three samples from 400 to 500 nm with values 100, 0 and -5 come back as 1, 0 and 0.
        SpectralViewingConditions v = viewingConditions(C::illuminantD50, 3);
        v.illuminant = {100.0f, 0.0f, -5.0f};
        v.illuminantStart = IccFields::floatToHalf(400.0f);
        v.illuminantEnd = IccFields::floatToHalf(500.0f);
        p.setTag(fourcc("svcn"), v.serialise());
        QVERIFY(writeFile(path("three.icc"), p.serialise()));
        QCOMPARE(Qv_SpectralCMMIF::illuminantSpectrum(path("three.icc"), &lo, &hi), QVector<double>({1.0, 0.0, 0.0}));
        QCOMPARE(lo, 400.0);
        QCOMPARE(hi, 500.0);
        // With no samples the spectrum is empty, but the range's end, 600 nm, is still reported.
        v.illuminantSteps = 0;
        v.illuminant.clear();
        v.illuminantEnd = IccFields::floatToHalf(600.0f);
        p.setTag(fourcc("svcn"), v.serialise());
        QVERIFY(writeFile(path("none.icc"), p.serialise()));
        QVERIFY(Qv_SpectralCMMIF::illuminantSpectrum(path("none.icc"), &lo, &hi).isEmpty());
        QCOMPARE(hi, 600.0);
        // A display profile and a missing file both give an empty spectrum, and lo stays as it
        // was.
        lo = hi = -1;
        QVERIFY(writeFile(path("display.icc"), fixtures::save(cmsCreate_sRGBProfile())));
        QVERIFY(Qv_SpectralCMMIF::illuminantSpectrum(path("display.icc"), &lo, &hi).isEmpty());
        QVERIFY(Qv_SpectralCMMIF::illuminantSpectrum(path("absent.icc"), &lo, &hi).isEmpty());
        QCOMPARE(lo, -1.0);
    }

    // --- the CMM on the measurement library's tables ---

    void tablesValidity_data()
    {
        QTest::addColumn<C::eObserver>("observer");
        QTest::addColumn<C::eIlluminant>("illuminant");
        QTest::addColumn<bool>("valid");
        QTest::newRow("2deg D50") << C::CIE_1931_2deg << C::illuminantD50 << true;
        QTest::newRow("10deg C") << C::CIE_1964_10deg << C::illuminantC << true;
        QTest::newRow("E") << C::CIE_1931_2deg << C::illuminantE << true;
        // F2 and observer 3 are refused, while E is accepted here, unlike the spectral-profile
        // CMM.
        QTest::newRow("F2") << C::CIE_1931_2deg << C::illuminantF2 << false;
        QTest::newRow("observer 3") << C::eObserver(3) << C::illuminantD50 << false;
    }
    void tablesValidity()
    {
        QFETCH(C::eObserver, observer);
        QFETCH(C::eIlluminant, illuminant);
        QFETCH(bool, valid);
        Qv_SpectralCMM_LCL c(observer, illuminant);
        QCOMPARE(c.isValid(), valid);
        const QVector<double> grey = reflectance(1);
        C::LabColor lab{7, 7, 7};
        // matchColors succeeds exactly when the CMM is valid; 18 % grey gives L ≈ 49.5, and a
        // refused call leaves L at 7.
        QCOMPARE(c.matchColors(&grey, &lab, 1), valid);
        if (!valid)
            QCOMPARE(lab.L, 7.0);
        else
            QVERIFY(std::fabs(lab.L - 49.5) < 0.1);
    }

    // Spectra of 31 samples lie on 400..700 nm by 10 nm: the colours agree with the library
    // weighting a record made by hand and with the CIE framework; black is black.
    void tablesColours_data()
    {
        QTest::addColumn<C::eObserver>("observer");
        QTest::addColumn<C::eIlluminant>("illuminant");
        QTest::newRow("2deg D50") << C::CIE_1931_2deg << C::illuminantD50;
        QTest::newRow("10deg D65") << C::CIE_1964_10deg << C::illuminantD65;
        QTest::newRow("2deg A") << C::CIE_1931_2deg << C::illuminantA;
        QTest::newRow("10deg E") << C::CIE_1964_10deg << C::illuminantE;
    }
    void tablesColours()
    {
        QFETCH(C::eObserver, observer);
        QFETCH(C::eIlluminant, illuminant);
        Qv_SpectralCMM_LCL c(observer, illuminant);
        // An all-zero spectrum comes first, followed by the five reflectances, so index 1 is the
        // perfect reflector.
        QVector<QVector<double>> spectra{QVector<double>(31, 0.0)};
        for (int kind = 0; kind < 5; ++kind)
            spectra.append(reflectance(kind));
        QVector<C::LabColor> lab(spectra.size());
        QVector<C::xyzColor> xyz(spectra.size());
        QVERIFY(c.matchColors(spectra.constData(), lab.data(), lab.size()));
        QVERIFY(c.matchColors(spectra.constData(), xyz.data(), xyz.size()));
        // Black must give Lab (0, 0, 0) and y = 0, and the perfect reflector y = 1 within 1e-4.
        QCOMPARE(labText(lab[0]), labText(C::LabColor{0, 0, 0}));
        QCOMPARE(xyz[0].y, 0.0);
        QVERIFY(std::fabs(xyz[1].y - 1.0) < 1e-4); // a perfect reflector has Y = 1
        // spectralWeightID gives the library's table index for the illuminant, so libraryLab
        // weights on the same tables as the CMM.
        const short ti = short(C::spectralWeightID(illuminant));
        for (int i = 1; i < spectra.size(); ++i) {
            C::XYZColor X;
            const C::LabColor expected = libraryLab(ti, short(observer), spectra[i], &X);
            // On the same tables Lab agrees within 1e-4 and Y within 1e-6, while the CIE framework
            // on its finer grid only needs to come within 5e-3.
            QVERIFY2(deltaE(lab[i], expected) < 1e-4, qPrintable(labText(lab[i]) + " vs " + labText(expected)));
            QVERIFY(std::fabs(xyz[i].y - X.Y / 100.0) < 1e-6);
            const C::XYZColor F = frameworkXYZ(observer, illuminant, spectra[i]);
            QVERIFY2(std::fabs(xyz[i].x - F.X / 100.0) < 5e-3 && std::fabs(xyz[i].y - F.Y / 100.0) < 5e-3
                         && std::fabs(xyz[i].z - F.Z / 100.0) < 5e-3,
                     qPrintable(QString::number(xyz[i].x) + ' ' + QString::number(F.X / 100.0)));
        }
    }

    // 16 samples lie on 20 nm steps and agree with the 10 nm form; grids the tables cannot
    // weight (50 nm, 2 nm), too long spectra and a change of length are refused.
    void tablesGrids()
    {
        Qv_SpectralCMM_LCL c(C::CIE_1931_2deg, C::illuminantD50);
        const QVector<double> fine = reflectance(3);
        QVector<double> coarse;
        // Every second sample, indices 0, 2, ..., 30, gives 16 samples on 400..700 nm by 20 nm.
        for (int i = 0; i < 31; i += 2)
            coarse.append(fine[i]);
        C::LabColor a;
        C::LabColor b;
        QVERIFY(c.matchColors(&fine, &a, 1));
        QVERIFY(c.matchColors(&coarse, &b, 1));
        QVERIFY2(deltaE(a, b) < 1.0, qPrintable(labText(a) + " vs " + labText(b)));

        C::LabColor untouched{7, 7, 7};
        // 7 samples would be 50 nm steps over 400..700 nm; 121 samples and a single sample are
        // refused as well, and none of the three touches the output.
        const QVector<double> fifty(7, 0.5);
        QVERIFY(!c.matchColors(&fifty, &untouched, 1));
        const QVector<double> tooLong(121, 0.5);
        QVERIFY(!c.matchColors(&tooLong, &untouched, 1));
        const QVector<double> one(1, 0.5);
        QVERIFY(!c.matchColors(&one, &untouched, 1));
        QCOMPARE(untouched.L, 7.0);

        // The second spectrum has 30 samples against the first's 31, so the call fails after
        // writing the first colour (L ≈ 49.5) and leaves the second at 7.
        QVector<QVector<double>> mixed{reflectance(1), QVector<double>(30, 0.5)};
        C::LabColor out[2] = {{7, 7, 7}, {7, 7, 7}};
        QVERIFY(!c.matchColors(mixed.constData(), out, 2));
        QVERIFY(std::fabs(out[0].L - 49.5) < 0.1);
        QCOMPARE(out[1].L, 7.0);
    }

    // --- the folder the program ships ---

    // The committed files are what the codec writes.
    void shippedFolderIsReproducible()
    {
        // The folder is found relative to TARVIK_TEST_DATA, which the build defines.
        const QString folder = QStringLiteral(TARVIK_TEST_DATA "/../../resources/spectral/");
        const QByteArray shippedTemplate = fixtures::readFile(folder + "Spec400_10_700-D50-Abs_2deg.icc");
        const QByteArray shippedLab = fixtures::readFile(folder + "Lab-D50_2deg.icc");
        QVERIFY(!shippedTemplate.isEmpty() && !shippedLab.isEmpty());
        // Byte equality means regenerating the files through the codec changes nothing.
        QVERIFY(shippedTemplate == SpectralFolderProfiles::reflectanceTemplate());
        QVERIFY(shippedLab == SpectralFolderProfiles::labProfile());
        cmsHPROFILE lab = cmsOpenProfileFromMem(shippedLab.constData(), cmsUInt32Number(shippedLab.size()));
        QVERIFY(lab);
        // The shipped Lab profile must open in Little CMS and use the Lab colour space.
        QCOMPARE(cmsGetColorSpace(lab), cmsSigLabData);
        cmsCloseProfile(lab);
    }

    // The CMM built from the shipped folder against the measurement library's D50 and 2° tables
    // on the CIE test colour samples (Debian's colord-data), 400..700 nm by 10 nm.
    void shippedFolderAgreesWithTheLibrary()
    {
        QFile file(QStringLiteral("/usr/share/colord/ref/CIE-TCS.sp"));
        QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), "colord-data's CIE-TCS.sp is missing");
        QStringList columns;
        QVector<QVector<double>> spectra;
        bool data = false;
        // Column names come from the SAMPLE_ID line; data rows are those between BEGIN_DATA and
        // END_DATA.
        while (!file.atEnd()) {
            const QStringList f =
                QString::fromLatin1(file.readLine()).simplified().split(' ', Qt::SkipEmptyParts);
            if (f.isEmpty())
                continue;
            if (f[0] == "SAMPLE_ID")
                columns = f;
            data = f[0] == "BEGIN_DATA" ? true : f[0] == "END_DATA" ? false : data;
            // Lines outside the data, the BEGIN_DATA line itself and rows whose field count
            // differs from the header are skipped.
            if (!data || f[0] == "BEGIN_DATA" || f.size() != columns.size())
                continue;
            QVector<double> r;
            // The SPEC_400 to SPEC_700 columns give 31 values; a missing column gives index -1,
            // value(-1) an empty string and so 0.0.
            for (int nm = 400; nm <= 700; nm += 10)
                r << f.value(columns.indexOf(QStringLiteral("SPEC_%1").arg(nm))).toDouble();
            spectra << r;
        }
        // All 15 test colour samples must have been read.
        QCOMPARE(spectra.size(), 15);

        // Points the CMM at the folder the program ships instead of the temporary one.
        Qv_SpectralCMMIF::setSpectralProfDirPath(
            QStringLiteral(TARVIK_TEST_DATA "/../../resources/spectral"));
        const auto c = cmm(C::CIE_1931_2deg, C::illuminantD50, Qv_ColorWorldIF::absoluteColorimetric);
        QVERIFY(c && c->isValid());
        QVector<C::LabColor> lab(spectra.size());
        QVERIFY(c->matchColors(spectra.constData(), lab.data(), lab.size()));
        for (int i = 0; i < spectra.size(); ++i) {
            C::XYZColor xyz;
            // The library's table index 4 and observer 0 with Lab against kD50White; the shipped
            // CMM must agree within 0.03.
            libraryLab(4, 0, spectra[i], &xyz);
            const C::LabColor expected = xyz.toLab(kD50White);
            QVERIFY2(
                deltaE(lab[i], expected) < 0.03,
                qPrintable(QString("TCS%1: ").arg(i + 1) + labText(lab[i]) + " vs " + labText(expected)));
        }
    }
};

QTEST_GUILESS_MAIN(TestSpectralCmm)
#include "tst_spectralcmm.moc"
