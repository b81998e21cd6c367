// Writes the six built-in ICC profiles and the two DCI-P3 variants with Little CMS.
// The output is committed under resources/profiles/, so the build never runs this program.
//
//   g++ -std=c++17 -O1 tools/builtin-profiles/make_builtin_profiles.cpp -llcms2 -o /tmp/make_builtin_profiles
//   /tmp/make_builtin_profiles resources/profiles

#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The s15Fixed16 value nearest to x whose rounding to five decimal places is x, so that the
// stored tag reads back as the number it was made from.
double fx(double x)
{
    const double centre = std::round(x * 65536.0);
    for (int d = 0; d <= 4; ++d) {
        for (int sign : {1, -1}) {
            const double k = centre + sign * d;
            const double v = k / 65536.0;
            if (std::fabs(std::round(v * 1e5) / 1e5 - x) < 1e-9)
                return v;
        }
    }
    return centre / 65536.0;
}

cmsCIEXYZ xyz(double x, double y, double z)
{
    return cmsCIEXYZ{fx(x), fx(y), fx(z)};
}

void writeXYZ(cmsHPROFILE h, cmsTagSignature sig, double x, double y, double z)
{
    const cmsCIEXYZ v = xyz(x, y, z);
    cmsWriteTag(h, sig, &v);
}

void writeText(cmsHPROFILE h, cmsTagSignature sig, const char* text)
{
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(h, sig, mlu);
    cmsMLUfree(mlu);
}

void writeLocalizedNames(cmsHPROFILE h, const char* en, const wchar_t* de, const wchar_t* fr)
{
    cmsMLU* mlu = cmsMLUalloc(nullptr, 3);
    cmsMLUsetASCII(mlu, "en", "US", en);
    cmsMLUsetWide(mlu, "de", "DE", de);
    cmsMLUsetWide(mlu, "fr", "FR", fr);
    cmsWriteTag(h, cmsSigProfileDescriptionMLTag, mlu);
    cmsMLUfree(mlu);
}

cmsHPROFILE newProfile(double version, cmsProfileClassSignature cls, cmsColorSpaceSignature space,
                       cmsColorSpaceSignature pcs)
{
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(h, version);
    cmsSetDeviceClass(h, cls);
    cmsSetColorSpace(h, space);
    cmsSetPCS(h, pcs);
    cmsSetHeaderRenderingIntent(h, INTENT_PERCEPTUAL);
    return h;
}

bool save(cmsHPROFILE h, const std::string& folder, const char* name)
{
    const std::string path = folder + "/" + name;
    const bool ok = cmsSaveProfileToFile(h, path.c_str());
    cmsCloseProfile(h);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

// Identity curves in and out around a 2 x 2 x 2 grid of the corners.
cmsPipeline* identityLut(int curveEntries, bool eightBit)
{
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
    std::vector<cmsUInt16Number> table(curveEntries);
    for (int i = 0; i < curveEntries; ++i)
        table[i] = cmsUInt16Number(std::lround(65535.0 * i / (curveEntries - 1)));
    cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(curveEntries), table.data());
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const double unity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    cmsUInt16Number grid[8 * 3];
    for (int i = 0; i < 8; ++i) {
        grid[3 * i + 0] = (i & 4) ? 65535 : 0;
        grid[3 * i + 1] = (i & 2) ? 65535 : 0;
        grid[3 * i + 2] = (i & 1) ? 65535 : 0;
    }
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocMatrix(nullptr, 3, 3, unity, nullptr));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, curves));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 2, 3, 3, grid));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, curves));
    cmsFreeToneCurve(curve);
    cmsPipelineSetSaveAs8bitsFlag(lut, eightBit);
    return lut;
}

bool genericProfile(const std::string& folder, const char* file, cmsColorSpaceSignature space, const char* name,
                    const wchar_t* de, const wchar_t* fr, int curveEntries, bool eightBit)
{
    cmsHPROFILE h = newProfile(2.2, cmsSigColorSpaceClass, space, space);
    writeText(h, cmsSigProfileDescriptionTag, name);
    writeLocalizedNames(h, name, de, fr);
    writeXYZ(h, cmsSigMediaWhitePointTag, 0.96419, 1.0, 0.82489);
    cmsPipeline* lut = identityLut(curveEntries, eightBit);
    cmsWriteTag(h, cmsSigAToB0Tag, lut);
    cmsLinkTag(h, cmsSigBToA0Tag, cmsSigAToB0Tag);
    cmsPipelineFree(lut);
    return save(h, folder, file);
}

void writeShapers(cmsHPROFILE h, cmsToneCurve* curve)
{
    cmsWriteTag(h, cmsSigRedTRCTag, curve);
    cmsLinkTag(h, cmsSigGreenTRCTag, cmsSigRedTRCTag);
    cmsLinkTag(h, cmsSigBlueTRCTag, cmsSigRedTRCTag);
}

void writeColorants(cmsHPROFILE h, const double c[9])
{
    writeXYZ(h, cmsSigRedColorantTag, c[0], c[1], c[2]);
    writeXYZ(h, cmsSigGreenColorantTag, c[3], c[4], c[5]);
    writeXYZ(h, cmsSigBlueColorantTag, c[6], c[7], c[8]);
}

bool adobeRGB(const std::string& folder)
{
    cmsHPROFILE h = newProfile(2.1, cmsSigDisplayClass, cmsSigRgbData, cmsSigXYZData);
    writeText(h, cmsSigProfileDescriptionTag, "Adobe RGB (1998)");
    writeXYZ(h, cmsSigMediaWhitePointTag, 0.95045, 1.0, 1.08905);
    writeXYZ(h, cmsSigMediaBlackPointTag, 0, 0, 0);
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    writeShapers(h, gamma);
    cmsFreeToneCurve(gamma);
    const double c[9] = {0.60974, 0.31111, 0.01947, 0.20528, 0.62567, 0.06087, 0.14919, 0.06322, 0.74457};
    writeColorants(h, c);
    return save(h, folder, "AdobeRGB1998.icc");
}

bool sRGB(const std::string& folder)
{
    cmsHPROFILE h = newProfile(2.1, cmsSigDisplayClass, cmsSigRgbData, cmsSigXYZData);
    writeText(h, cmsSigProfileDescriptionTag, "sRGB IEC61966-2.1");
    writeXYZ(h, cmsSigMediaWhitePointTag, 0.95045, 1.0, 1.08905);
    writeXYZ(h, cmsSigMediaBlackPointTag, 0, 0, 0);
    const double c[9] = {0.43607, 0.22249, 0.01392, 0.38515, 0.71687, 0.09708, 0.14307, 0.06061, 0.71410};
    writeColorants(h, c);
    std::vector<cmsUInt16Number> table(1024);
    for (int i = 0; i < 1024; ++i) {
        const double v = i / 1023.0;
        const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        table[i] = cmsUInt16Number(std::lround(linear * 65535.0));
    }
    cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, 1024, table.data());
    writeShapers(h, curve);
    cmsFreeToneCurve(curve);
    writeText(h, cmsSigDeviceMfgDescTag, "IEC http://www.iec.ch");
    writeText(h, cmsSigDeviceModelDescTag, "IEC 61966-2.1 Default RGB colour space - sRGB");
    writeText(h, cmsSigViewingCondDescTag, "Reference Viewing Condition in IEC61966-2.1");
    cmsICCViewingConditions view{xyz(19.6445, 20.3718, 16.8089), xyz(3.92889, 4.07439, 3.36179), 1};
    cmsWriteTag(h, cmsSigViewingConditionsTag, &view);
    writeXYZ(h, cmsSigLuminanceTag, 76.03647, 80.0, 87.12462);
    cmsICCMeasurementConditions meas{1, cmsCIEXYZ{0, 0, 0}, 0, 0.01, 2};
    cmsWriteTag(h, cmsSigMeasurementTag, &meas);
    cmsTechnologySignature tech = cmsSigCRTDisplay;
    cmsWriteTag(h, cmsSigTechnologyTag, &tech);
    return save(h, folder, "sRGB Profile.icc");
}

bool vantorRGB(const std::string& folder)
{
    cmsHPROFILE h = newProfile(2.1, cmsSigDisplayClass, cmsSigRgbData, cmsSigXYZData);
    writeText(h, cmsSigProfileDescriptionTag, "VantorRGB");
    writeXYZ(h, cmsSigMediaWhitePointTag, 0.9642, 1.0, 0.82491);
    const double c[9] = {0.79767, 0.28804, 0.0, 0.13519, 0.71188, 0.0, 0.03134, 0.00009, 0.82491};
    writeColorants(h, c);
    // CIE lightness: the input is L*/100.
    std::vector<cmsUInt16Number> table(700);
    for (int i = 0; i < 700; ++i) {
        const double L = 100.0 * i / 699.0;
        const double Y = L > 8.0 ? std::pow((L + 16.0) / 116.0, 3.0) : L / 903.2963;
        table[i] = cmsUInt16Number(std::lround(std::fmin(1.0, Y) * 65535.0));
    }
    cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, 700, table.data());
    writeShapers(h, curve);
    cmsFreeToneCurve(curve);
    return save(h, folder, "VantorRGB.icc");
}

const cmsCIExyYTRIPLE kDciP3Primaries = {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};

bool dciP3(const std::string& folder)
{
    cmsHPROFILE h = newProfile(4.3, cmsSigDisplayClass, cmsSigRgbData, cmsSigXYZData);
    writeText(h, cmsSigProfileDescriptionTag, "DCIP3.icc");
    writeXYZ(h, cmsSigMediaWhitePointTag, 0.9642, 1.0, 0.82491);
    const double chad[9] = {1.07382, 0.0388, -0.03691, 0.05557, 0.96399, -0.01436, -0.00429, 0.00529, 0.86278};
    double m[9]; // the layout of Little CMS's 3 x 3 matrix, row by row
    for (int i = 0; i < 9; ++i)
        m[i] = fx(chad[i]);
    cmsWriteTag(h, cmsSigChromaticAdaptationTag, m);
    const double c[9] = {0.48616, 0.22668, -0.00081, 0.32385, 0.71033, 0.04323, 0.15419, 0.06299, 0.78249};
    writeColorants(h, c);
    const double gamma = 2.6;
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 1, &gamma);
    writeShapers(h, curve);
    cmsFreeToneCurve(curve);
    cmsCIExyYTRIPLE chrm = kDciP3Primaries;
    cmsWriteTag(h, cmsSigChromaticityTag, &chrm);
    cmsMD5computeID(h);
    return save(h, folder, "P3DCI.icc");
}

bool dciP3Variant(const std::string& folder, const char* file, double wx, double wy)
{
    const double gamma = 2.6;
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 1, &gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const cmsCIExyY white{wx, wy, 1.0};
    cmsHPROFILE h = cmsCreateRGBProfile(&white, &kDciP3Primaries, curves);
    cmsFreeToneCurve(curve);
    cmsSetProfileVersion(h, 4.3);
    writeText(h, cmsSigProfileDescriptionTag, file);
    cmsMD5computeID(h);
    return save(h, folder, file);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = genericProfile(folder, "Generic Lab Profile.icc", cmsSigLabData, "Generic Lab Profile",
                             L"Generisches Lab-Profil", L"Profil Lab générique", 256, true);
    ok = genericProfile(folder, "Generic XYZ Profile.icc", cmsSigXYZData, "Generic XYZ Profile",
                        L"Generisches XYZ-Profil", L"Profil XYZ générique", 2, false) && ok;
    ok = adobeRGB(folder) && ok;
    ok = sRGB(folder) && ok;
    ok = vantorRGB(folder) && ok;
    ok = dciP3(folder) && ok;
    ok = dciP3Variant(folder, "P3D60.icc", 0.32168, 0.33767) && ok;
    ok = dciP3Variant(folder, "P3D65.icc", 0.3127, 0.3290) && ok;
    return ok ? 0 : 1;
}
