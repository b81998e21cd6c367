// Grey pictures through the colour match and the shared transforms, large enough for the
// precalculated path, against Little CMS's exact transform of the same two profiles made here:
// every installed grey profile and grey profiles of the common tone curves, into RGB, CMYK
// and grey, in 8 and 16 bits. A table of one input must hold the steep start of a tone curve
// as the exact transform does.

#include "MatchFixtures.h"

#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/match/Qv_ColorWorldIF.h"
#include "colour/profiles/match/Qv_TransformCache.h"

#include <QDirIterator>
#include <QFile>
#include <QVector>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace matchfixtures;
using Intent = Qv_ColorWorldIF::eRenderingIntent;

namespace {

constexpr int kSide = 256; // a picture of 65536 pixels: every 16-bit grey once, every byte 256 times

// Grey profiles of the tone curves grey pictures come with, as Little CMS builds them.
cmsHPROFILE greyOfCurve(cmsToneCurve* curve)
{
    cmsHPROFILE h = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return h;
}

cmsToneCurve* parametric(int type, std::initializer_list<double> parameters)
{
    std::vector<double> p(parameters);
    return cmsBuildParametricToneCurve(nullptr, type, p.data());
}

// L* as the tone curve: Y from L* / 100, sampled.
cmsToneCurve* lStar()
{
    std::vector<float> y(4096);
    for (std::size_t i = 0; i < y.size(); ++i) {
        const cmsCIELab lab{100.0 * double(i) / double(y.size() - 1), 0.0, 0.0};
        cmsCIEXYZ xyz;
        cmsLab2XYZ(nullptr, &xyz, &lab);
        y[i] = float(xyz.Y);
    }
    return cmsBuildTabulatedToneCurveFloat(nullptr, cmsUInt32Number(y.size()), y.data());
}

struct Made
{
    const char* name;
    cmsHPROFILE (*make)();
};

const Made kMadeGreys[] = {
    {"gamma 1.0", [] { return greyOfCurve(cmsBuildGamma(nullptr, 1.0)); }},
    {"sRGB curve", [] { return greyOfCurve(parametric(4, {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045})); }},
    {"Rec. 709 curve",
     [] { return greyOfCurve(parametric(4, {1.0 / 0.45, 1.0 / 1.099, 0.099 / 1.099, 1.0 / 4.5, 0.081})); }},
    {"L* curve", [] { return greyOfCurve(lStar()); }},
};

// Grey profiles under the system's colour folder that Little CMS takes as input.
QStringList installedGreys()
{
    QStringList found;
    QDirIterator it(QStringLiteral("/usr/share/color/icc"), {QStringLiteral("*.icc"), QStringLiteral("*.icm")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        cmsHPROFILE h = cmsOpenProfileFromFile(QFile::encodeName(path).constData(), "r");
        if (h && cmsGetColorSpace(h) == cmsSigGrayData &&
            cmsIsIntentSupported(h, INTENT_RELATIVE_COLORIMETRIC, LCMS_USED_AS_INPUT))
            found << path;
        if (h)
            cmsCloseProfile(h);
    }
    found.sort();
    return found;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Output
{
    const char* name;
    QString path;
    Qv_ColorProfileIF::eColorSpace space;
    int channels;
};

// The outputs of each kind a row converts into: where two tone curves nearly agree (a gamma 2.2
// grey into Adobe RGB), even a straight line between 49 points is within a level, so each kind
// has outputs of different curves.
QVector<Output> outputsOf(const QByteArray& kind)
{
    const QString shipped = QStringLiteral(TARVIK_TEST_DATA "/../../resources/profiles/");
    if (kind == "RGB")
        return {{"Adobe RGB", QStringLiteral("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc"),
                 Qv_ColorProfileIF::csRGB, 3},
                {"P3 D65", shipped + QStringLiteral("P3D65.icc"), Qv_ColorProfileIF::csRGB, 3}};
    if (kind == "CMYK")
        return {{"Ghostscript CMYK", lcmsprofiles::ghostscriptCmykPath(), Qv_ColorProfileIF::csCMYK, 4}};
    return {{"sRGB grey", QStringLiteral("/usr/share/color/icc/ghostscript/sgray.icc"), Qv_ColorProfileIF::csGRAY, 1}};
}

cmsUInt32Number lcmsFormat(int channels, int bits)
{
    const cmsUInt32Number space = channels == 1 ? PT_GRAY : channels == 3 ? PT_RGB : PT_CMYK;
    return COLORSPACE_SH(space) | CHANNELS_SH(cmsUInt32Number(channels)) | BYTES_SH(cmsUInt32Number(bits / 8));
}

// The picture: every grey the bits can hold, in rising order, over and over.
std::vector<unsigned char> greyRamp(int bits)
{
    std::vector<unsigned char> pixels(std::size_t(kSide) * kSide * std::size_t(bits / 8));
    for (std::size_t i = 0; i < std::size_t(kSide) * kSide; ++i) {
        if (bits == 8) {
            pixels[i] = static_cast<unsigned char>(i & 0xff);
        } else {
            const auto word = cmsUInt16Number(i);
            std::memcpy(&pixels[2 * i], &word, 2);
        }
    }
    return pixels;
}

// The largest difference between two pictures of the same layout, in 16-bit steps for 16-bit
// samples and 8-bit steps for bytes, and the first sample where it is.
struct Apart
{
    int most = 0;
    std::size_t at = 0;
};

Apart apart(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int bits)
{
    Apart r;
    const std::size_t samples = a.size() / std::size_t(bits / 8);
    for (std::size_t i = 0; i < samples; ++i) {
        int x = 0, y = 0;
        if (bits == 8) {
            x = a[i];
            y = b[i];
        } else {
            cmsUInt16Number u = 0, v = 0;
            std::memcpy(&u, &a[2 * i], 2);
            std::memcpy(&v, &b[2 * i], 2);
            x = u;
            y = v;
        }
        if (std::abs(x - y) > r.most) {
            r.most = std::abs(x - y);
            r.at = i;
        }
    }
    return r;
}

} // namespace

class TestGreyConversion : public QObject
{
    Q_OBJECT

private slots:
    void greyPicturesAsTheExactTransform_data();
    void greyPicturesAsTheExactTransform();
};

void TestGreyConversion::greyPicturesAsTheExactTransform_data()
{
    QTest::addColumn<QByteArray>("grey");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("bits");
    QList<QPair<QString, QByteArray>> greys;
    for (const QString& path : installedGreys())
        greys.append({path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), fileBytes(path)});
    for (const Made& m : kMadeGreys)
        greys.append({QString::fromLatin1(m.name), lcmsprofiles::toBytes(m.make())});
    QVERIFY2(greys.size() > int(std::size(kMadeGreys)), "no grey profile is installed under /usr/share/color/icc");
    for (const auto& grey : greys)
        for (const char* kind : {"RGB", "CMYK", "grey"}) {
            // Converting a profile into itself is no conversion.
            const QVector<Output> outputs = outputsOf(kind);
            if (std::all_of(outputs.begin(), outputs.end(),
                            [&](const Output& o) { return fileBytes(o.path) == grey.second; }))
                continue;
            for (int bits : {8, 16})
                QTest::addRow("%s into %s, %d bit", qPrintable(grey.first), kind, bits)
                    << grey.second << QByteArray(kind) << bits;
        }
}

void TestGreyConversion::greyPicturesAsTheExactTransform()
{
    QFETCH(QByteArray, grey);
    QFETCH(QByteArray, kind);
    QFETCH(int, bits);
    const Profile source(Qv_ColorProfileIF::createProfile(grey));
    QVERIFY(source);
    // A picture this large goes through the precalculated transform on either path.
    QVERIFY(Qv_ColorWorldIF::precalculatedImagePixels(1) <= kSide * kSide);
    const std::vector<unsigned char> ramp = greyRamp(bits);
    std::unique_ptr<Qv_ColorImageIF> sourceImage(Qv_ColorImageIF::createColorImage(
        const_cast<unsigned char*>(ramp.data()), kSide, kSide, Qv_ColorProfileIF::csGRAY, bits, 1, 0, false));
    QVERIFY(sourceImage);
    // One 8-bit level: 257 steps of a 16-bit sample.
    const int tolerance = bits == 8 ? 1 : 257;

    for (const Output& out : outputsOf(kind)) {
        const QByteArray outBytes = fileBytes(out.path);
        QVERIFY2(!outBytes.isEmpty(), qPrintable(out.path));
        if (outBytes == grey)
            continue;

        // The reference: Little CMS's exact transform, no table.
        cmsHPROFILE from = cmsOpenProfileFromMem(grey.constData(), cmsUInt32Number(grey.size()));
        cmsHPROFILE to = cmsOpenProfileFromMem(outBytes.constData(), cmsUInt32Number(outBytes.size()));
        QVERIFY(from && to);
        cmsHTRANSFORM exact = cmsCreateTransform(from, lcmsFormat(1, bits), to, lcmsFormat(out.channels, bits),
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
        cmsCloseProfile(from);
        cmsCloseProfile(to);
        QVERIFY(exact);
        const std::size_t outSize = std::size_t(kSide) * kSide * std::size_t(out.channels * bits / 8);
        std::vector<unsigned char> expected(outSize);
        cmsDoTransform(exact, ramp.data(), expected.data(), cmsUInt32Number(kSide * kSide));
        cmsDeleteTransform(exact);

        const Profile target(Qv_ColorProfileIF::createProfile(outBytes));
        QVERIFY(target);
        const auto check = [&](const char* path, const std::vector<unsigned char>& got) {
            const Apart a = apart(got, expected, bits);
            const std::size_t pixel = a.at / std::size_t(out.channels);
            const QByteArray what = QByteArray(out.name) + ", " + path + ": " + QByteArray::number(a.most) +
                                    " steps from the exact transform at grey " +
                                    QByteArray::number(qulonglong(bits == 8 ? pixel % 256 : pixel)) + ", channel " +
                                    QByteArray::number(qulonglong(a.at % std::size_t(out.channels)));
            QVERIFY2(a.most <= tolerance, what.constData());
        };

        std::vector<unsigned char> matched(outSize);
        {
            std::unique_ptr<Qv_ColorWorldIF> world(Qv_ColorWorldIF::createMatchWorld(
                source.get(), target.get(), Qv_ColorWorldIF::relativeColorimetric));
            QVERIFY(world);
            std::unique_ptr<Qv_ColorImageIF> destination(Qv_ColorImageIF::createColorImage(
                matched.data(), kSide, kSide, out.space, bits, out.channels, 0, false));
            QVERIFY(destination && world->matchImage(*sourceImage, *destination));
        }
        check("colour match", matched);

        std::vector<unsigned char> shared(outSize);
        std::unique_ptr<Qv_ColorImageIF> destination(
            Qv_ColorImageIF::createColorImage(shared.data(), kSide, kSide, out.space, bits, out.channels, 0, false));
        const std::vector<Qv_ChainLink> chain{{source.get(), Intent::relativeColorimetric, -1.0, -1.0},
                                              {target.get(), Intent::relativeColorimetric, -1.0, -1.0}};
        QVERIFY(destination && Qv_TransformCache::convertImage(chain, *sourceImage, *destination,
                                                               Qv_TransformCache::Precision::precalculated, 2));
        check("shared transform", shared);
    }
}

QTEST_GUILESS_MAIN(TestGreyConversion)
#include "tst_greyconversion.moc"
