#include "colour/profiles/spectral/Qv_SpectralCMM_LCMS.h"

#include "colour/framework/spectra/Qv_CIEStandardIF.h"
#include "colour/framework/spectra/Qv_ColorSpectrumIF.h"
#include "colour/maths/FourCC.h"
#include "colour/profiles/spectral/IccFields.h"
#include "colour/profiles/spectral/MultiProcessTag.h"
#include "colour/profiles/spectral/SpectralChain.h"
#include "colour/profiles/spectral/SpectralProfileBytes.h"
#include "colour/profiles/spectral/SpectralViewingConditions.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>

using Colorimetry = Qv_ColorimetryIF;
using Intent = Qv_ColorWorldIF::eRenderingIntent;

const QString Qv_SpectralCMM_LCMS::cSpectralProfTemplate = QStringLiteral("Spec400_10_700-%1_%2.icc");
const QString Qv_SpectralCMM_LCMS::cSpectralLabProfTemplate = QStringLiteral("Lab-%1_%2.icc");

namespace {

const double kD50[3] = {0.96422, 1.0, 0.82521};

// The folder may be set from one thread while another builds a CMM.
QBasicMutex sSpectralProfDirMutex;

// The standard-illuminant number and colour temperature written into the viewing conditions.
bool standardIlluminant(Colorimetry::eIlluminant illuminant, std::uint32_t* number, float* kelvin)
{
    struct Row
    {
        int illuminant;
        std::uint32_t number;
        float kelvin;
    };
    static const Row rows[] = {
        {2, 6, 2856},   {3, 2, 6504},   {4, 13, 6430},  {5, 4, 4230},   {6, 14, 3450},  {7, 15, 2940},
        {8, 16, 6350},  {9, 17, 4150},  {10, 18, 6500}, {11, 8, 5000},  {12, 19, 4150}, {13, 20, 5000},
        {14, 21, 4000}, {15, 22, 3000}, {17, 5, 5503},  {18, 0, 7504},  {19, 11, 4874}, {20, 12, 6774},
    };
    for (const Row& r : rows) {
        if (r.illuminant == int(illuminant)) {
            *number = r.number;
            *kelvin = r.kelvin;
            return true;
        }
    }
    return false;
}

void unity(double (*m)[3])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = r == c ? 1.0 : 0.0;
}

// Replaces the single matrix of a multi-process tag of the profile; false when the tag is
// missing or refuses the matrix.
bool setProfileMatrix(SpectralProfileBytes& profile, std::uint32_t sig, const double (*matrix)[3])
{
    MultiProcessTag tag;
    const double zero[3] = {0.0, 0.0, 0.0};
    if (!MultiProcessTag::parse(profile.tag(sig), &tag) || !Qv_SpectralCMM_LCMS::setMatrixIntoMPE(tag, matrix, zero))
        return false;
    profile.setTag(sig, tag.serialise());
    return true;
}

} // namespace

// --- names and folder ---

QString Qv_SpectralCMM_LCMS::sSpectralProfDirPath;

QString Qv_SpectralCMM_LCMS::spectralProfDirPath()
{
    QMutexLocker lock(&sSpectralProfDirMutex);
    return sSpectralProfDirPath;
}

void Qv_SpectralCMM_LCMS::setSpectralProfDirPath(const QString& folder)
{
    QMutexLocker lock(&sSpectralProfDirMutex);
    sSpectralProfDirPath = folder;
}

QString Qv_SpectralCMM_LCMS::spectralProfName(Colorimetry::eObserver observer, Colorimetry::eIlluminant, Intent intent)
{
    const QString illuminant = intent == Qv_ColorWorldIF::absoluteColorimetric ? QStringLiteral("D50-Abs")
                                                                               : QStringLiteral("D50");
    const QString deg = observer == Colorimetry::CIE_1964_10deg ? QStringLiteral("10deg") : QStringLiteral("2deg");
    return cSpectralProfTemplate.arg(illuminant, deg);
}

QString Qv_SpectralCMM_LCMS::spectralLabProfName(Colorimetry::eObserver, Colorimetry::eIlluminant)
{
    return cSpectralLabProfTemplate.arg(QStringLiteral("D50"), QStringLiteral("2deg"));
}

QString Qv_SpectralCMM_LCMS::spectralProfPath(Colorimetry::eObserver observer, Colorimetry::eIlluminant illuminant,
                                              Intent intent)
{
    return spectralProfDirPath() + QLatin1Char('/') + spectralProfName(observer, illuminant, intent);
}

QString Qv_SpectralCMM_LCMS::spectralLabProfPath(Colorimetry::eObserver observer, Colorimetry::eIlluminant illuminant)
{
    return spectralProfDirPath() + QLatin1Char('/') + spectralLabProfName(observer, illuminant);
}

Intent Qv_SpectralCMM_LCMS::convertRenderingIntent(Intent intent)
{
    const int i = int(intent);
    return i >= 0 && i <= 3 ? intent : Qv_ColorWorldIF::relativeColorimetric;
}

// --- the object ---

Qv_SpectralCMM_LCMS::Qv_SpectralCMM_LCMS(Colorimetry::eObserver observer, const QString& observerFile,
                                         Colorimetry::eIlluminant illuminant, Intent intent)
    : m_cmm(createSpectralCmm(observer, observerFile, illuminant, QString(), convertRenderingIntent(intent)))
{
}

Qv_SpectralCMM_LCMS::Qv_SpectralCMM_LCMS(Colorimetry::eObserver observer, const QString& observerFile,
                                         const QString& templatePath, Intent intent)
    : m_cmm(createSpectralCmm(observer, observerFile, Colorimetry::eIlluminant(0), templatePath,
                              convertRenderingIntent(intent)))
{
}

Qv_SpectralCMM_LCMS::~Qv_SpectralCMM_LCMS() = default;

bool Qv_SpectralCMM_LCMS::isValid() const
{
    return m_cmm != nullptr;
}

bool Qv_SpectralCMM_LCMS::matchColors(const QVector<double>* spectra, Colorimetry::LabColor* out, int count) const
{
    if (count <= 0 || !spectra || !out || !m_cmm)
        return false;
    for (int i = 0; i < count; ++i) {
        double lab[3];
        // A spectrum of another length than the profile's channels is refused, not read short.
        if (!m_cmm->apply(spectra[i].constData(), spectra[i].size(), lab))
            return false;
        out[i] = Colorimetry::LabColor{lab[0], lab[1], lab[2]};
    }
    return true;
}

bool Qv_SpectralCMM_LCMS::matchColors(const QVector<double>* spectra, Colorimetry::xyzColor* out, int count) const
{
    if (count <= 0 || !out)
        return false;
    QVector<Colorimetry::LabColor> lab(count);
    if (!matchColors(spectra, lab.data(), count))
        return false;
    const Colorimetry::xyzColor d50{kD50[0], kD50[1], kD50[2]};
    for (int i = 0; i < count; ++i)
        out[i] = lab[i].toxyz(d50);
    return true;
}

// --- building ---

SpectralChain* Qv_SpectralCMM_LCMS::createSpectralCmm(Colorimetry::eObserver observer, const QString& observerFile,
                                                      Colorimetry::eIlluminant illuminant,
                                                      const QString& templatePath, Intent intent)
{
    const std::unique_ptr<SpectralProfileBytes> profile =
        createSpectralProfile(observer, observerFile, illuminant, templatePath, intent);
    const QString folder = spectralProfDirPath();
    if (!profile || folder.isEmpty() || !QFileInfo(folder).isDir())
        return nullptr;
    // The adapted profile goes to the chain in memory: no file is written, so building never
    // touches the shared folder and several CMMs may be built at once.
    return createSpectralCmm(profile->serialise(), Qv_ColorWorldIF::absoluteColorimetric);
}

SpectralChain* Qv_SpectralCMM_LCMS::createSpectralCmm(const QByteArray& profile, Intent intent)
{
    const QString labPath = spectralLabProfPath(Colorimetry::CIE_1931_2deg, Colorimetry::illuminantD50);
    if (profile.isEmpty() || spectralProfDirPath().isEmpty() || !QFileInfo(labPath).isFile())
        return nullptr;
    return SpectralChain::create(profile, SpectralProfileBytes::readFile(labPath), int(intent));
}

std::unique_ptr<SpectralProfileBytes> Qv_SpectralCMM_LCMS::createSpectralProfile(Colorimetry::eObserver observer,
                                                                                 const QString& observerFile,
                                                                                 Colorimetry::eIlluminant illuminant,
                                                                                 const QString& templatePath,
                                                                                 Intent intent)
{
    std::unique_ptr<SpectralProfileBytes> profile(new SpectralProfileBytes);
    QString path = templatePath;
    if (path.isEmpty()) {
        if (spectralProfDirPath().isEmpty())
            return nullptr;
        path = spectralProfPath(Colorimetry::CIE_1931_2deg, Colorimetry::illuminantD50,
                                Qv_ColorWorldIF::absoluteColorimetric);
    }
    if (!SpectralProfileBytes::parse(SpectralProfileBytes::readFile(path), profile.get()))
        return nullptr;
    SpectralViewingConditions svcn;
    if (!SpectralViewingConditions::parse(profile->tag(fourcc("svcn")), &svcn))
        return nullptr;

    // Observer.
    QVector<Qv_ColorSpectrumIF*> cmf;
    if (observer == 3) {
        cmf = createSpectralObserver(observerFile);
    } else if (observer == Colorimetry::CIE_1931_2deg || observer == Colorimetry::CIE_1964_10deg) {
        const Qv_CIEStandardIF::SpectrumVector v = Qv_CIEStandardIF::createObserver(
            observer, svcn.observerStartNm(), svcn.observerEndNm(), svcn.observerSteps);
        for (const Qv_ColorSpectrumIF* s : v)
            cmf.append(const_cast<Qv_ColorSpectrumIF*>(s));
        svcn.standardObserver = observer == Colorimetry::CIE_1931_2deg ? 1 : 2;
    } else {
        return nullptr;
    }
    const bool observerValid = Qv_CIEStandardIF::isValidVector(cmf, 3);
    if (observerValid) {
        const int steps = svcn.observerSteps;
        QVector<float> samples;
        for (int k = 0; k < 3; ++k) {
            const int n = std::min(cmf[k]->numSamples(), steps);
            samples.resize(n);
            cmf[k]->copyOut(samples.data(), n);
            std::copy(samples.constBegin(), samples.constEnd(), svcn.observer.begin() + k * steps);
        }
    }
    Qv_CIEStandardIF::deleteVector(cmf);
    if (!observerValid)
        return nullptr;

    // Illuminant.
    if (illuminant != Colorimetry::illuminantD50 && templatePath.isEmpty()) {
        std::uint32_t number = 0;
        float kelvin = 0.0f;
        if (!standardIlluminant(illuminant, &number, &kelvin))
            return nullptr;
        std::unique_ptr<Qv_ColorSpectrumIF> spd(Qv_CIEStandardIF::createIlluminant(
            illuminant, svcn.illuminantStartNm(), svcn.illuminantEndNm(), svcn.illuminantSteps));
        if (!spd)
            return nullptr;
        svcn.standardIlluminant = number;
        svcn.colorTemperature = kelvin;
        spd->copyOut(svcn.illuminant.data(), svcn.illuminant.size());
    }

    // White of the illuminant under the observer, Y = 1.
    const int os = svcn.observerSteps;
    double XYZ[3] = {0.0, 0.0, 0.0};
    {
        std::unique_ptr<Qv_ColorSpectrumIF> spd(Qv_ColorSpectrumIF::createSpectrum(
            svcn.illuminantStartNm(), svcn.illuminantEndNm(), svcn.illuminantSteps, svcn.illuminant.constData(), false));
        if (!spd)
            return nullptr;
        for (int k = 0; k < 3; ++k) {
            std::unique_ptr<Qv_ColorSpectrumIF> f(Qv_ColorSpectrumIF::createSpectrum(
                svcn.observerStartNm(), svcn.observerEndNm(), os, svcn.observer.constData() + k * os, false));
            if (!f)
                return nullptr;
            XYZ[k] = spd->dot(*f);
        }
    }
    if (!(XYZ[1] > 0.0) || !std::isfinite(XYZ[0] / XYZ[1]) || !std::isfinite(XYZ[2] / XYZ[1]))
        return nullptr;
    const double w[3] = {XYZ[0] / XYZ[1], 1.0, XYZ[2] / XYZ[1]};
    for (int i = 0; i < 3; ++i) {
        svcn.illuminantXYZ[i] = float(w[i]);
        svcn.surroundXYZ[i] = float(w[i]);
    }
    profile->setTag(fourcc("svcn"), svcn.serialise());

    // Intent.
    if (intent == Qv_ColorWorldIF::absoluteColorimetric || intent == Qv_ColorWorldIF::relativeColorimetric) {
        double a[3][3];
        double b[3][3];
        if (intent == Qv_ColorWorldIF::absoluteColorimetric) {
            unity(a);
            unity(b);
        } else {
            Colorimetry::getBradfordMapWhite(w, kD50, a);
            Colorimetry::getBradfordMapWhite(kD50, w, b);
        }
        if (!setProfileMatrix(*profile, fourcc("c2sp"), a) || !setProfileMatrix(*profile, fourcc("s2cp"), b))
            return nullptr;
    }

    // Media white and header.
    QByteArray wtpt = profile->tag(fourcc("wtpt"));
    if (wtpt.size() < 20 || IccFields::readU32(wtpt.constData()) != fourcc("XYZ "))
        return nullptr;
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t v = std::uint32_t(IccFields::toS15Fixed16(w[i]));
        IccFields::writeU32(wtpt.data() + 8 + 4 * i, v);
        profile->setHeaderU32(SpectralProfileBytes::kIlluminant + 4 * i, v);
    }
    profile->setTag(fourcc("wtpt"), wtpt);
    if (intent == Qv_ColorWorldIF::absoluteColorimetric || intent == Qv_ColorWorldIF::relativeColorimetric)
        profile->setHeaderU32(SpectralProfileBytes::kRenderingIntent, std::uint32_t(intent));
    return profile;
}

// --- matrix elements ---

bool Qv_SpectralCMM_LCMS::setMatrixIntoMPE(MultiProcessTag& tag, const double (*matrix)[3], const double* offsets)
{
    float m[9];
    float o[3];
    if (matrix)
        for (int i = 0; i < 9; ++i)
            m[i] = float(matrix[i / 3][i % 3]);
    if (offsets)
        for (int i = 0; i < 3; ++i)
            o[i] = float(offsets[i]);
    return setMatrixIntoMPE(tag, matrix ? m : nullptr, offsets ? o : nullptr);
}

bool Qv_SpectralCMM_LCMS::setMatrixIntoMPE(MultiProcessTag& tag, const float* matrix, const float* offsets)
{
    MultiProcessTag::Matrix m;
    if (!tag.singleMatrix(3, 3, &m))
        return false;
    if (matrix)
        std::copy(matrix, matrix + 9, m.values.begin());
    if (offsets)
        std::copy(offsets, offsets + 3, m.constants.begin());
    return tag.setSingleMatrix(m);
}

bool Qv_SpectralCMM_LCMS::getMatrixFromMPE(const MultiProcessTag& tag, double (*matrix)[3], double* offsets)
{
    float m[9];
    float o[3];
    if (!matrix || !offsets || !getMatrixFromMPE(tag, m, o))
        return false;
    for (int i = 0; i < 9; ++i)
        matrix[i / 3][i % 3] = m[i];
    for (int i = 0; i < 3; ++i)
        offsets[i] = o[i];
    return true;
}

bool Qv_SpectralCMM_LCMS::getMatrixFromMPE(const MultiProcessTag& tag, float* matrix, float* offsets)
{
    MultiProcessTag::Matrix m;
    if (!matrix || !offsets || !tag.singleMatrix(3, 3, &m))
        return false;
    std::copy(m.values.constBegin(), m.values.constEnd(), matrix);
    std::copy(m.constants.constBegin(), m.constants.constEnd(), offsets);
    return true;
}

double Qv_SpectralCMM_LCMS::smult(const float* a, const float* b, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += double(a[i]) * double(b[i]);
    return s;
}
