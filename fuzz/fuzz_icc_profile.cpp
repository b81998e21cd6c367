// ICC profiles through the profile factory, and the questions every profile list asks of them.
#include "FuzzSupport.h"

#include "colour/profiles/core/Qv_ColorProfile.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<Qv_ColorProfileIF> profile(Qv_ColorProfile::createProfile(FuzzSupport::bytes(data, size)));
    // Only a profile that the factory made and calls valid is questioned further; the unique_ptr
    // deletes it on every return.
    if (!profile || !profile->isValid())
        return 0;
    profile->description();
    profile->dataColorSpace();
    profile->profileConnectionSpace();
    profile->profileClass();
    QString text;
    profile->getTextTag(Qv_ColorProfileIF::tagDescription, text);
    profile->getTextTag(Qv_ColorProfileIF::tagCopyright, text);
    // Each query gets its own output; neither their answers nor err are looked at.
    Qv_ColorimetryIF::xyzColor xyz{};
    int err = 0;
    profile->getXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, xyz, &err);
    double m[3][3];
    profile->getColorants(m);
    QVector<int> curves[3];
    double gammas[3] = {};
    bool isGamma[3] = {}, isLStar[3] = {};
    profile->getTRCs(curves, gammas, isGamma, isLStar);
    // isLutType is asked of the raw bytes again, not of the parsed profile.
    QByteArray bytes = FuzzSupport::bytes(data, size);
    Qv_ColorProfile::isLutType(bytes);
    return 0;
}
