/*
 * Implements the colour set-up value. The default constructor seeds the working and output profile
 * paths from Qv_Tarvik_ApplicationPaths::defaultProfilePath, so a fresh record carries the user's
 * RGB and CMYK defaults, or the built-in ones. Assignment copies and then swaps, so swap has to
 * name every field or that field is lost on assignment. Guarded setters test a value against a
 * fixed set and keep the old field when it falls outside; the other setters store whatever they
 * get.
 */
#include "app/core/Qv_Tarvik_ImageParameter.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QFileInfo>

#include <algorithm>

#include <utility>

namespace {

// Inclusive at both ends: inRange(8, 0, 8) is true and inRange(9, 0, 8) is false.
bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// An empty path means no profile; any other path has to exist at the time of the call.
bool acceptablePath(const QString& path)
{
    return path.isEmpty() || QFileInfo::exists(path);
}

} // namespace

// The profile paths come from the settings; the channel list starts as 16 false flags.
Qv_Tarvik_ImageParameter::Qv_Tarvik_ImageParameter()
    : m_imageType(imageTypeDefault),
      m_imageColorTemp(5000.0),
      m_imageObserver(0),
      m_imageIlluminant(1),
      m_imageIlluRenderIntent(3),
      m_wantBitDepth(0),
      m_useWorkProfile(false),
      m_workProfilePath(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csRGB, false)),
      m_workRenderIntent(1),
      m_useOutputProfile(false),
      m_outputType(outputTypeCMYKPrinter),
      m_outputProfilePath(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csCMYK, false)),
      m_outputRenderIntent(3),
      m_monitorRenderIntent(1),
      m_channelActiveList(cChannelCount, false)
{
}

Qv_Tarvik_ImageParameter::Qv_Tarvik_ImageParameter(const Qv_Tarvik_ImageParameter& other) = default;

// Taking the copy first makes self-assignment work, and a throwing copy leaves *this unchanged.
Qv_Tarvik_ImageParameter& Qv_Tarvik_ImageParameter::operator=(const Qv_Tarvik_ImageParameter& other)
{
    Qv_Tarvik_ImageParameter copy(other);
    swap(copy);
    return *this;
}

Qv_Tarvik_ImageParameter::~Qv_Tarvik_ImageParameter() = default;

// Each of the 22 fields is listed; a field added to the class and not here would not survive
// assignment.
void Qv_Tarvik_ImageParameter::swap(Qv_Tarvik_ImageParameter& other) noexcept
{
    using std::swap;
    swap(m_imageType, other.m_imageType);
    swap(m_imageColorTemp, other.m_imageColorTemp);
    swap(m_imageObserver, other.m_imageObserver);
    m_imageObserverName.swap(other.m_imageObserverName);
    swap(m_imageIlluminant, other.m_imageIlluminant);
    m_imageIlluminantName.swap(other.m_imageIlluminantName);
    swap(m_imageIlluRenderIntent, other.m_imageIlluRenderIntent);
    m_imageProfileData.swap(other.m_imageProfileData);
    m_imageProfilePath.swap(other.m_imageProfilePath);
    swap(m_wantBitDepth, other.m_wantBitDepth);
    swap(m_useWorkProfile, other.m_useWorkProfile);
    m_workProfilePath.swap(other.m_workProfilePath);
    swap(m_workRenderIntent, other.m_workRenderIntent);
    swap(m_useOutputProfile, other.m_useOutputProfile);
    swap(m_outputType, other.m_outputType);
    m_outputProfilePath.swap(other.m_outputProfilePath);
    swap(m_outputRenderIntent, other.m_outputRenderIntent);
    swap(m_monitorRenderIntent, other.m_monitorRenderIntent);
    m_spotListName.swap(other.m_spotListName);
    m_spotOpacityList.swap(other.m_spotOpacityList);
    m_spotNameList.swap(other.m_spotNameList);
    m_channelActiveList.swap(other.m_channelActiveList);
}

bool Qv_Tarvik_ImageParameter::operator==(const Qv_Tarvik_ImageParameter& o) const
{
    if (m_imageType != o.m_imageType)
        return false;
    // Written as !(==) so that a NaN temperature never compares equal.
    if (!(m_imageColorTemp == o.m_imageColorTemp))
        return false;
    if (m_imageObserver != o.m_imageObserver || m_imageObserverName != o.m_imageObserverName
        || m_imageIlluminant != o.m_imageIlluminant || m_imageIlluminantName != o.m_imageIlluminantName
        || m_imageIlluRenderIntent != o.m_imageIlluRenderIntent)
        return false;
    if (!m_imageProfileData.isEmpty() || !o.m_imageProfileData.isEmpty())
        return false;
    if (m_imageProfilePath != o.m_imageProfilePath || m_wantBitDepth != o.m_wantBitDepth
        || m_useWorkProfile != o.m_useWorkProfile || m_workProfilePath != o.m_workProfilePath
        || m_workRenderIntent != o.m_workRenderIntent || m_useOutputProfile != o.m_useOutputProfile
        || m_outputType != o.m_outputType || m_outputProfilePath != o.m_outputProfilePath
        || m_outputRenderIntent != o.m_outputRenderIntent || m_monitorRenderIntent != o.m_monitorRenderIntent
        || m_spotListName != o.m_spotListName)
        return false;
    // Sizes are compared first, so the index below is valid in both lists.
    if (m_spotOpacityList.size() != o.m_spotOpacityList.size())
        return false;
    for (size_t i = 0; i < m_spotOpacityList.size(); ++i) {
        if (!(m_spotOpacityList[i] == o.m_spotOpacityList[i]))
            return false;
    }
    // Both comparisons include length: lists of 15 and 16 flags differ.
    return m_spotNameList == o.m_spotNameList && m_channelActiveList == o.m_channelActiveList;
}

bool Qv_Tarvik_ImageParameter::operator!=(const Qv_Tarvik_ImageParameter& other) const
{
    return !(*this == other);
}

void Qv_Tarvik_ImageParameter::setImageType(int type)
{
    // 0 to 8 are exactly the eImageType values, imageTypeDefault to imageTypeDCPMono.
    if (inRange(type, 0, 8))
        m_imageType = type;
}

void Qv_Tarvik_ImageParameter::setImageColorTemp(double kelvin)
{
    // Zero, negative values and NaN (whose comparison is false) are all dropped.
    if (kelvin > 0.0)
        m_imageColorTemp = kelvin;
}

void Qv_Tarvik_ImageParameter::setImageObserver(int observer)
{
    if (inRange(observer, 0, 3))
        m_imageObserver = observer;
}

void Qv_Tarvik_ImageParameter::setImageObserverName(const QString& name)
{
    m_imageObserverName = name;
}

void Qv_Tarvik_ImageParameter::setImageIlluminant(int illuminant)
{
    // 41 values, 0 to 40, are accepted; 41 is dropped.
    if (inRange(illuminant, 0, 40))
        m_imageIlluminant = illuminant;
}

void Qv_Tarvik_ImageParameter::setImageIlluminantName(const QString& name)
{
    m_imageIlluminantName = name;
}

void Qv_Tarvik_ImageParameter::setImageIlluRenderIntent(int intent)
{
    // Unlike the other intent setters, 2 is dropped here, as is 4.
    if (intent == 0 || intent == 1 || intent == 3)
        m_imageIlluRenderIntent = intent;
}

Qv_ColorProfileIF* Qv_Tarvik_ImageParameter::openImageProfile() const
{
    // Bytes win over the path: a record holding both opens from the bytes.
    if (!m_imageProfileData.isEmpty())
        return Qv_ColorProfileIF::createProfile(m_imageProfileData);
    return m_imageProfilePath.isEmpty() ? nullptr : Qv_ColorProfileIF::createProfile(m_imageProfilePath);
}

void Qv_Tarvik_ImageParameter::setImageProfilePath(const QString& path)
{
    // A path whose file does not exist keeps the previous path, so an empty string is the only way
    // to clear it.
    if (acceptablePath(path))
        m_imageProfilePath = path;
}

void Qv_Tarvik_ImageParameter::setWantBitDepth(int depth)
{
    // Stored without any range check.
    m_wantBitDepth = depth;
}

void Qv_Tarvik_ImageParameter::setUseWorkProfile(bool use)
{
    m_useWorkProfile = use;
}

void Qv_Tarvik_ImageParameter::setWorkProfilePath(const QString& path)
{
    if (acceptablePath(path))
        m_workProfilePath = path;
}

void Qv_Tarvik_ImageParameter::setWorkRenderIntent(int intent)
{
    // The work, output and monitor intents all accept 0 to 4.
    if (inRange(intent, 0, 4))
        m_workRenderIntent = intent;
}

void Qv_Tarvik_ImageParameter::setUseOutputProfile(bool use)
{
    m_useOutputProfile = use;
}

void Qv_Tarvik_ImageParameter::setOutputType(int type)
{
    // 0 to 5 are exactly the eOutputType values, outputTypeRGBPrinter to outputTypeMonitor.
    if (inRange(type, 0, 5))
        m_outputType = type;
}

void Qv_Tarvik_ImageParameter::setOutputProfilePath(const QString& path)
{
    if (acceptablePath(path))
        m_outputProfilePath = path;
}

void Qv_Tarvik_ImageParameter::setOutputRenderIntent(int intent)
{
    if (inRange(intent, 0, 4))
        m_outputRenderIntent = intent;
}

void Qv_Tarvik_ImageParameter::setMonitorRenderIntent(int intent)
{
    if (inRange(intent, 0, 4))
        m_monitorRenderIntent = intent;
}

void Qv_Tarvik_ImageParameter::setSpotListName(const QString& name)
{
    m_spotListName = name;
}

void Qv_Tarvik_ImageParameter::setSpotOpacityList(const std::vector<double>& opacities)
{
    // The opacity and name lists are stored as given; their lengths are not checked against each
    // other.
    m_spotOpacityList = opacities;
}

void Qv_Tarvik_ImageParameter::setSpotNameList(const QStringList& names)
{
    m_spotNameList = names;
}

void Qv_Tarvik_ImageParameter::setChannelActiveList(const std::vector<bool>& flags)
{
    // Any length is stored, fewer or more than cChannelCount flags.
    m_channelActiveList = flags;
}

void Qv_Tarvik_ImageParameter::setChannelActiveList(int n)
{
    // The list never grows and only its first 16 flags change: with 16 flags and n = 3, flags 0 to
    // 2 become true and 3 to 15 false; with 4 flags and n = 10, all 4 become true; n <= 0 clears
    // them all.
    const size_t limit = std::min<size_t>(m_channelActiveList.size(), cChannelCount);
    for (size_t i = 0; i < limit; ++i)
        m_channelActiveList[i] = static_cast<int>(i) < n;
}
