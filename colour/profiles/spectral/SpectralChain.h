#pragma once

#include <QByteArray>
#include <QString>

#include <lcms2.h>

#include <vector>

// The conversion from reflectance spectra to CIELab through a spectral profile and a Lab
// profile. The spectral profile's data are reflectance samples on its spectral PCS range
// (data colour space 'nc' + n, spectral PCS 'rs' + n); they are weighted over that range with
// its viewing conditions (observer x illuminant, the reflectance running linearly between its
// samples, normalised so that a perfect reflector has Y = 1), passed through its
// custom-to-standard matrix ('c2sp'), and the PCS XYZ is taken into the Lab profile by a
// Little CMS transform with the given intent. Immutable once built; apply() may run in
// several threads at once.
class SpectralChain
{
public:
    // Null when the profile is not such a spectral profile or Little CMS refuses the Lab
    // profile (one whose data are not Lab, for instance).
    static SpectralChain* create(const QByteArray& spectralProfile, const QByteArray& labProfile, int intent);
    ~SpectralChain();
    SpectralChain(const SpectralChain&) = delete;
    SpectralChain& operator=(const SpectralChain&) = delete;

    int channels() const { return m_channels; }
    // false for a spectrum of another length or a result that is not a number.
    bool apply(const double* spectrum, int n, double lab[3]) const;
    // The PCS XYZ (Y = 1 for a perfect reflector) before the Lab profile.
    bool pcsXYZ(const double* spectrum, int n, double xyz[3]) const;

private:
    SpectralChain() = default;

    int m_channels = 0;
    std::vector<double> m_weights; // x̄, ȳ, z̄ weights, m_channels each
    double m_matrix[3][3] = {};
    double m_offsets[3] = {};
    cmsHPROFILE m_xyz = nullptr;
    cmsHPROFILE m_lab = nullptr;
    cmsHTRANSFORM m_transform = nullptr;
};
