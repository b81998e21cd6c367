#pragma once

#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/pipeline/Qv_Tarvik_AssumedProfiles.h"
#include "app/pipeline/Qv_Tarvik_SpectralSettings.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QVector>

#include <memory>

class Qv_ColorProfileIF;
class SpotListIF;
struct SPECTRUM;

// Turns the raw channel values of one pixel into a colour readout: the Lab of the original
// colour, the colour in the working space, the colour on the output condition (or the Lab of a
// spot mix), and three colour differences, interpreted through an image parameter record the
// way the result computation interprets the image. It never reads an image itself; callers
// hand in position, colour space and channel values. Lives and is used in the GUI thread.
//
// Values that are not available travel inside the values: Lab with a negative (or NaN) L, RGB
// with a negative r, an empty channel vector, position (-1, -1), colour space '    ', and a
// colour difference of -1.
class Qv_Tarvik_Densitometer : public QObject
{
    Q_OBJECT

public:
    Qv_Tarvik_Densitometer();
    ~Qv_Tarvik_Densitometer() override;

    Qv_Tarvik_Densitometer(const Qv_Tarvik_Densitometer&) = delete;
    Qv_Tarvik_Densitometer& operator=(const Qv_Tarvik_Densitometer&) = delete;

    void setImageParameter(const Qv_Tarvik_ImageParameter& parameter);
    // The caller keeps its profile; the model holds its own copy.
    void setEmbeddedProfile(const Qv_ColorProfileIF* profile);
    // A raw's profile made from its camera's standard matrix, which a camera-profile set-up
    // naming no profile reads it through; null for none. Copied, as the embedded profile.
    void setCameraMatrixProfile(const Qv_ColorProfileIF* profile);
    // Channel values are entries divided by their full scale (Qv_LcmsImageRows::entryScale):
    // for CIELab the ICC encoding, L* / 100 and (a* + 128) / 255 at every bit depth.
    void setImagePixel(const QPoint& pos, int space, const QVector<double>& pixel, const QVector<double>& factors);
    // L*, a*, b* of CIELab channel values as setImagePixel takes them; the readout panel
    // shows Lab channels through it too. Not available (Qv_ColorimetryIF::noLab) for fewer than three values.
    static Qv_ColorimetryIF::LabColor labFromPixel(const QVector<double>& pixel);
    // Qv_ColorimetryIF::noLab means no reference.
    void setCustomLab(double L, double a, double b);
    void clearImagePixel();
    // Weighs spectra under the light the image tab whose pixels it reads holds (its picture is
    // weighed under it), so that picture and readout weigh under one reading of the light file;
    // null for a light of its own.
    void readLightOf(std::shared_ptr<Qv_Tarvik_SpectralPixel::HeldLight> held);
    // Reads pixels of a file that names no colour space through the defaults the image tab whose
    // pixels it reads draws its picture through, so that the two never differ; null for the
    // Preferences' defaults as they are now.
    void readAssumedProfilesOf(std::shared_ptr<const Qv_Tarvik_AssumedProfiles> assumed);
    // Reads the pixel again where a file the set-up names changed since the last reading: the
    // light file of a spectral set-up (deleted, rewritten, made unreadable), or a working-space
    // or output profile that no longer opens, or opens again. What is read out follows what is
    // on disk, as the picture does.
    void recheckFiles();
    void emitDeltaEs();

    // How many times the colour work actually ran (a readout of equal channel values reuses the
    // previous one); for owners that want to know, and for tests.
    int computationCount() const { return computations; }
    bool hasSpotList() const { return spotList != nullptr; }
    bool hasIlluminantSpectrum() const { return weighsSpectra() && light->spectrum() != nullptr; }
    // Why the light file of a spectral set-up cannot be weighed under, which leaves its readings
    // unavailable; empty when it can or none is named. Each reading looks again whether the file
    // still serves.
    QString lightRefusal() const { return weighsSpectra() ? light->failure() : QString(); }
    // Why no reading is available: a working-space or output profile of the set-up that does
    // not open, else the light's refusal; empty when readings are.
    QString refusal() const { return profileFailure.isEmpty() ? lightRefusal() : profileFailure; }

signals:
    void customDeltaE(double deltaE);
    void outputDeltaE(double deltaE);
    void workDeltaE(double deltaE);
    // Sent with each new set-up, and with a reading that found the light file or a profile of
    // the set-up changed: what refusal() says of it.
    void refusalChecked(QString failure);
    void imagePixel(QPoint imagePos, int orgSpace, QVector<double> orgPixel, Qv_ColorimetryIF::LabColor orgLab,
                    int workSpace, Qv_ColorimetryIF::rgbColor wrkRGB, Qv_ColorimetryIF::LabColor wrkLab,
                    int outSpace, QVector<double> outPixel, Qv_ColorimetryIF::LabColor outLab);

private:
    bool weighsSpectra() const { return imageParameter.imageType() == Qv_Tarvik_ImageParameter::imageTypeSpectral; }
    void calcLabPixel();
    bool matchPixel();
    bool outputPixel();
    bool mixPixel();
    void setCameraTemperature();
    void setupIlluminantSpectrum();
    // Takes the set-up's light: its own as the file now is, a tab's as the tab read it.
    void takeSetUpLight();
    // Reads the light file again where it changed since it was read; true, the last pixel
    // forgotten and the light's refusal sent, when what it holds changed since the last pixel
    // was read (also where the tab that holds it read it again).
    bool takeChangedLight();
    // Opens the set-up's working-space and output profiles again; true, the last pixel
    // forgotten and the refusal sent, when whether they open changed.
    bool takeChangedProfiles();
    void setupSpotList();
    void clearOrgPixel();
    void clearOutPixel();
    void emitOuputDeltaE();
    void emitCustomDeltaE();
    void emitImagePixel();
    void forgetLastPixel();

    Qv_ColorProfileIF* labProfile = nullptr;
    // Readouts go to Lab through it: the transforms link it as the exact Lab connection.
    Qv_ColorProfileIF* pcsLab = nullptr;
    // The defaults for files that name no colour space: its own, or the tab's (readAssumedProfilesOf).
    std::shared_ptr<const Qv_Tarvik_AssumedProfiles> assumed;
    Qv_ColorProfileIF* spectralProfile = nullptr;
    Qv_ColorProfileIF* embeddedProfile = nullptr;
    std::unique_ptr<Qv_ColorProfileIF> cameraMatrixProfile;
    // The profiles the image parameter names, opened once per set-up: readouts reuse them, and
    // through them the conversions in the transform cache.
    std::unique_ptr<Qv_ColorProfileIF> imageProfile;
    std::unique_ptr<Qv_ColorProfileIF> workProfile;
    std::unique_ptr<Qv_ColorProfileIF> outputProfile;
    // Why one of them did not open; no reading is made without it.
    QString profileFailure;
    int channelCount = 0;
    Qv_Tarvik_ImageParameter imageParameter;
    QVector<double> rgbFactors;
    // Its own, or the one of the tab whose pixels it reads (readLightOf): the tab looks at the
    // light file and reads it again, this takes the tab's reading.
    std::shared_ptr<Qv_Tarvik_SpectralPixel::HeldLight> light = std::make_shared<Qv_Tarvik_SpectralPixel::HeldLight>();
    bool ownLight = true;
    // The light's changes() the last pixel was read under.
    quint64 lightSeen = 0;
    SpotListIF* spotList = nullptr;

    QPoint imagePos;
    int orgSpace = 0;
    QVector<double> orgPixel;
    Qv_ColorimetryIF::LabColor orgLab{};
    int workSpace = 0;
    Qv_ColorimetryIF::rgbColor wrkRGB{};
    Qv_ColorimetryIF::LabColor wrkLab{};
    int outSpace = 0;
    QVector<double> outPixel;
    Qv_ColorimetryIF::LabColor outLab{};

    QVector<double> lastPixel;
    bool hasLastPixel = false;
    Qv_ColorimetryIF::LabColor customLab = Qv_ColorimetryIF::noLab;
    int computations = 0;
};
