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
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Patch
{
    double cmyk[4];
    cmsCIELab lab;
};

std::vector<Patch> readPatches(const char* path)
{
    std::ifstream in(path);
    std::vector<std::string> fields;
    std::vector<Patch> patches;
    std::string line;
    bool format = false, data = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "BEGIN_DATA_FORMAT") {
            format = true;
        } else if (first == "END_DATA_FORMAT") {
            format = false;
        } else if (format) {
            fields.push_back(first);
            for (std::string w; words >> w;)
                fields.push_back(w);
        } else if (first == "BEGIN_DATA") {
            data = true;
        } else if (first == "END_DATA") {
            data = false;
        } else if (data && !first.empty()) {
            std::vector<std::string> values{first};
            for (std::string w; words >> w;)
                values.push_back(w);
            if (values.size() != fields.size())
                continue;
            Patch p{};
            for (size_t i = 0; i < fields.size(); ++i) {
                const double v = std::stod(values[i]);
                const std::string& f = fields[i];
                if (f == "CMYK_C")
                    p.cmyk[0] = v;
                if (f == "CMYK_M")
                    p.cmyk[1] = v;
                if (f == "CMYK_Y")
                    p.cmyk[2] = v;
                if (f == "CMYK_K")
                    p.cmyk[3] = v;
                if (f == "LAB_L")
                    p.lab.L = v;
                if (f == "LAB_A")
                    p.lab.a = v;
                if (f == "LAB_B")
                    p.lab.b = v;
            }
            patches.push_back(p);
        }
    }
    return patches;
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
    const std::vector<Patch> patches = readPatches(argv[2]);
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
