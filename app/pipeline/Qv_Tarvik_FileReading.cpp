#include "app/pipeline/Qv_Tarvik_FileReading.h"

#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/pipeline/Qv_Tarvik_SetUpProfile.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "image/core/FileKinds.h"
#include "image/core/ImageHeader.h"

#include <algorithm>

using Space = Qv_ColorProfileIF::eColorSpace;
using Parameter = Qv_Tarvik_ImageParameter;

namespace {

// The colour space of n channels of a kind the number alone tells: ink channels, which no file
// names (four are CMYK unless the set-up takes them as multichannel; three stay RGB, as such
// files always opened), and files whose kind says nothing more.
Space spaceByCount(int n, bool multiChannel)
{
    if (n == 3)
        return Qv_ColorProfileIF::csRGB;
    if (n == 4)
        return multiChannel ? Qv_ColorProfileIF::cs4CLR : Qv_ColorProfileIF::csCMYK;
    return Qv_ColorProfileIF::colorSpaceFromChannels(n);
}

// The colour space of n channels, as the header's kind says what the samples are.
Space spaceOf(const ImageHeader& header, int n, bool multiChannel)
{
    switch (header.kind) {
    case ImageKind::Lab: return Qv_ColorProfileIF::csLab;
    case ImageKind::Spectral: return Qv_ColorProfileIF::csNAME;
    case ImageKind::Grey: return Qv_ColorProfileIF::csGRAY;
    case ImageKind::CameraMono: return Qv_ColorProfileIF::cs1CLR;
    case ImageKind::Rgb: return n == 3 ? Qv_ColorProfileIF::csRGB : Qv_ColorProfileIF::csNone;
    case ImageKind::Separations:
        // A document of one ink holds that ink, not grey.
        return n == 1 ? Qv_ColorProfileIF::cs1CLR : spaceByCount(n, multiChannel);
    case ImageKind::Separated:
    case ImageKind::OtherTiff:
    default: return spaceByCount(n, multiChannel);
    }
}

} // namespace

Qv_Tarvik_FileReading Qv_Tarvik_FileReading::of(const ImageHeader& header, bool cameraRaw, bool multiChannel)
{
    Qv_Tarvik_FileReading reading;
    const ImageKind::Kind kind = header.kind;
    const int n = kind == ImageKind::Spectral ? header.channels : std::min(header.channels, 16);
    reading.m_channels = n;
    reading.m_space = spaceOf(header, n, multiChannel);
    reading.m_cameraRaw = cameraRaw;
    // What a file declares speaks of colour and grey pixels only.
    Qv_Tarvik_FileProfile own =
        Qv_Tarvik_FileProfile::of(header, kind == ImageKind::Rgb || kind == ImageKind::Grey ? n : 0);
    reading.m_origin = own.origin();
    reading.m_failure = own.failure();
    reading.m_own = own.takeProfile();
    if (reading.m_own && !fits(reading.m_own->dataColorSpace(), reading.m_space, n)) {
        reading.m_own.reset();
        reading.m_failure = tr("the embedded profile is for another number of colour channels than the image has");
    }
    if (cameraRaw) {
        reading.m_camera = Qv_ColorProfileDCPIF::cameraName(header.make, header.model);
        if (reading.m_space == Qv_ColorProfileIF::csRGB)
            reading.m_cameraMatrix = Qv_Tarvik_SetUpProfile::cameraMatrixProfile(header, reading.m_camera);
    }
    return reading;
}

bool Qv_Tarvik_FileReading::fits(Space profile, Space pixels, int n)
{
    // Lab samples are read as Lab alone, and a Lab profile reads nothing else.
    if ((profile == Qv_ColorProfileIF::csLab) != (pixels == Qv_ColorProfileIF::csLab))
        return false;
    return (profile == Qv_ColorProfileIF::csCMYK && Qv_ColorProfileIF::isMultiChannelSpace(pixels)) ||
           (Qv_ColorProfileIF::isMultiChannelSpace(profile) && Qv_ColorProfileIF::colorChannelsFromSpace(profile) <= n) ||
           Qv_ColorProfileIF::colorChannelsFromSpace(profile) == n;
}

const Qv_ColorProfileIF* Qv_Tarvik_FileReading::reader(int type, Space s, const Qv_ColorProfileIF* own,
                                                       const Offered& offered)
{
    if (type == Parameter::imageTypeSpectral)
        return offered.spectral;
    if (type != Parameter::imageTypeDefault)
        return offered.setUp;
    if (own)
        return own;
    switch (s) {
    case Qv_ColorProfileIF::csRGB: return offered.rgb;
    case Qv_ColorProfileIF::csCMYK: return offered.cmyk;
    case Qv_ColorProfileIF::csLab: return offered.lab;
    default: return nullptr;
    }
}
