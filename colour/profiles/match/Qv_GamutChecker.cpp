/*
 * Judges Lab colours against one profile by sending them through two colour matches, Lab to device
 * values and back, both relative colorimetric with automatic black point compensation. A colour is
 * in gamut when it returns closer than the delta E threshold. The constructor copies the profile,
 * makes a Lab profile and calls init to build both matches. Every query reports out of gamut while
 * either match is missing.
 */
#include "colour/profiles/match/Qv_GamutChecker.h"

#include "colour/profiles/match/Qv_ColorMatchIF.h"

#include <algorithm>
#include <cmath>
#include <vector>

using C = Qv_ColorimetryIF;

namespace {

// Plain Euclidean Lab distance: (50,0,0) against (50,3,4) gives 5, which is out of gamut under the
// default threshold of 3.
double distance(const C::LabColor& x, const C::LabColor& y)
{
    const double dL = x.L - y.L, da = x.a - y.a, db = x.b - y.b;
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
    // The matches are deleted before the profiles they were created from.
    clear();
    delete m_profile;
    delete m_labProfile;
}

void Qv_GamutChecker::init()
{
    // If either profile could not be made, both matches stay null and isInited reports false.
    if (!m_labProfile || !m_profile)
        return;
    m_toDevice = Qv_ColorMatchIF::createColorMatch(*m_labProfile, *m_profile, Qv_ColorWorldIF::relativeColorimetric,
                                                   Qv_ColorMatchIF::c_blackPointComp_auto,
                                                   Qv_ColorMatchIF::c_blackPointComp_auto);
    m_toLab = Qv_ColorMatchIF::createColorMatch(
        *m_profile, *m_labProfile, Qv_ColorWorldIF::relativeColorimetric,
        Qv_ColorMatchIF::c_blackPointComp_auto, Qv_ColorMatchIF::c_blackPointComp_auto);
}

void Qv_GamutChecker::clear()
{
    delete m_toDevice;
    delete m_toLab;
    // Nulling the pointers keeps a second clear or a later isInited from touching freed matches.
    m_toDevice = m_toLab = nullptr;
}

bool Qv_GamutChecker::isInited() const
{
    return m_toDevice && m_toLab;
}

void Qv_GamutChecker::setThreshDeltaE(double threshold)
{
    // A negative or NaN value is ignored here and the old threshold kept, unlike the constructor,
    // which substitutes the default.
    if (threshold >= 0.0 && threshold != m_threshold)
        m_threshold = threshold;
}

bool Qv_GamutChecker::isInGamut(const Qv_ColorimetryIF::LabColor& lab) const
{
    return isInGamut(lab.L, lab.a, lab.b);
}

bool Qv_GamutChecker::isInGamut(double* lab) const
{
    // Expects three doubles L, a, b; a null pointer counts as out of gamut.
    return lab && isInGamut(lab[0], lab[1], lab[2]);
}

bool Qv_GamutChecker::isInGamut(double L, double a, double b) const
{
    if (!isInited())
        return false;
    const C::LabColor lab{L, a, b};
    C::LabColor back{};
    // The comparison is strict, so a colour exactly at the threshold is out of gamut, as is one
    // whose round trip fails.
    return roundTrip(&lab, &back, 1) && m_threshold > distance(lab, back);
}

QVector<bool> Qv_GamutChecker::isInGamut(const QVector<Qv_ColorimetryIF::LabColor>& labs) const
{
    // Prefilled with false, so a failed check leaves every colour out of gamut.
    QVector<bool> result(labs.size(), false);
    isInGamut(labs, result);
    return result;
}

void Qv_GamutChecker::isInGamut(const QVector<Qv_ColorimetryIF::LabColor>& labs, QVector<bool>& result) const
{
    if (!isInited())
        return;
    // The shorter vector sets the count; result entries past it keep their values.
    const int count = std::min(labs.size(), result.size());
    if (count < 1)
        return;
    std::vector<C::LabColor> back(static_cast<std::size_t>(count));
    if (!roundTrip(labs.constData(), back.data(), count))
        return;
    for (int j = 0; j < count; ++j)
        result[j] = m_threshold > distance(labs[j], back[std::size_t(j)]);
}

// Lab to the profile's device values and back, in floating point so that Lab is neither
// clipped nor quantised; the device values are held to 0..1, the range a device has.
bool Qv_GamutChecker::roundTrip(const C::LabColor* labs, C::LabColor* back, int count) const
{
    std::vector<C::rgbColor> device(static_cast<std::size_t>(count));
    if (!m_toDevice->matchColors(labs, device.data(), count))
        return false;
    for (C::rgbColor& d : device) {
        // Clamping brings an unreachable colour back at the nearest device value, e.g. r = 1.2
        // becomes 1.0, so its returned Lab lies farther away.
        d.r = std::min(1.0, std::max(0.0, d.r));
        d.g = std::min(1.0, std::max(0.0, d.g));
        d.b = std::min(1.0, std::max(0.0, d.b));
    }
    return m_toLab->matchColors(device.data(), back, count);
}
