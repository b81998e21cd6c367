#pragma once

#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QCoreApplication>
#include <QString>
#include <memory>

class Image;
struct ImageHeader;

// The profile a loaded file gives its own pixels, chosen alike for the image tab, its export, the
// densitometer and the hot folders: the profile embedded in the file; else the colour space it
// declares through its own format (ImageHeader::declared) for its colour or grey channels: sRGB
// (on grey pixels sRGB's tone curve at the D50 white), Adobe RGB (1998) for colour, or a PNG's
// gamma and chromaticities; else none, and the default profile of the Preferences applies.
class Qv_Tarvik_FileProfile
{
    Q_DECLARE_TR_FUNCTIONS(Qv_Tarvik_FileProfile)

public:
    enum class Origin
    {
        None,
        Embedded,
        Declared,         // sRGB: a PNG's sRGB chunk (or a gAMA and cHRM that are sRGB's), Exif ColorSpace 1
        DeclaredAdobeRgb, // Exif ColorSpace 0xFFFF with InteropIndex "R03"
        DeclaredGamma,    // a PNG's gAMA, with its cHRM where it has one
    };
    // One of the Declared origins: the file names its colour space without embedding a profile.
    static bool isDeclared(Origin origin);

    // `channels` are the channels the pixels are read with.
    static Qv_Tarvik_FileProfile of(const ImageHeader& header, int channels);
    static Qv_Tarvik_FileProfile of(const Image& image, int channels);

    // Null where the file gives no profile, or where its profile cannot be used (failure()).
    const Qv_ColorProfileIF* profile() const { return m_profile.get(); }
    std::unique_ptr<Qv_ColorProfileIF> takeProfile() { return std::move(m_profile); }
    Origin origin() const { return m_origin; }
    // Why the profile the file gives is not used, in words for the user; empty otherwise.
    const QString& failure() const { return m_failure; }

    // How the panels name a file's profile: the embedded profile's own description, or what
    // the file declares, said as such ("sRGB (declared by the file)", "Adobe RGB (1998) (declared
    // by the file)", "RGB, gamma 1, chromaticities of the file (declared by the file)").
    static QString name(const Qv_ColorProfileIF& profile, Origin origin);

private:
    std::unique_ptr<Qv_ColorProfileIF> m_profile;
    Origin m_origin = Origin::None;
    QString m_failure;
};
