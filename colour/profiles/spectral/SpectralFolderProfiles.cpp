#include "colour/profiles/spectral/SpectralFolderProfiles.h"

#include "colour/framework/spectra/Qv_CIEStandardIF.h"
#include "colour/framework/spectra/Qv_ColorSpectrumIF.h"
#include "colour/maths/FourCC.h"
#include "colour/profiles/lcms/Qv_LcmsWorldContext.h"
#include "colour/profiles/spectral/IccFields.h"
#include "colour/profiles/spectral/MultiProcessTag.h"
#include "colour/profiles/spectral/SpectralProfileBytes.h"

#include <lcms2.h>

#include <memory>

namespace {

const double kD50[3] = {0.96422, 1.0, 0.82521};

QByteArray unitMatrixTag()
{
    MultiProcessTag::Matrix m;
    m.inputs = m.outputs = 3;
    m.values = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    m.constants = {0, 0, 0};
    MultiProcessTag t;
    t.inputs = t.outputs = 3;
    t.elements = {MultiProcessTag::serialiseMatrix(m)};
    return t.serialise();
}

QByteArray xyzTag(const double v[3])
{
    QByteArray t("XYZ \0\0\0\0", 8);
    for (int i = 0; i < 3; ++i)
        IccFields::appendU32(t, std::uint32_t(IccFields::toS15Fixed16(v[i])));
    return t;
}

std::uint32_t halves(double a, double b)
{
    return (std::uint32_t(IccFields::floatToHalf(float(a))) << 16) | IccFields::floatToHalf(float(b));
}

} // namespace

SpectralViewingConditions SpectralFolderProfiles::viewingConditions(Qv_ColorimetryIF::eIlluminant illuminant,
                                                                    int illuminantSteps)
{
    using C = Qv_ColorimetryIF;
    SpectralViewingConditions v;
    v.standardObserver = 1;
    v.observerStart = IccFields::floatToHalf(380.0f);
    v.observerEnd = IccFields::floatToHalf(780.0f);
    v.observerSteps = 81;
    Qv_CIEStandardIF::SpectrumVector cmf = Qv_CIEStandardIF::createObserver(C::CIE_1931_2deg, 380, 780, 81);
    v.observer.resize(3 * 81);
    for (int k = 0; k < 3 && k < cmf.size(); ++k)
        cmf[k]->copyOut(v.observer.data() + 81 * k, 81);
    Qv_CIEStandardIF::deleteVector(cmf);
    v.standardIlluminant = 1;
    v.colorTemperature = 5000.0f;
    v.illuminantStart = v.observerStart;
    v.illuminantEnd = v.observerEnd;
    v.illuminantSteps = std::uint16_t(illuminantSteps);
    if (illuminantSteps > 0) {
        std::unique_ptr<Qv_ColorSpectrumIF> s(
            Qv_CIEStandardIF::createIlluminant(illuminant, 380, 780, illuminantSteps));
        v.illuminant.resize(illuminantSteps);
        if (s)
            s->copyOut(v.illuminant.data(), illuminantSteps);
    }
    for (int i = 0; i < 3; ++i)
        v.illuminantXYZ[i] = v.surroundXYZ[i] = float(kD50[i]);
    return v;
}

QByteArray SpectralFolderProfiles::reflectanceTemplate()
{
    SpectralProfileBytes p;
    p.setHeaderU32(8, 0x05000000u);     // version 5.0
    p.setHeaderU32(12, fourcc("scnr")); // input class
    p.setHeaderU32(16, 0x6e63001fu);    // 'nc' and 31 channels
    p.setHeaderU32(20, fourcc("XYZ "));
    p.setHeaderU32(36, fourcc("acsp"));
    p.setHeaderU32(SpectralProfileBytes::kRenderingIntent, 3);
    for (int i = 0; i < 3; ++i)
        p.setHeaderU32(SpectralProfileBytes::kIlluminant + 4 * i,
                       std::uint32_t(IccFields::toS15Fixed16(kD50[i])));
    p.setHeaderU32(SpectralProfileBytes::kSpectralPcs, 0x7273001fu); // reflectance, 31 channels
    p.setHeaderU32(SpectralProfileBytes::kSpectralRange, halves(400, 700));
    p.setHeaderU32(SpectralProfileBytes::kSpectralRange + 4, 31u << 16);
    p.setTag(fourcc("wtpt"), xyzTag(kD50));
    p.setTag(fourcc("svcn"), viewingConditions(Qv_ColorimetryIF::illuminantD50).serialise());
    p.setTag(fourcc("c2sp"), unitMatrixTag());
    p.setTag(fourcc("s2cp"), unitMatrixTag());
    return p.serialise();
}

QByteArray SpectralFolderProfiles::labProfile()
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    if (!lab)
        return {};
    const QByteArray bytes = Qv_LcmsWorldContext::profileBytes(lab);
    cmsCloseProfile(lab);
    // The creation date is the only part that changes from run to run.
    SpectralProfileBytes p;
    if (bytes.isEmpty() || !SpectralProfileBytes::parse(bytes, &p))
        return {};
    for (int offset = 24; offset < 36; offset += 4)
        p.setHeaderU32(offset, 0);
    return p.serialise();
}
