#pragma once

// Profiles and reference conversions for the colour-match tests. Profiles are made by Little
// CMS; the reference values come from Little CMS's own command-line calculator, transicc.

#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "tests/support/LcmsProfiles.h"
#include "tests/support/WorkDeadline.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVector>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace matchfixtures {

using Profile = std::unique_ptr<Qv_ColorProfileIF>;

inline QString cmykLutPath()
{
    return lcmsprofiles::ghostscriptCmykPath();
}

inline Profile fromLcms(cmsHPROFILE h)
{
    return Profile(Qv_ColorProfileIF::createProfile(lcmsprofiles::toBytes(h)));
}

// A display profile with sRGB primaries and gamma 2.2 whose stored media white is D65: of
// version 2, as the sRGB and Adobe RGB profiles store it (absolute intent takes D50 for it),
// or of version 4, which should store D50 (absolute intent takes the D65 it stores).
inline Profile displayD65(double version)
{
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    cmsHPROFILE h = lcmsprofiles::rgbGamma22(version);
    cmsSetDeviceClass(h, cmsSigDisplayClass);
    cmsCIEXYZ white;
    cmsxyY2XYZ(&white, &d65);
    cmsWriteTag(h, cmsSigMediaWhitePointTag, &white);
    return fromLcms(h);
}

inline Profile v2DisplayD65()
{
    return displayD65(2.1);
}

// A version 4 display profile with primaries beyond ProPhoto (the CIE 1931 red and blue ends
// and a green at x 0.1152, y 0.8264), D50 white and gamma 1.8: its pure green lies at
// a* -213, far outside the -128..127 of 8- and 16-bit Lab.
inline cmsHPROFILE wideGamutV4()
{
    const cmsCIExyYTRIPLE primaries{{0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE h = cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsSetProfileVersion(h, 4.3);
    return h;
}

inline Profile grayProfile()
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE h = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    return fromLcms(h);
}

inline Profile sixColourProfile()
{
    return fromLcms(lcmsprofiles::sixColour());
}

// A smooth CMYK printer profile with 16-bit tables: inks as filters over linear sRGB
// primaries, black by a smooth grey-component replacement.
inline Profile smoothCmykProfile()
{
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(h, 4.3);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    cmsSetColorSpace(h, cmsSigCmykData);
    cmsSetPCS(h, cmsSigLabData);
    cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    // Linear sRGB (D50) to XYZ and back.
    static const double toXYZ[3][3] = {{0.4360747, 0.3850649, 0.1430804},
                                       {0.2225045, 0.7168786, 0.0606169},
                                       {0.0139322, 0.0971045, 0.7141733}};
    static const double fromXYZ[3][3] = {{3.1338561, -1.6168667, -0.4906146},
                                         {-0.9787684, 1.9161415, 0.0334540},
                                         {0.0719453, -0.2289914, 1.4052427}};
    auto toLab = [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        const double k = in[3] / 65535.0;
        double rgb[3];
        for (int i = 0; i < 3; ++i)
            rgb[i] = 0.02 + 0.98 * std::pow(1.0 - 0.97 * in[i] / 65535.0, 2.0) * (1.0 - 0.95 * k);
        cmsCIEXYZ xyz{0, 0, 0};
        double* x = &xyz.X;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                x[r] += toXYZ[r][c] * rgb[c];
        cmsCIELab lab;
        cmsXYZ2Lab(nullptr, &lab, &xyz);
        cmsFloat2LabEncoded(out, &lab);
        return TRUE;
    };
    auto fromLab = [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        cmsCIELab lab;
        cmsLabEncoded2Float(&lab, in);
        cmsCIEXYZ xyz;
        cmsLab2XYZ(nullptr, &xyz, &lab);
        const double* x = &xyz.X;
        double ink[3];
        for (int r = 0; r < 3; ++r) {
            double v = 0;
            for (int c = 0; c < 3; ++c)
                v += fromXYZ[r][c] * x[c];
            // Out-of-gamut values are compressed smoothly into 0.02 .. 1, as gamut mapping would.
            const double s = 0.02;
            v = 0.02 + s * std::log1p(std::exp((v - 0.02) / s));
            v = 1.0 - s * std::log1p(std::exp((1.0 - v) / s));
            ink[r] = (1.0 - std::sqrt(std::max(0.0, v - 0.02) / 0.98)) / 0.97;
        }
        const double k = 0.5 * ink[0] * ink[1] * ink[2];
        for (int i = 0; i < 3; ++i)
            out[i] = cmsUInt16Number(std::lround(std::min(1.0, std::max(0.0, ink[i] - 0.5 * k)) * 65535));
        out[3] = cmsUInt16Number(std::lround(k * 65535));
        return TRUE;
    };
    lcmsprofiles::writeLuts(h, 4, 17, toLab, 33, fromLab);
    return fromLcms(h);
}

// One colour through Little CMS's own float transform from one profile to another (empty
// bytes: Little CMS's built-in Lab profile), in the given context (nullptr: the global one).
// Device values go in and come out 0..1, CMYK too (held to 0..1 on the way out when
// clampDevice is set, as a readout shows them); Lab as L*, a*, b*. Empty when Little CMS cannot
// build the transform.
inline QVector<double> lcmsColour(const QByteArray& from, const QByteArray& to, int intent,
                                  const QVector<double>& in, cmsContext context = nullptr,
                                  bool clampDevice = false)
{
    struct Side
    {
        cmsHPROFILE h = nullptr;
        cmsUInt32Number format = TYPE_Lab_DBL;
        double scale = 1.0;
        ~Side()
        {
            if (h)
                cmsCloseProfile(h);
        }
    };
    auto open = [context](const QByteArray& bytes, Side& s) {
        s.h = bytes.isEmpty() ? cmsCreateLab4ProfileTHR(context, nullptr)
                              : cmsOpenProfileFromMemTHR(context, bytes.constData(), cmsUInt32Number(bytes.size()));
        const cmsColorSpaceSignature space = s.h ? cmsGetColorSpace(s.h) : cmsSigLabData;
        s.format = space == cmsSigRgbData    ? TYPE_RGB_DBL
                   : space == cmsSigCmykData ? TYPE_CMYK_DBL
                                             : TYPE_Lab_DBL;
        s.scale = space == cmsSigCmykData ? 100.0 : 1.0; // Little CMS's floating-point CMYK is 0..100
    };
    Side a, b;
    open(from, a);
    open(to, b);
    if (!a.h || !b.h)
        return {};
    cmsHTRANSFORM t = cmsCreateTransformTHR(context, a.h, a.format, b.h, b.format, cmsUInt32Number(intent), 0);
    if (!t)
        return {};
    double src[4] = {0, 0, 0, 0}, dst[4] = {0, 0, 0, 0};
    for (int k = 0; k < in.size() && k < 4; ++k)
        src[k] = in[k] * a.scale;
    cmsDoTransform(t, src, dst, 1);
    cmsDeleteTransform(t);
    QVector<double> out;
    for (int k = 0; k < int(T_CHANNELS(b.format)); ++k) {
        const double v = b.format == TYPE_Lab_DBL ? dst[k] : dst[k] / b.scale;
        out << (clampDevice && b.format != TYPE_Lab_DBL ? std::clamp(v, 0.0, 1.0) : v);
    }
    return out;
}

// Runs transicc without precalculation on one value per line; each result line split into
// numbers. Device values go in as transicc expects them: RGB 0..255, CMYK 0..100.
inline QVector<QVector<double>> transicc(const QString& input, const QString& output, int intent,
                                         const QVector<QVector<double>>& values)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("transicc"));
    if (program.isEmpty())
        return {};
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C")); // its numbers are C-locale numbers
    p.setProcessEnvironment(env);
    p.start(program, {QStringLiteral("-i") + input, QStringLiteral("-o") + output,
                      QStringLiteral("-t%1").arg(intent), QStringLiteral("-c0"), QStringLiteral("-n")});
    if (!p.waitForStarted(workdeadline::ms(10000)))
        return {};
    QByteArray in;
    for (const auto& v : values) {
        QStringList parts;
        for (double x : v)
            parts << QString::number(x, 'f', 6);
        in += parts.join(QLatin1Char(' ')).toLatin1() + '\n';
    }
    p.write(in);
    p.closeWriteChannel();
    if (!p.waitForFinished(workdeadline::ms(30000)) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    QVector<QVector<double>> result;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        QVector<double> numbers;
        bool ok = true;
        for (const QByteArray& f : fields)
            if (!f.isEmpty())
                numbers << f.toDouble(&ok);
        if (ok && !numbers.isEmpty())
            result << numbers;
    }
    return result;
}

} // namespace matchfixtures
