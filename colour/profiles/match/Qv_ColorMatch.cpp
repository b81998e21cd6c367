/*
 * Implements the colour match: it owns its input, output and XYZ profiles and builds, only when
 * asked, the colour worlds that carry colours between them, dropping those worlds whenever a
 * profile, the intent, a tag or the temperature changes. updateMatchWorld chooses between one
 * direct world and, for relative colorimetric with black-point compensation, a pair of worlds
 * through the XYZ profile together with the two black Y values in force. It also takes each side's
 * chromatic adaptation matrix and luminance. ensureWorlds rebuilds on demand, and
 * compensatedImageWorld keeps one world with the compensation built in for whole images.
 */
#include "colour/profiles/match/Qv_ColorMatch.h"

#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/lcms/Qv_ColorWorld_LCMS.h"

#include <memory>

using C = Qv_ColorimetryIF;

namespace {

// The space recorded for a side that has no profile: a four-cc of four spaces.
constexpr auto kNone = static_cast<Qv_ColorProfileIF::eColorSpace>(fourcc("    "));

// Any negative requested Y becomes the invalid marker, so later code only has to test for >= 0;
// zero and positive values are kept as given.
double storedBlackY(double y)
{
    return y >= 0.0 ? y : Qv_ColorMatchIF::c_blackPointComp_invalid;
}

Qv_ColorProfileIF::eColorSpace spaceOf(const Qv_ColorProfileIF* profile)
{
    return profile ? profile->dataColorSpace() : kNone;
}

} // namespace

// The match takes ownership of both profiles, which the destructor deletes; the XYZ profile is its
// own.
Qv_ColorMatch::Qv_ColorMatch(Qv_ColorProfileIF* input, Qv_ColorProfileIF* output,
                             Qv_ColorWorldIF::eRenderingIntent intent, double srcBlackY, double dstBlackY)
    : m_input(input), m_output(output), m_xyz(Qv_ColorProfileIF::createXYZProfile()), m_intent(intent),
      m_requestedSrcBlackY(storedBlackY(srcBlackY)), m_requestedDstBlackY(storedBlackY(dstBlackY)),
      m_inputSpace(spaceOf(input)), m_outputSpace(spaceOf(output))
{
    // Needed here because the adaptation matrices have no initialiser: this sets them to unity.
    // The world pointers are still null, so nothing is deleted.
    invalidateMatchWorld();
}

Qv_ColorMatch::~Qv_ColorMatch()
{
    // The worlds are deleted before the profiles they were built from.
    invalidateMatchWorld();
    delete m_input;
    delete m_output;
    delete m_xyz;
}

void Qv_ColorMatch::invalidateMatchWorld() const
{
    delete m_direct;
    delete m_toXYZ;
    delete m_fromXYZ;
    delete m_compensatedImage;
    // With every world null, ensureWorlds rebuilds on next use; black Y in force goes back to
    // invalid while the requested values are kept.
    m_direct = m_toXYZ = m_fromXYZ = m_compensatedImage = nullptr;
    m_srcBlackY = m_dstBlackY = c_blackPointComp_invalid;
    C::setUnity(m_inputChad);
    C::setUnity(m_inputChadInverse);
    C::setUnity(m_outputChad);
    C::setUnity(m_outputChadInverse);
    // Y = 1 with X and Z zero is the value kept for a side whose profile has no luminance tag.
    m_inputLumi = {0.0, 1.0, 0.0};
    m_outputLumi = {0.0, 1.0, 0.0};
}

bool Qv_ColorMatch::isCameraInput() const
{
    return m_input && m_input->isDCP();
}

const Qv_ColorProfileIF* Qv_ColorMatch::worldSource() const
{
    // A camera input is matched through the XYZ profile, so the worlds start from XYZ; without an
    // XYZ profile they start from the input itself.
    return m_xyz && isCameraInput() ? m_xyz : m_input;
}

void Qv_ColorMatch::updateMatchWorld() const
{
    invalidateMatchWorld();
    const Qv_ColorProfileIF* source = worldSource();
    // Returning here leaves the match unbuilt, which ensureWorlds reports as failure.
    if (!source || !m_output || !source->isValid() || !m_output->isValid())
        return;

    // Only this intent splits the path: both worlds run at relative colorimetric, and the
    // compensation is applied to the XYZ values between them.
    if (m_intent == Qv_ColorWorldIF::relativeColorimetricBPC) {
        // A camera profile's colours are CIE XYZ, whose black is the darkest there is: its
        // black point is XYZ's, where no ICC round trip through the camera profile exists.
        m_srcBlackY = m_requestedSrcBlackY >= 0.0 ? m_requestedSrcBlackY
                      : m_input                   ? estimateBlackPoint(*source)
                                                  : c_blackPointComp_invalid;
        // For a camera input the source is the XYZ profile, whose estimate is 0.
        m_dstBlackY = m_requestedDstBlackY >= 0.0 ? m_requestedDstBlackY : estimateBlackPoint(*m_output);
        // Without an XYZ profile neither world is built, so the match stays unbuilt and each
        // ensureWorlds call tries again.
        if (m_xyz) {
            m_toXYZ = Qv_ColorWorldIF::createMatchWorld(source, m_xyz, Qv_ColorWorldIF::relativeColorimetric);
            m_fromXYZ = Qv_ColorWorldIF::createMatchWorld(m_xyz, m_output, Qv_ColorWorldIF::relativeColorimetric);
        }
    } else {
        m_direct = Qv_ColorWorldIF::createMatchWorld(source, m_output, m_intent);
    }

    double m[3][3];
    if (source->getMatrixTag(Qv_ColorProfileIF::tagChromaticAdaptation, m)) {
        C::copy(m, m_inputChad);
        // A matrix that cannot be inverted leaves unity as its inverse.
        if (!C::invert(m, m_inputChadInverse))
            C::setUnity(m_inputChadInverse);
    }
    if (m_output->getMatrixTag(Qv_ColorProfileIF::tagChromaticAdaptation, m)) {
        C::copy(m, m_outputChad);
        if (!C::invert(m, m_outputChadInverse))
            C::setUnity(m_outputChadInverse);
    }
    C::xyzColor lumi{};
    int err = 0;
    // The tag's values are scaled by 0.01, so a Y of 100 is kept as 1; the error code is not
    // looked at.
    if (source->getXYZTag(Qv_ColorProfileIF::tagLuminance, lumi, &err))
        m_inputLumi = {lumi.x * 0.01, lumi.y * 0.01, lumi.z * 0.01};
    if (m_output->getXYZTag(Qv_ColorProfileIF::tagLuminance, lumi, &err))
        m_outputLumi = {lumi.x * 0.01, lumi.y * 0.01, lumi.z * 0.01};
}

bool Qv_ColorMatch::ensureWorlds() const
{
    // A rebuild happens only when neither form of the match exists.
    if (!m_direct && !(m_toXYZ && m_fromXYZ))
        updateMatchWorld();
    return m_direct || (m_toXYZ && m_fromXYZ);
}

// The whole-image form of intent 4: one world with the compensation built in between the
// two profiles, so that large images take one precalculated transform.
Qv_ColorWorldIF* Qv_ColorMatch::compensatedImageWorld() const
{
    // The world stays cached until invalidateMatchWorld deletes it.
    if (m_compensatedImage)
        return m_compensatedImage;
    // c is -1 unless both black Y values are in force, which needs updateMatchWorld to have run at
    // the compensated intent; the negated test also turns away NaN.
    const double c = blackPointCompensationScaleFactor();
    if (!(c > 0.0))
        return nullptr;
    // An invalid world is deleted and nothing is cached, so the next call builds again.
    auto* world = new Qv_ColorWorld_LCMS(worldSource(), m_output, Qv_ColorWorld_LCMS::blackPointStep(c));
    if (!world->isValid()) {
        delete world;
        return nullptr;
    }
    m_compensatedImage = world;
    return world;
}

double Qv_ColorMatch::estimateBlackPoint(const Qv_ColorProfileIF& profile) const
{
    // Both round-trip worlds need the XYZ profile, so without it no estimate is made.
    if (!m_xyz)
        return c_blackPointComp_invalid;
    const auto space = profile.dataColorSpace();
    // Lab and XYZ profiles have their black at Y = 0.
    if (space == fourcc("Lab ") || space == fourcc("XYZ "))
        return 0.0;
    int channels = 0;
    if (space == fourcc("CMYK"))
        channels = 4;
    else if (space == fourcc("RGB "))
        channels = 3;
    else
        return c_blackPointComp_invalid;

    // XYZ black goes into the device perceptually and comes back relative colorimetric; the Y that
    // returns is the darkest the profile reproduces.
    std::unique_ptr<Qv_ColorWorldIF> toDevice(
        Qv_ColorWorldIF::createMatchWorld(m_xyz, &profile, Qv_ColorWorldIF::perceptual));
    std::unique_ptr<Qv_ColorWorldIF> toXYZ(
        Qv_ColorWorldIF::createMatchWorld(&profile, m_xyz, Qv_ColorWorldIF::relativeColorimetric));
    if (!toDevice || !toXYZ)
        return c_blackPointComp_invalid;
    std::unique_ptr<Qv_ColorImageIF> xyz(Qv_ColorImageIF::createColorImage(
        1, 1, static_cast<Qv_ColorProfileIF::eColorSpace>(fourcc("XYZ ")), 16, 3, 0, false));
    std::unique_ptr<Qv_ColorImageIF> device(Qv_ColorImageIF::createColorImage(1, 1, space, 16, channels, 0, false));
    if (!xyz || !device)
        return c_blackPointComp_invalid;
    // entries points at the one XYZ pixel; the second matchImage writes its result into the same
    // image, so entries then holds the returned XYZ.
    std::uint16_t* entries = reinterpret_cast<std::uint16_t*>(xyz->data(0));
    entries[0] = entries[1] = entries[2] = 0;
    if (!toDevice->matchImage(*xyz, *device) || !toXYZ->matchImage(*device, *xyz))
        return c_blackPointComp_invalid;
    // In 16-bit XYZ, 1.0 is 32768, so dividing by 327.68 gives Y on the 0..100 scale; a stored 655
    // gives about 2.0.
    return entries[1] / 327.68;
}

double Qv_ColorMatch::blackPointCompensationScaleFactor() const
{
    const double sY = m_srcBlackY, dY = m_dstBlackY;
    // Both values must lie in [0, 100); a source Y of 100 would divide by zero.
    if (!(sY >= 0.0 && sY < 100.0 && dY >= 0.0 && dY < 100.0))
        return -1.0;
    // Source 0 and destination 2.5 give 0.975 / 1 = 0.975; source 5 and destination 0 give 1 /
    // 0.95, about 1.053.
    return (1.0 - dY / 100.0) / (1.0 - sY / 100.0);
}

void Qv_ColorMatch::replaceProfile(Qv_ColorProfileIF*& side, Qv_ColorProfileIF* profile,
                                   Qv_ColorProfileIF::eColorSpace& space)
{
    // A null profile, as from a failed createProfile, leaves the old profile, its space and the
    // worlds as they were.
    if (!profile)
        return;
    // The new profile is owned from here on, and the old one is deleted.
    delete side;
    side = profile;
    space = profile->dataColorSpace();
    invalidateMatchWorld();
}

void Qv_ColorMatch::setInputProfile(const QString& path)
{
    replaceProfile(m_input, Qv_ColorProfileIF::createProfile(path), m_inputSpace);
}

void Qv_ColorMatch::setInputProfile(const Qv_ColorProfileIF& profile)
{
    replaceProfile(m_input, Qv_ColorProfileIF::createProfile(profile), m_inputSpace);
}

void Qv_ColorMatch::setOutputProfile(const QString& path)
{
    replaceProfile(m_output, Qv_ColorProfileIF::createProfile(path), m_outputSpace);
}

void Qv_ColorMatch::setOutputProfile(const Qv_ColorProfileIF& profile)
{
    replaceProfile(m_output, Qv_ColorProfileIF::createProfile(profile), m_outputSpace);
}

void Qv_ColorMatch::setRenderingIntent(Qv_ColorWorldIF::eRenderingIntent intent)
{
    m_intent = intent;
    // The worlds depend on the intent, so they are dropped and built again on next use.
    invalidateMatchWorld();
}

double Qv_ColorMatch::temperature() const
{
    // 0 is returned when there is no input profile.
    return m_input ? m_input->temperature() : 0.0;
}

void Qv_ColorMatch::setTemperature(double kelvin)
{
    if (!m_input)
        return;
    m_input->setTemperature(kelvin);
    // A new temperature changes the input's colours, so the worlds built from it are dropped.
    invalidateMatchWorld();
}

bool Qv_ColorMatch::getInputXYZTag(Qv_ColorProfileIF::eTagID tag, C::xyzColor& value) const
{
    int err = 0;
    return m_input && m_input->getXYZTag(tag, value, &err);
}

bool Qv_ColorMatch::setInputXYZTag(Qv_ColorProfileIF::eTagID tag, const C::xyzColor& value)
{
    if (!m_input)
        return false;
    int err = 0;
    const bool ok = m_input->setXYZTag(tag, value, &err);
    // The worlds are dropped even when setting the tag fails.
    invalidateMatchWorld();
    return ok;
}

bool Qv_ColorMatch::getOutputXYZTag(Qv_ColorProfileIF::eTagID tag, C::xyzColor& value) const
{
    int err = 0;
    return m_output && m_output->getXYZTag(tag, value, &err);
}

bool Qv_ColorMatch::setOutputXYZTag(Qv_ColorProfileIF::eTagID tag, const C::xyzColor& value)
{
    if (!m_output)
        return false;
    int err = 0;
    const bool ok = m_output->setXYZTag(tag, value, &err);
    invalidateMatchWorld();
    return ok;
}

bool Qv_ColorMatch::spacesAre(Qv_ColorProfileIF::eColorSpace in, Qv_ColorProfileIF::eColorSpace out) const
{
    // Compares the spaces recorded when each profile was set, not spaces read again from the
    // profiles.
    return m_inputSpace == in && m_outputSpace == out;
}
