// Checks a CMYK output profile against the measurements it was made from (a CGATS file with
// CMYK_C..CMYK_K and LAB_L..LAB_B columns): for every patch, the device values through the
// profile to Lab (absolute colorimetric) against the measured Lab, and the measured Lab through
// the profile to device values and back. Prints mean, 95th percentile and largest CIEDE2000
// of both; exits 1 when the round trip's mean exceeds 1 or its 95th percentile 2.5.
//
//   g++ -std=c++17 -O1 tools/resource-profiles/report_cmyk_profile.cpp -llcms2 -o /tmp/report
//   /tmp/report resources/profiles/ISOcoated_v2_qvr.ICC /usr/share/color/icc/FOGRA39L.ti3

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Patch
{
    double cmyk[4];
    cmsCIELab lab;
};

// The patches of the first table of a CGATS file, read with Little CMS's parser; false, with a
// message, when the file cannot be read, lacks a column named above, or a patch has no number
// in one of them.
bool readPatches(const char* path, std::vector<Patch>& patches)
{
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path);
    if (!it8) {
        std::fprintf(stderr, "%s: not a CGATS file Little CMS can read\n", path);
        return false;
    }
    const char* const names[7] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K", "LAB_L", "LAB_A", "LAB_B"};
    int columns[7];
    bool ok = true;
    for (int i = 0; i < 7 && ok; ++i) {
        columns[i] = cmsIT8FindDataFormat(it8, names[i]);
        if (columns[i] < 0) {
            std::fprintf(stderr, "%s: no %s column\n", path, names[i]);
            ok = false;
        }
    }
    const int rows = ok ? int(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS")) : 0;
    for (int r = 0; r < rows && ok; ++r) {
        double v[7];
        for (int i = 0; i < 7 && ok; ++i) {
            // Little CMS reads a text it cannot take as a number as 0: the text is checked here.
            const char* text = cmsIT8GetDataRowCol(it8, r, columns[i]);
            char* end = nullptr;
            v[i] = text ? std::strtod(text, &end) : 0.0;
            if (!text || end == text || *end != '\0' || !std::isfinite(v[i])) {
                std::fprintf(stderr, "%s: patch %d has no number in %s\n", path, r + 1, names[i]);
                ok = false;
            }
        }
        if (ok)
            patches.push_back(Patch{{v[0], v[1], v[2], v[3]}, {v[4], v[5], v[6]}});
    }
    cmsIT8Free(it8);
    return ok;
}

void report(const char* what, std::vector<double> d, double* mean, double* p95)
{
    std::sort(d.begin(), d.end());
    double sum = 0;
    for (double v : d)
        sum += v;
    *mean = sum / double(d.size());
    *p95 = d[std::min(d.size() - 1, size_t(0.95 * double(d.size())))];
    std::printf("%-34s mean %.3f  95th percentile %.3f  largest %.3f  (dE00, %zu patches)\n", what, *mean,
                *p95, d.back(), d.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <profile.icc> <measurements.ti3>\n", argv[0]);
        return 2;
    }
    std::vector<Patch> patches;
    if (!readPatches(argv[2], patches))
        return 2;
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(argv[1], "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    if (patches.empty() || !cmyk || !lab) {
        std::fprintf(stderr, "cannot read the profile or the measurements\n");
        return 2;
    }
    const cmsUInt32Number absolute = INTENT_ABSOLUTE_COLORIMETRIC;
    cmsHTRANSFORM forward = cmsCreateTransform(cmyk, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, absolute, 0);
    cmsHTRANSFORM inverse = cmsCreateTransform(lab, TYPE_Lab_DBL, cmyk, TYPE_CMYK_DBL, absolute, 0);
    std::vector<double> device, roundTrip;
    for (const Patch& p : patches) {
        cmsCIELab got;
        double ink[4];
        cmsDoTransform(forward, p.cmyk, &got, 1);
        device.push_back(cmsCIE2000DeltaE(&p.lab, &got, 1, 1, 1));
        cmsDoTransform(inverse, &p.lab, ink, 1);
        cmsDoTransform(forward, ink, &got, 1);
        roundTrip.push_back(cmsCIE2000DeltaE(&p.lab, &got, 1, 1, 1));
    }
    double mean = 0, p95 = 0;
    report("device values to Lab:", device, &mean, &p95);
    report("measured Lab to device and back:", roundTrip, &mean, &p95);
    cmsDeleteTransform(forward);
    cmsDeleteTransform(inverse);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(lab);
    return mean <= 1.0 && p95 <= 2.5 ? 0 : 1;
}
