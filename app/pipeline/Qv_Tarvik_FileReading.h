#pragma once

#include "app/pipeline/Qv_Tarvik_FileProfile.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QCoreApplication>
#include <QString>

#include <memory>

struct ImageHeader;

// What a loaded file's pixels are, and which profile reads them: the one decision the image tab
// (its picture, export, clouds and fixed points), the densitometer and the hot folders take, so
// that a file reads alike on every path. The pixels' kind comes from the header (Lab samples are
// Lab whatever their count, a raw's colour channels are camera values); the file's own profile
// is its embedded or declared one where that fits the channels; a camera raw brings the profile
// made from its camera's standard matrix for a camera-profile set-up that names none.
class Qv_Tarvik_FileReading
{
    Q_DECLARE_TR_FUNCTIONS(Qv_Tarvik_FileReading)

public:
    using Space = Qv_ColorProfileIF::eColorSpace;
    using Origin = Qv_Tarvik_FileProfile::Origin;

    // cameraRaw: the raw decoder read the file; multiChannel: the set-up takes four ink channels
    // as a multichannel image rather than CMYK.
    static Qv_Tarvik_FileReading of(const ImageHeader& header, bool cameraRaw, bool multiChannel);

    // The channels the pixels are read with (at most 16, but every band of a spectrum).
    int channels() const { return m_channels; }
    Space colorSpace() const { return m_space; }
    bool isCameraRaw() const { return m_cameraRaw; }
    // The camera of a raw, as camera profiles name it; empty for other files.
    const QString& camera() const { return m_camera; }

    // The embedded or declared profile where it can be used for these pixels; null otherwise.
    const Qv_ColorProfileIF* ownProfile() const { return m_own.get(); }
    std::unique_ptr<Qv_ColorProfileIF> takeOwnProfile() { return std::move(m_own); }
    // Where the profile the file gives comes from, used or not; None where it gives none.
    Origin ownOrigin() const { return m_origin; }
    // Why the profile the file gives is not used (unreadable, not made, or for other channels),
    // in words for the user; empty where it gives none or it is used.
    const QString& ownFailure() const { return m_failure; }

    // A raw's profile made from its camera's standard matrix; null where there is none.
    const Qv_ColorProfileIF* cameraMatrix() const { return m_cameraMatrix.get(); }
    std::unique_ptr<Qv_ColorProfileIF> takeCameraMatrix() { return std::move(m_cameraMatrix); }

    // Whether a profile of colour space `profile` reads pixels of colour space `pixels` with n
    // channels: one of n colour channels, or CMYK or a multichannel space of no more channels
    // for multichannel pixels (the channels beyond are spot channels); Lab pixels and Lab
    // profiles only each other.
    static bool fits(Space profile, Space pixels, int n);

    // The profiles a set-up offers beside the file's own; null where it has none.
    struct Offered
    {
        const Qv_ColorProfileIF* setUp = nullptr; // the set-up's image profile (SetUpProfile::imageProfileOf)
        const Qv_ColorProfileIF* rgb = nullptr;   // the defaults of the Preferences for files that say nothing
        const Qv_ColorProfileIF* cmyk = nullptr;
        const Qv_ColorProfileIF* lab = nullptr;   // Lab pixels carry their colour space with them
        const Qv_ColorProfileIF* spectral = nullptr; // what spectra are weighted into (XYZ)
    };
    // The profile that reads pixels of colour space s under a set-up of image type `type`: the
    // spectral set-up's (what spectra are weighted into); under "Embedded / Default" the file's
    // own profile (own), else the one its kind implies (Lab) or the default of the Preferences
    // assumed for it (RGB, CMYK); under any other type the set-up's image profile. Null where
    // none reads them.
    static const Qv_ColorProfileIF* reader(int type, Space s, const Qv_ColorProfileIF* own, const Offered& offered);

private:
    int m_channels = 0;
    Space m_space = Qv_ColorProfileIF::csNone;
    bool m_cameraRaw = false;
    QString m_camera;
    std::unique_ptr<Qv_ColorProfileIF> m_own;
    Origin m_origin = Origin::None;
    QString m_failure;
    std::unique_ptr<Qv_ColorProfileIF> m_cameraMatrix;
};
