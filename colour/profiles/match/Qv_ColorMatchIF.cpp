/*
 * Implements the static factories of Qv_ColorMatchIF, each building a Qv_ColorMatch with new from
 * profiles opened by path or made from given profile objects, plus forwarders to the self-checks.
 * The caller owns the returned match. A profile that cannot be made arrives as null, and the match
 * is created all the same.
 */
#include "colour/profiles/match/Qv_ColorMatch.h"

namespace {

Qv_ColorProfileIF* open(const QString& path)
{
    // Null when createProfile fails; the factories hand it on as it is.
    return Qv_ColorProfileIF::createProfile(path);
}

Qv_ColorProfileIF* copy(const Qv_ColorProfileIF& profile)
{
    return Qv_ColorProfileIF::createProfile(profile);
}

} // namespace

Qv_ColorMatchIF* Qv_ColorMatchIF::createColorMatch()
{
    // A match with no profiles yet: perceptual intent, and black-point values the interface treats
    // as estimate-from-profile.
    return new Qv_ColorMatch(nullptr, nullptr, Qv_ColorWorldIF::perceptual, c_blackPointComp_invalid,
                             c_blackPointComp_invalid);
}

Qv_ColorMatchIF* Qv_ColorMatchIF::createColorMatch(const Qv_ColorMatchIF& other)
{
    // Each side of other is reproduced only if present, together with other's intent and
    // black-point values.
    return new Qv_ColorMatch(other.inputProfile() ? copy(*other.inputProfile()) : nullptr,
                             other.outputProfile() ? copy(*other.outputProfile()) : nullptr,
                             other.renderingIntent(), other.blackPointComp_srcY(), other.blackPointComp_dstY());
}

Qv_ColorMatchIF* Qv_ColorMatchIF::createColorMatch(const QString& src, const QString& dst,
                                                   Qv_ColorWorldIF::eRenderingIntent intent, double srcBlackY,
                                                   double dstBlackY)
{
    // Both sides may be null here if their paths fail to open.
    return new Qv_ColorMatch(open(src), open(dst), intent, srcBlackY, dstBlackY);
}

Qv_ColorMatchIF* Qv_ColorMatchIF::createColorMatch(const QString& src, const Qv_ColorProfileIF& dst,
                                                   Qv_ColorWorldIF::eRenderingIntent intent, double srcBlackY,
                                                   double dstBlackY)
{
    return new Qv_ColorMatch(open(src), copy(dst), intent, srcBlackY, dstBlackY);
}

Qv_ColorMatchIF* Qv_ColorMatchIF::createColorMatch(const Qv_ColorProfileIF& src, const QString& dst,
                                                   Qv_ColorWorldIF::eRenderingIntent intent, double srcBlackY,
                                                   double dstBlackY)
{
    return new Qv_ColorMatch(copy(src), open(dst), intent, srcBlackY, dstBlackY);
}

Qv_ColorMatchIF* Qv_ColorMatchIF::createColorMatch(const Qv_ColorProfileIF& src, const Qv_ColorProfileIF& dst,
                                                   Qv_ColorWorldIF::eRenderingIntent intent, double srcBlackY,
                                                   double dstBlackY)
{
    return new Qv_ColorMatch(copy(src), copy(dst), intent, srcBlackY, dstBlackY);
}

void Qv_ColorMatchIF::test()
{
    // Lets callers holding only the interface reach the implementation's self-checks.
    Qv_ColorMatch::test();
}

void Qv_ColorMatchIF::testBlackPointCompensation()
{
    Qv_ColorMatch::testBlackPointCompensation();
}
