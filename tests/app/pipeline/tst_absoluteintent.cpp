#include "app/pipeline/Qv_Tarvik_ConversionSteps.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "image/core/RawImage.h"
#include "tests/colour/profiles/MatchFixtures.h"

#include <QtTest>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using Profile = std::unique_ptr<Qv_ColorProfileIF>;
using Img = std::unique_ptr<Qv_ColorImageIF>;

namespace {

// The pixels of every case: a mid grey and a red, 8 bits, as a picture holds them.
constexpr int kPixels = 2;
const unsigned char kRgb[kPixels][3] = {{128, 128, 128}, {200, 50, 50}};

// The profiles the table names.
Profile named(const QString& name)
{
    if (name == QLatin1String("Adobe RGB"))
        return Profile(Qv_ColorProfileIF::createAdobeRGBProfile());
    if (name == QLatin1String("sRGB"))
        return Profile(Qv_ColorProfileIF::createSRGBProfile());
    if (name == QLatin1String("Vantor RGB"))
        return Profile(Qv_ColorProfileIF::createVantorRGBProfile());
    if (name == QLatin1String("v4 display, D50"))
        return matchfixtures::fromLcms(lcmsprofiles::rgbGamma22(4.3));
    if (name == QLatin1String("v4 display, D65"))
        return matchfixtures::displayD65(4.3);
    if (name == QLatin1String("ISO Coated v2"))
        return Profile(Qv_ColorProfileIF::createProfile(
            QStringLiteral(TARVIK_TEST_DATA "/../../resources/profiles/ISOcoated_v2_qvr.ICC")));
    if (name == QLatin1String("Ghostscript CMYK"))
        return Profile(Qv_ColorProfileIF::createProfile(lcmsprofiles::ghostscriptCmykPath()));
    return nullptr;
}

cmsHPROFILE open(const Qv_ColorProfileIF& profile)
{
    const QByteArray bytes = profile.buffer();
    return cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
}

// Values 0..1 in any colour space, as the program's own transforms take them.
cmsUInt32Number doubles(cmsHPROFILE profile)
{
    return FLOAT_SH(1) | CHANNELS_SH(cmsChannelsOf(cmsGetColorSpace(profile))) | BYTES_SH(0);
}

// Little CMS's own conversion of the chain in floating point, at its own intents: the source
// into the working space (its values held to 0..1, as pixels between two steps are), on into
// the output; and CIELab (D50) of output values, absolute where the output intent is.
class Reference
{
public:
    Reference(const Qv_ColorProfileIF& from, const Qv_ColorProfileIF* work, int workIntent,
              const Qv_ColorProfileIF& to, int intent)
    {
        m_from = open(from);
        m_work = work ? open(*work) : nullptr;
        m_to = open(to);
        m_lab = cmsCreateLab4Profile(nullptr);
        if (!m_from || (work && !m_work) || !m_to || !m_lab)
            return;
        const cmsUInt32Number flags = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE;
        cmsHPROFILE into = m_work ? m_work : m_to;
        m_first = cmsCreateTransform(m_from, doubles(m_from), into, doubles(into),
                                     cmsUInt32Number(m_work ? workIntent : intent), flags);
        if (m_work)
            m_second = cmsCreateTransform(m_work, doubles(m_work), m_to, doubles(m_to), cmsUInt32Number(intent),
                                          flags);
        m_toLab = cmsCreateTransform(m_to, doubles(m_to), m_lab, TYPE_Lab_DBL,
                                     intent == 3 ? INTENT_ABSOLUTE_COLORIMETRIC : INTENT_RELATIVE_COLORIMETRIC,
                                     flags);
        m_channels = int(cmsChannelsOf(cmsGetColorSpace(m_to)));
    }
    ~Reference()
    {
        for (cmsHTRANSFORM t : {m_first, m_second, m_toLab})
            if (t)
                cmsDeleteTransform(t);
        for (cmsHPROFILE p : {m_from, m_work, m_to, m_lab})
            if (p)
                cmsCloseProfile(p);
    }
    bool isValid() const { return m_first && (!m_work || m_second) && m_toLab; }
    int channels() const { return m_channels; }
    std::vector<double> device(const double rgb[3]) const
    {
        std::vector<double> out(static_cast<size_t>(m_channels));
        if (!m_work) {
            cmsDoTransform(m_first, rgb, out.data(), 1);
            return out;
        }
        double between[3];
        cmsDoTransform(m_first, rgb, between, 1);
        for (double& v : between)
            v = std::min(1.0, std::max(0.0, v));
        cmsDoTransform(m_second, between, out.data(), 1);
        return out;
    }
    cmsCIELab lab(const std::vector<double>& device) const
    {
        cmsCIELab lab;
        cmsDoTransform(m_toLab, device.data(), &lab, 1);
        return lab;
    }

private:
    cmsHPROFILE m_from = nullptr, m_work = nullptr, m_to = nullptr, m_lab = nullptr;
    cmsHTRANSFORM m_first = nullptr, m_second = nullptr, m_toLab = nullptr;
    int m_channels = 0;
};

enum class Path { sharedExact, sharedPrecalculated, stepsExact, stepsPrecalculated };

QString show(const std::vector<double>& v)
{
    QStringList parts;
    for (double x : v)
        parts << QString::number(x * 100.0, 'f', 2);
    return parts.join(QLatin1Char('/'));
}

QString show(const cmsCIELab& lab)
{
    return QStringLiteral("%1/%2/%3").arg(lab.L, 0, 'f', 2).arg(lab.a, 0, 'f', 2).arg(lab.b, 0, 'f', 2);
}

} // namespace

// Absolute colorimetric, the intent a collection starts with, as the export and the hot folders
// convert pictures (one shared transform of the whole chain, or a colour match per step; exact
// for small images, precalculated in 16 bits for large ones): what Little CMS's own absolute
// intent makes of the same chain. A version 2 display profile (the shipped sRGB and Adobe RGB,
// which store a D65 media white) counts as white D50, as in Little CMS, so that a neutral
// grey prints neutral; a version 4 display profile and a press keep the white they store.
class TestAbsoluteIntent : public QObject
{
    Q_OBJECT

private slots:
    void chainAsLittleCmsConvertsIt_data();
    void chainAsLittleCmsConvertsIt();
};

void TestAbsoluteIntent::chainAsLittleCmsConvertsIt_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("work"); // empty: none
    QTest::addColumn<int>("workIntent");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("intent");
    QTest::addColumn<bool>("neutral"); // grey 128 comes out neutral (a*, b* within 1)
    QTest::addColumn<int>("path");

    struct Case {
        const char* name;
        const char* source;
        const char* work;
        int workIntent;
        const char* output;
        int intent;
        bool neutral;
    };
    const Case cases[] = {
        // An untagged picture is taken as Adobe RGB; a JPEG whose Exif says sRGB as sRGB.
        {"untagged (Adobe RGB) into ISO Coated v2", "Adobe RGB", "", 0, "ISO Coated v2", 3, true},
        {"sRGB into ISO Coated v2", "sRGB", "", 0, "ISO Coated v2", 3, true},
        {"sRGB through the Adobe RGB working space", "sRGB", "Adobe RGB", 1, "ISO Coated v2", 3, true},
        {"D50-white profile through the Adobe RGB working space", "Vantor RGB", "Adobe RGB", 1, "ISO Coated v2",
         3, true},
        {"sRGB through Adobe RGB, absolute at both steps", "sRGB", "Adobe RGB", 3, "ISO Coated v2", 3, true},
        {"Adobe RGB into Ghostscript's CMYK", "Adobe RGB", "", 0, "Ghostscript CMYK", 3, true},
        {"Adobe RGB into the sRGB display", "Adobe RGB", "", 0, "sRGB", 3, true},
        {"version 4 display storing D50 into ISO Coated v2", "v4 display, D50", "", 0, "ISO Coated v2", 3, true},
        // Version 4 display profiles must store D50; one that stores D65 is taken at its word.
        {"version 4 display storing D65 into ISO Coated v2", "v4 display, D65", "", 0, "ISO Coated v2", 3, false},
        {"sRGB through a version 4 working space storing D65", "sRGB", "v4 display, D65", 1, "ISO Coated v2", 3,
         false},
        {"untagged (Adobe RGB) into ISO Coated v2, relative", "Adobe RGB", "", 0, "ISO Coated v2", 1, true},
    };
    const std::pair<Path, const char*> paths[] = {{Path::sharedExact, "shared, exact"},
                                                  {Path::sharedPrecalculated, "shared, precalculated"},
                                                  {Path::stepsExact, "per step, exact"},
                                                  {Path::stepsPrecalculated, "per step, precalculated"}};
    for (const Case& c : cases)
        for (const auto& p : paths)
            QTest::addRow("%s; %s", c.name, p.second)
                << QString::fromLatin1(c.source) << QString::fromLatin1(c.work) << c.workIntent
                << QString::fromLatin1(c.output) << c.intent << c.neutral << int(p.first);
}

void TestAbsoluteIntent::chainAsLittleCmsConvertsIt()
{
    QFETCH(QString, source);
    QFETCH(QString, work);
    QFETCH(int, workIntent);
    QFETCH(QString, output);
    QFETCH(int, intent);
    QFETCH(bool, neutral);
    QFETCH(int, path);
    const Profile from = named(source), through = work.isEmpty() ? nullptr : named(work), to = named(output);
    QVERIFY(from && to && (work.isEmpty() || through));
    const Reference reference(*from, through.get(), workIntent, *to, intent);
    QVERIFY(reference.isValid());
    const int channels = reference.channels();
    const auto space = int(to->dataColorSpace());

    RawImage image;
    image.allocate(kPixels, 1, 3, 8);
    QVERIFY(image.getSampleType() != 0);
    std::memcpy(image.getRow8(0), kRgb, sizeof kRgb);
    std::vector<quint16> words(size_t(kPixels) * size_t(channels));
    const bool precalculated = Path(path) == Path::sharedPrecalculated || Path(path) == Path::stepsPrecalculated;
    // The size of the whole picture alone chooses the exact or the precalculated transform.
    const long long picturePixels = precalculated ? 4000LL * 3000 : kPixels;
    if (Path(path) == Path::sharedExact || Path(path) == Path::sharedPrecalculated) {
        const Qv_Tarvik_ConversionSteps::ChainSetup setup{from.get(), through.get(), workIntent, to.get(), intent,
                                                          5000.0, false, picturePixels, {}};
        Qv_Tarvik_ConversionSteps::BandMatcher matcher(setup, 1);
        Qv_Tarvik_ConversionSteps::SourceRows how;
        how.space = int(Qv_ColorProfileIF::csRGB);
        QVERIFY(matcher.prepare(image, how, space, 16, channels));
        QVERIFY(matcher.isShared());
        QVERIFY(matcher.convert(0, image, 0, 1, reinterpret_cast<unsigned char*>(words.data())));
    } else {
        Qv_Tarvik_ConversionSteps::Chain chain(*from, through.get(), workIntent, *to, intent, 5000.0, false);
        QVERIFY(chain.isValid());
        chain.setImagePixels(picturePixels);
        const Img in(Qv_ColorImageIF::createColorImage(image.getRow8(0), kPixels, 1, Qv_ColorProfileIF::csRGB, 8,
                                                       3, 0, false));
        const Img out(Qv_ColorImageIF::createColorImage(reinterpret_cast<unsigned char*>(words.data()), kPixels, 1,
                                                        Qv_ColorProfileIF::eColorSpace(space), 16, channels, 0,
                                                        false));
        QVERIFY(in && out && chain.match(*in, *out));
    }

    // The precalculated grid and a 16-bit step between two profiles stray a little further.
    const double deviceTolerance = precalculated ? 0.01 : 0.002;
    const double labTolerance = precalculated ? 0.5 : 0.1;
    for (int i = 0; i < kPixels; ++i) {
        const double rgb[3] = {kRgb[i][0] / 255.0, kRgb[i][1] / 255.0, kRgb[i][2] / 255.0};
        const std::vector<double> expected = reference.device(rgb);
        std::vector<double> got(static_cast<size_t>(channels));
        for (int k = 0; k < channels; ++k)
            got[size_t(k)] = words[size_t(i * channels + k)] / 65535.0;
        const cmsCIELab expectedLab = reference.lab(expected), gotLab = reference.lab(got);
        const double dE = cmsCIE2000DeltaE(&expectedLab, &gotLab, 1.0, 1.0, 1.0);
        double worst = 0.0;
        for (int k = 0; k < channels; ++k)
            worst = std::max(worst, std::abs(got[size_t(k)] - expected[size_t(k)]));
        const QString figures = QStringLiteral("%1: %2 (Lab %3) where Little CMS gives %4 (Lab %5), dE00 %6")
                                    .arg(QLatin1String(i == 0 ? "grey" : "red"), show(got), show(gotLab), show(expected),
                                         show(expectedLab))
                                    .arg(dE, 0, 'f', 3);
        QVERIFY2(worst <= deviceTolerance && dE <= labTolerance, qPrintable(figures));
        if (i == 0) {
            const double chroma = std::hypot(gotLab.a, gotLab.b);
            QVERIFY2(neutral ? chroma < 1.0 : gotLab.b < -3.0, qPrintable(figures));
        }
    }
}

QTEST_GUILESS_MAIN(TestAbsoluteIntent)
#include "tst_absoluteintent.moc"
