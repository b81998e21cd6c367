#pragma once

#include "colour/profiles/spectral/Qv_SpectralCMM.h"

// The spectral CMM on the measurement library's tables: spectra are weighted with an entry of
// its illuminant and observer tables. Needs no profiles; the interface's factories do not make it.
// Spectra are taken from 400 to 700 nm in equal whole-nanometre steps; 2 to 120 samples.
class Qv_SpectralCMM_LCL : public Qv_SpectralCMM
{
public:
    Qv_SpectralCMM_LCL(Qv_ColorimetryIF::eObserver observer, Qv_ColorimetryIF::eIlluminant illuminant);
    ~Qv_SpectralCMM_LCL() override;
    Qv_SpectralCMM_LCL(const Qv_SpectralCMM_LCL&) = delete;
    Qv_SpectralCMM_LCL& operator=(const Qv_SpectralCMM_LCL&) = delete;

    bool isValid() const override;
    // Lab against D50.
    bool matchColors(const QVector<double>* spectra, Qv_ColorimetryIF::LabColor* out, int count) const override;
    // XYZ / 100 of the same weighting (a perfect reflector has Y = 1).
    bool matchColors(const QVector<double>* spectra, Qv_ColorimetryIF::xyzColor* out, int count) const override;

private:
    template <typename Out>
    bool match(const QVector<double>* spectra, Out* out, int count) const;

    int m_observer = -1;
    int m_illuminant = -1;
};
