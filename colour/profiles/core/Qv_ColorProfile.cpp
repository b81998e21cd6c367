#include "colour/profiles/core/Qv_ColorProfile.h"
#include "colour/framework/io/Qv_SaveFile.h"

#include "colour/profiles/core/ProfileFile.h"
#include "colour/profiles/core/Qv_ColorProfileDCPSeam.h"
#include "colour/profiles/core/Qv_ColorResource.h"
#include "colour/profiles/core/IccTagTable.h"
#include "colour/profiles/lcms/Qv_ColorProfile_LCMS.h"
#include "colour/profiles/lcms/Qv_LcmsLog.h"
#include "colour/profiles/platform/Qv_ColorProfile_Linux.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

QString Qv_ColorProfileIF::openFailure(const QByteArray& bytes)
{
    if (bytes.size() < IccTagTable::kTableStart || !IccTagTable::isWellFormed(bytes))
        return QCoreApplication::translate("Qv_ColorProfile",
                                           "the profile is damaged: its header or tag table does not fit its size");
    const QString refusal = Qv_LcmsLog::refusal(bytes);
    if (!refusal.isEmpty())
        return QCoreApplication::translate("Qv_ColorProfile", "Little CMS cannot read the profile: %1").arg(refusal);
    const std::unique_ptr<Qv_ColorProfileIF> profile(createProfile(bytes));
    return profile ? QString() : QCoreApplication::translate("Qv_ColorProfile", "the profile cannot be used");
}

QString Qv_ColorProfileIF::openFailure(const QString& path)
{
    QByteArray bytes;
    QString why;
    if (!ProfileFile::read(path, &bytes, &why))
        return why;
    return openFailure(bytes);
}

bool Qv_ColorProfile::isDCP() const
{
    return false;
}

bool Qv_ColorProfile::isTwoIlluminant() const
{
    return false;
}

int Qv_ColorProfile::lightSource1() const
{
    return 0;
}

int Qv_ColorProfile::lightSource2() const
{
    return 0;
}

double Qv_ColorProfile::temperature() const
{
    return 0.0;
}

void Qv_ColorProfile::setTemperature(double) {}

QString Qv_ColorProfile::uniqueCameraModel() const
{
    return {};
}

QByteArray Qv_ColorProfile::privateData() const
{
    QList<QByteArray> items{QByteArrayLiteral("Quorvel")};
    for (const char* name : {"Exif", "wofl", "targ"}) {
        const std::uint32_t sig = (std::uint32_t(std::uint8_t(name[0])) << 24) |
                                  (std::uint32_t(std::uint8_t(name[1])) << 16) |
                                  (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint32_t(std::uint8_t(name[3]));
        QString text;
        if (getTextTag(eTagID(sig), text)) {
            items << QByteArray(name, 4) << text.toUtf8();
        }
    }
    if (items.size() < 2)
        return {};
    QByteArray block;
    for (int i = 0; i < items.size(); ++i) {
        if (i)
            block.append('\0');
        block.append(items[i]);
    }
    return block;
}

static bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (!fa.exists() || !fb.exists())
        return false;
    return fa.canonicalFilePath() == fb.canonicalFilePath();
}

static bool writeAtomically(const QString& destination, const QByteArray& bytes)
{
    return Qv_SaveFile::write(destination, bytes);
}

bool Qv_ColorProfile::save(const QString& destination) const
{
    if (destination.isEmpty())
        return false;
    const QString own = path();
    if (!own.isEmpty() && QFileInfo::exists(own)) {
        // Writing a file onto itself would have nothing left to copy from.
        if (sameFile(own, destination))
            return true;
        QByteArray bytes;
        if (!ProfileFile::read(own, &bytes))
            return false;
        return writeAtomically(destination, bytes);
    }
    const QByteArray bytes = buffer();
    if (bytes.isEmpty())
        return false;
    return writeAtomically(destination, bytes);
}

bool Qv_ColorProfile::getColorants(double m[3][3]) const
{
    if (!m)
        return false;
    Qv_ColorimetryIF::xyzColor c[3];
    if (!getColorants(&c[0], &c[1], &c[2]))
        return false;
    for (int col = 0; col < 3; ++col) {
        m[0][col] = c[col].x;
        m[1][col] = c[col].y;
        m[2][col] = c[col].z;
    }
    return true;
}

bool Qv_ColorProfile::getColorants(Qv_ColorimetryIF::xyzColor rgb[3]) const
{
    if (!rgb)
        return false;
    return getColorants(&rgb[0], &rgb[1], &rgb[2]);
}

bool Qv_ColorProfile::getColorants(Qv_ColorimetryIF::xyzColor* r, Qv_ColorimetryIF::xyzColor* g,
                                   Qv_ColorimetryIF::xyzColor* b) const
{
    const std::pair<Qv_ColorimetryIF::xyzColor*, eTagID> wanted[] = {
        {r, tagRedColorant}, {g, tagGreenColorant}, {b, tagBlueColorant}};
    for (const auto& w : wanted) {
        if (w.first && !getXYZTag(w.second, *w.first, nullptr))
            return false;
    }
    return true;
}

bool Qv_ColorProfile::getTRCs(QVector<int>* curves, double* gammas, bool* isGamma, bool* isLStar) const
{
    for (int i = 0; i < 3; ++i) {
        if (curves)
            curves[i].clear();
        if (gammas)
            gammas[i] = 0.0;
        if (isGamma)
            isGamma[i] = false;
        if (isLStar)
            isLStar[i] = false;
    }
    if (!curves)
        return false;
    // Tone curves are not read from ICC profiles, so this ends at the first curve.
    auto* self = const_cast<Qv_ColorProfile*>(this);
    const eTagID tags[] = {tagRedTRC, tagGreenTRC, tagBlueTRC};
    for (int i = 0; i < 3; ++i) {
        if (!self->getTRCTag(tags[i], &curves[i], gammas ? &gammas[i] : nullptr))
            return false;
    }
    return true;
}

// ---- static layer ----

static Qv_ColorProfileIF* validOrNull(Qv_ColorProfileIF* profile)
{
    if (profile && !profile->isValid()) {
        delete profile;
        return nullptr;
    }
    return profile;
}

Qv_ColorProfileIF* Qv_ColorProfile::createProfile(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    return validOrNull(new Qv_ColorProfile_LCMS(path));
}

Qv_ColorProfileIF* Qv_ColorProfile::createProfile(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    return validOrNull(new Qv_ColorProfile_LCMS(bytes));
}

Qv_ColorProfileIF* Qv_ColorProfile::createProfile(const Qv_ColorProfileIF& other)
{
    return validOrNull(new Qv_ColorProfile_LCMS(other));
}

Qv_ColorProfileIF* Qv_ColorProfile::createProfile(Qv_ColorResourceIF::eICCProfile id)
{
    return createProfile(Qv_ColorResource::ICCProfileBuffer(id));
}

Qv_ColorProfileIF* Qv_ColorProfile::createMonitorProfileFromId(std::uint32_t displayId, eMonitorProfileSource* source)
{
    // Asked anew each time, so that a profile assigned while the program runs is used from
    // the next result on.
    QString path;
    eMonitorProfileSource found = monitorProfileNone;
    if (getSysProfile(displayId, &path, nullptr)) {
        if (Qv_ColorProfileIF* own = createProfile(path)) {
            if (source)
                *source = monitorProfileAssigned;
            return own;
        }
        found = monitorProfileUnreadable;
    }
    // Most Linux displays have no profile assigned; the desktop draws for them as for sRGB.
    if (source)
        *source = found;
    return createSRGBProfile();
}

Qv_ColorProfileIF* Qv_ColorProfile::createMonitorProfile(const QPoint& globalPos, eMonitorProfileSource* source)
{
    std::uint32_t display = 0;
    if (!Qv_ColorProfile_Linux::displayAt(globalPos, &display))
        return nullptr;
    return createMonitorProfileFromId(display, source);
}

Qv_ColorProfileIF* Qv_ColorProfile::createSysProfile()
{
    return createMonitorProfileFromId(0, nullptr);
}

bool Qv_ColorProfile::getSysProfile(std::uint32_t displayId, QString* path, int* err)
{
    return Qv_ColorProfile_Linux::getSysProfile(displayId, path, err);
}

bool Qv_ColorProfile::setSysProfile(std::uint32_t, QString, int*)
{
    return false;
}

QString Qv_ColorProfile::profileBasePath(eProfileDomain domain)
{
    return Qv_ColorProfile_Linux::profileBasePath(domain);
}

QString Qv_ColorProfile::profileGenericRGBPath()
{
    return Qv_ColorProfile_Linux::profileGenericRGBPath();
}

QString Qv_ColorProfile::profileIsoCoatedCMYKPath()
{
    return Qv_ColorProfile_Linux::profileIsoCoatedCMYKPath();
}

bool Qv_ColorProfile::isLutType(QByteArray&)
{
    return false;
}

bool Qv_ColorProfile::dataA2BxCurve(QByteArray&, eTagID, int*, int*, int*, bool*, void**, void**, void**)
{
    return false;
}

bool Qv_ColorProfile::setDescription(QByteArray&, const QString&)
{
    return false;
}

void Qv_ColorProfile::setOpenModeReadOnly(bool) {}

// ---- signatures ----

static bool isTableColorSpace(std::uint32_t sig)
{
    using IF = Qv_ColorProfileIF;
    switch (sig) {
    case IF::csXYZ: case IF::csLab: case IF::csLuv: case IF::csYCbr: case IF::csYxy: case IF::csRGB:
    case IF::csGRAY: case IF::csHSV: case IF::csHLS: case IF::csCMYK: case IF::csCMY: case IF::cs1CLR:
    case IF::cs2CLR: case IF::cs3CLR: case IF::cs4CLR: case IF::cs5CLR: case IF::cs6CLR: case IF::cs7CLR:
    case IF::cs8CLR: case IF::cs9CLR: case IF::csACLR: case IF::csBCLR: case IF::csCCLR: case IF::csDCLR:
    case IF::csECLR: case IF::csFCLR:
        return true;
    default:
        return false;
    }
}

std::uint32_t Qv_ColorProfile::iccColorSpace(eColorSpace space)
{
    switch (space) {
    case csMCH5: return cs5CLR;
    case csMCH6: return cs6CLR;
    case csMCH7: return cs7CLR;
    case csMCH8: return cs8CLR;
    case csNAME: return fourcc("nmcl");
    default: return isTableColorSpace(space) ? std::uint32_t(space) : 0u;
    }
}

Qv_ColorProfileIF::eColorSpace Qv_ColorProfile::colorSpaceFromIcc(std::uint32_t sig)
{
    if (sig == fourcc("nmcl"))
        return csNAME;
    switch (sig) {
    case csMCH5: case csMCH6: case csMCH7: case csMCH8: case csNAME:
        return eColorSpace(sig);
    default:
        return isTableColorSpace(sig) ? eColorSpace(sig) : csNone;
    }
}

static bool isIccClass(std::uint32_t sig)
{
    using IF = Qv_ColorProfileIF;
    switch (sig) {
    case IF::pcInput: case IF::pcDisplay: case IF::pcOutput: case IF::pcLink: case IF::pcColorSpace:
    case IF::pcAbstract: case IF::pcNamedColor: case IF::pcMaterialIdentification: case IF::pcMaterialLink:
    case IF::pcMaterialVisualization:
        return true;
    default:
        return false;
    }
}

std::uint32_t Qv_ColorProfile::iccProfileClass(eProfileClass profileClass)
{
    if (profileClass == pcColorEncoding)
        return fourcc("cenc");
    return isIccClass(profileClass) ? std::uint32_t(profileClass) : 0u;
}

Qv_ColorProfileIF::eProfileClass Qv_ColorProfile::profileClassFromIcc(std::uint32_t sig)
{
    if (sig == fourcc("cenc"))
        return pcColorEncoding;
    return isIccClass(sig) ? eProfileClass(sig) : pcNone;
}

std::uint32_t Qv_ColorProfile::iccTag(eTagID tag)
{
    return tag == tagNamedColor ? fourcc("nmcl") : std::uint32_t(tag);
}

Qv_ColorProfileIF::eTagID Qv_ColorProfile::tagFromIcc(std::uint32_t sig)
{
    switch (sig) {
    case tagA2B0: case tagA2B1: case tagA2B2: case tagB2A0: case tagB2A1: case tagB2A2: case tagRedColorant:
    case tagGreenColorant: case tagBlueColorant: case tagRedTRC: case tagGreenTRC: case tagBlueTRC:
    case tagGrayTRC: case tagMediaWhitePoint: case tagMediaBlackPoint: case tagChromaticAdaptation:
    case tagLuminance: case tagDescription: case tagCopyright: case tagCharTarget: case tagTechnology:
    case tagMeasurement: case tagViewingConditions: case tagViewingCondDesc: case tagGamut: case tagPreview0:
    case tagPreview1: case tagPreview2: case tagPs2CRD0: case tagPs2CRD1: case tagPs2CRD2: case tagPs2CRD3:
    case tagPs2CSA: case tagPs2RenderingIntent: case tagProfileSequenceDesc: case tagScreeningDesc:
    case tagScreening: case tagCalibrationDateTime: case tagDeviceModelDesc: case tagDeviceMfgDesc:
    case tagUcrBg: case tagNamedColor2:
        return eTagID(sig);
    default:
        return sig == fourcc("nmcl") ? tagNamedColor : tagNone;
    }
}

std::uint32_t Qv_ColorProfile::iccColorSpaceFromPlain(std::uint32_t value)
{
    if (value == cs1CLR || value == cs2CLR)
        return 0;
    return iccColorSpace(eColorSpace(value));
}

std::uint32_t Qv_ColorProfile::iccProfileClassFromPlain(std::uint32_t value)
{
    switch (value) {
    case pcAbstract: case pcLink: case pcDisplay: case pcNamedColor: case pcOutput: case pcInput: case pcColorSpace:
        return value;
    default:
        return 0;
    }
}

std::set<std::uint32_t> Qv_ColorProfile::iccColorSpaces(const ColorSpaceSet& spaces)
{
    std::set<std::uint32_t> out;
    for (eColorSpace s : spaces)
        out.insert(iccColorSpace(s));
    return out;
}

std::set<std::uint32_t> Qv_ColorProfile::iccProfileClasses(const ProfileClassSet& classes)
{
    std::set<std::uint32_t> out;
    for (eProfileClass c : classes)
        out.insert(iccProfileClass(c));
    return out;
}

// ---- open-profile registry ----

namespace {
struct OpenProfileEntry
{
    void* handle;
    bool readOnly;
};
QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}
QMap<QString, QVector<OpenProfileEntry>>& sOpenProfileMap()
{
    static QMap<QString, QVector<OpenProfileEntry>> map;
    return map;
}
} // namespace

void Qv_ColorProfile::addOpenProfile(const QString& path, void* handle, bool readOnly)
{
    QMutexLocker lock(&registryMutex());
    sOpenProfileMap()[path].append({handle, readOnly});
}

void Qv_ColorProfile::removeOpenProfile(void* handle)
{
    QMutexLocker lock(&registryMutex());
    auto& map = sOpenProfileMap();
    for (auto it = map.begin(); it != map.end();) {
        auto& entries = it.value();
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [handle](const OpenProfileEntry& e) { return e.handle == handle; }),
                      entries.end());
        if (entries.isEmpty())
            it = map.erase(it);
        else
            ++it;
    }
}

void Qv_ColorProfile::dumpOpenProfiles()
{
    QMutexLocker lock(&registryMutex());
    const auto& map = sOpenProfileMap();
    qDebug("Qv_ColorProfile::dumpOpenProfiles - number of different profile paths: %d", int(map.size()));
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        qDebug("- %d instance(s) for profile filePath '%s'", int(it.value().size()), qUtf8Printable(it.key()));
        for (const auto& e : it.value())
            qDebug("-- %p %s", e.handle, e.readOnly ? "READ ONLY" : "READ/WRITE");
    }
}
