#include "colour/profiles/match/Qv_GamutChecker.h"

#include "colour/profiles/image/Qv_ColorImage.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"

#include <cmath>
#include <memory>

using Space = Qv_ColorProfileIF::eColorSpace;

namespace {

constexpr Space kLab = static_cast<Space>(fourcc("Lab "));
constexpr Space kRGB = static_cast<Space>(fourcc("RGB "));

// 16-bit CIELab entries in the ICC version 2 encoding the colour images use.
unsigned encode(double v)
{
    const double r = std::round(v);
    return unsigned(r < 0.0 ? 0.0 : r > 65535.0 ? 65535.0 : r);
}

void writeLab(Qv_ColorImageIF& image, int row, int column, double L, double a, double b)
{
    Qv_ColorImage::writeEntry(image.data(row, column, 0), true, encode(L * 652.80));
    Qv_ColorImage::writeEntry(image.data(row, column, 1), true, encode((a + 128.0) * 256.0));
    Qv_ColorImage::writeEntry(image.data(row, column, 2), true, encode((b + 128.0) * 256.0));
}

double deltaE(const Qv_ColorImageIF& image, int row, int column, double L, double a, double b)
{
    const double dL = L - Qv_ColorImage::readEntry(image.data(row, column, 0), true) / 652.80;
    const double da = a - (Qv_ColorImage::readEntry(image.data(row, column, 1), true) / 256.0 - 128.0);
    const double db = b - (Qv_ColorImage::readEntry(image.data(row, column, 2), true) / 256.0 - 128.0);
    return std::sqrt(dL * dL + da * da + db * db);
}

} // namespace

Qv_GamutCheckerIF* Qv_GamutCheckerIF::createGamutChecker(const Qv_ColorProfileIF& profile, double threshold)
{
    return new Qv_GamutChecker(profile, threshold);
}

Qv_GamutChecker::Qv_GamutChecker(const Qv_ColorProfileIF& profile, double threshold)
    : m_labProfile(Qv_ColorProfileIF::createLabProfile()), m_profile(Qv_ColorProfileIF::createProfile(profile)),
      m_threshold(threshold >= 0.0 ? threshold : c_defaultDeltaE)
{
    init();
}

Qv_GamutChecker::~Qv_GamutChecker()
{
    clear();
    delete m_profile;
    delete m_labProfile;
}

void Qv_GamutChecker::init()
{
    if (!m_labProfile || !m_profile)
        return;
    m_toDevice = Qv_ColorMatchIF::createColorMatch(*m_labProfile, *m_profile, Qv_ColorWorldIF::relativeColorimetric,
                                                   Qv_ColorMatchIF::c_blackPointComp_auto,
                                                   Qv_ColorMatchIF::c_blackPointComp_auto);
    m_toLab = Qv_ColorMatchIF::createColorMatch(*m_profile, *m_labProfile, Qv_ColorWorldIF::relativeColorimetric,
                                                Qv_ColorMatchIF::c_blackPointComp_auto,
                                                Qv_ColorMatchIF::c_blackPointComp_auto);
    m_labPixel = Qv_ColorImageIF::createColorImage(1, 1, kLab, 16, 3, 0, false);
    m_devicePixel = Qv_ColorImageIF::createColorImage(1, 1, kRGB, 16, 3, 0, false);
}

void Qv_GamutChecker::clear()
{
    delete m_toDevice;
    delete m_toLab;
    delete m_labPixel;
    delete m_devicePixel;
    m_toDevice = m_toLab = nullptr;
    m_labPixel = m_devicePixel = nullptr;
}

bool Qv_GamutChecker::isInited() const
{
    return m_toDevice && m_toLab && m_labPixel && m_devicePixel;
}

void Qv_GamutChecker::setThreshDeltaE(double threshold)
{
    if (threshold >= 0.0 && threshold != m_threshold)
        m_threshold = threshold;
}

bool Qv_GamutChecker::isInGamut(const Qv_ColorimetryIF::LabColor& lab) const
{
    return isInGamut(lab.L, lab.a, lab.b);
}

bool Qv_GamutChecker::isInGamut(double* lab) const
{
    return lab && isInGamut(lab[0], lab[1], lab[2]);
}

bool Qv_GamutChecker::isInGamut(double L, double a, double b) const
{
    if (!isInited())
        return false;
    writeLab(*m_labPixel, 0, 0, L, a, b);
    if (!m_toDevice->matchImage(*m_labPixel, *m_devicePixel, nullptr) ||
        !m_toLab->matchImage(*m_devicePixel, *m_labPixel, nullptr))
        return false;
    return m_threshold > deltaE(*m_labPixel, 0, 0, L, a, b);
}

QVector<bool> Qv_GamutChecker::isInGamut(const QVector<Qv_ColorimetryIF::LabColor>& labs) const
{
    QVector<bool> result(labs.size(), false);
    isInGamut(labs, result);
    return result;
}

void Qv_GamutChecker::isInGamut(const QVector<Qv_ColorimetryIF::LabColor>& labs, QVector<bool>& result) const
{
    if (!m_toDevice || !m_toLab)
        return;
    const int count = std::min(labs.size(), result.size());
    if (count < 1)
        return;
    const int side = std::max(1, int(std::ceil(std::sqrt(double(count)))));
    const int rows = (count + side - 1) / side;
    std::unique_ptr<Qv_ColorImageIF> lab(Qv_ColorImageIF::createColorImage(side, rows, kLab, 16, 3, 0, false));
    std::unique_ptr<Qv_ColorImageIF> rgb(Qv_ColorImageIF::createColorImage(side, rows, kRGB, 16, 3, 0, false));
    if (!lab || !rgb)
        return;
    for (int j = 0; j < side * rows; ++j) {
        const Qv_ColorimetryIF::LabColor c = j < count ? labs[j] : Qv_ColorimetryIF::LabColor{0.0, 0.0, 0.0};
        writeLab(*lab, j / side, j % side, c.L, c.a, c.b);
    }
    if (!m_toDevice->matchImage(*lab, *rgb, nullptr) || !m_toLab->matchImage(*rgb, *lab, nullptr))
        return;
    for (int j = 0; j < count; ++j)
        result[j] = m_threshold > deltaE(*lab, j / side, j % side, labs[j].L, labs[j].a, labs[j].b);
}
