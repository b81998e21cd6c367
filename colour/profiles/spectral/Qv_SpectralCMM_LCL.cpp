#include "colour/profiles/spectral/Qv_SpectralCMM_LCL.h"

#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/maths/spectral/StandardTables.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// The record for spectrum s of n samples at 400 + i * step nm, as percent.
void toRecord(const QVector<double>& s, int n, SPECTRUM* out)
{
    std::memset(out, 0, sizeof *out);
    out->step = 300 / (n - 1);
    out->start = 400;
    // The record ends at the last sample given, so that lengths whose step does not divide
    // 300 nm are not padded with a zero at 700 nm.
    out->end = 400 + (n - 1) * out->step;
    for (int i = 0; i < n; ++i)
        out->values[i] = s[i] * 100.0;
}

} // namespace

Qv_SpectralCMM_LCL::Qv_SpectralCMM_LCL(Qv_ColorimetryIF::eObserver observer, Qv_ColorimetryIF::eIlluminant illuminant)
    : m_observer(Qv_ColorimetryIF::observerID(observer))
    , m_illuminant(Qv_ColorimetryIF::spectralWeightID(illuminant))
{
}

Qv_SpectralCMM_LCL::~Qv_SpectralCMM_LCL() = default;

bool Qv_SpectralCMM_LCL::isValid() const
{
    return m_observer >= 0 && m_illuminant >= 0;
}

template <typename Out>
bool Qv_SpectralCMM_LCL::match(const QVector<double>* spectra, Out* out, int count) const
{
    if (count <= 0 || !spectra || !out || !isValid())
        return false;
    const int n = spectra[0].size();
    if (n < 2 || n > kSpectrumSamples)
        return false;
    SPECTRUM record;
    // The weighting gives (0, 0, 0) for a grid it cannot weight; a perfect reflector on the
    // same grid tells that apart from a black sample.
    {
        toRecord(QVector<double>(n, 1.0), n, &record);
        XYZCol white{0.0f, 0.0f, 0.0f};
        Spectral2XYZ(&record, &white, Illuminants, short(m_illuminant), Observers, short(m_observer));
        if (!(white.Y > 0.0f))
            return false;
    }
    for (int i = 0; i < count; ++i) {
        if (i > 0 && spectra[i].size() != n)
            return false;
        toRecord(spectra[i], n, &record);
        XYZCol xyz{0.0f, 0.0f, 0.0f};
        LABCol lab{0.0f, 0.0f, 0.0f};
        Spectral2XYZ(&record, &xyz, Illuminants, short(m_illuminant), Observers, short(m_observer));
        XYZ2Lab(&xyz, &lab);
        if (!std::isfinite(xyz.X) || !std::isfinite(xyz.Y) || !std::isfinite(xyz.Z))
            return false;
        if constexpr (std::is_same<Out, Qv_ColorimetryIF::LabColor>::value)
            out[i] = Out{lab.L, lab.a, lab.b};
        else
            out[i] = Out{xyz.X / 100.0, xyz.Y / 100.0, xyz.Z / 100.0};
    }
    return true;
}

bool Qv_SpectralCMM_LCL::matchColors(const QVector<double>* spectra, Qv_ColorimetryIF::LabColor* out, int count) const
{
    return match(spectra, out, count);
}

bool Qv_SpectralCMM_LCL::matchColors(const QVector<double>* spectra, Qv_ColorimetryIF::xyzColor* out, int count) const
{
    return match(spectra, out, count);
}
