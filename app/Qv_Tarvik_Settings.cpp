#include "app/Qv_Tarvik_Settings.h"

#include "app/Qv_Tarvik_AccessLimiter.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

QMutex Qv_Tarvik_Settings::sMutexInstance;
Qv_Tarvik_Settings* Qv_Tarvik_Settings::sInstance = nullptr;
bool Qv_Tarvik_Settings::sDestroyed = false;

Qv_Tarvik_Settings* Qv_Tarvik_Settings::instance()
{
    QMutexLocker lock(&sMutexInstance);
    if (!sInstance) {
        if (sDestroyed) {
            qWarning() << "settings used after they were destroyed";
            return nullptr;
        }
        sInstance = new Qv_Tarvik_Settings();
    }
    return sInstance;
}

bool Qv_Tarvik_Settings::hasInstance()
{
    QMutexLocker lock(&sMutexInstance);
    return sInstance != nullptr;
}

void Qv_Tarvik_Settings::destroyInstance()
{
    QMutexLocker lock(&sMutexInstance);
    delete sInstance;
    sInstance = nullptr;
    sDestroyed = true;
}

Qv_Tarvik_Settings::Qv_Tarvik_Settings()
    : accessLimiter(new Qv_Tarvik_AccessLimiter(1))
{
}

Qv_Tarvik_Settings::~Qv_Tarvik_Settings()
{
    delete accessLimiter;
    accessLimiter = nullptr;
}

void Qv_Tarvik_Settings::sync()
{
    QMutexLocker lock(&storeMutex);
    Qv_Tarvik_Xml::store()->sync();
}

QString Qv_Tarvik_Settings::stringValue(const char* key) const
{
    QMutexLocker lock(&storeMutex);
    return Qv_Tarvik_Xml::store()->value(QLatin1String(key)).toString();
}

int Qv_Tarvik_Settings::intValue(const char* key, int defaultValue) const
{
    QMutexLocker lock(&storeMutex);
    bool ok = false;
    const int v = Qv_Tarvik_Xml::store()->value(QLatin1String(key)).toInt(&ok);
    return ok ? v : defaultValue;
}

bool Qv_Tarvik_Settings::boolValue(const char* key, bool defaultValue) const
{
    QMutexLocker lock(&storeMutex);
    return Qv_Tarvik_Xml::store()->value(QLatin1String(key), defaultValue).toBool();
}

void Qv_Tarvik_Settings::put(const char* key, const QVariant& value)
{
    QMutexLocker lock(&storeMutex);
    Qv_Tarvik_Xml::store()->setValue(QLatin1String(key), value);
}

QString Qv_Tarvik_Settings::appPathQvPellam() const { return stringValue("appPathQvPellam"); }
void Qv_Tarvik_Settings::setAppPathQvPellam(const QString& path) { put("appPathQvPellam", path); }
QString Qv_Tarvik_Settings::lastExportParent() const { return stringValue("lastExportParent"); }
void Qv_Tarvik_Settings::setLastExportParent(const QString& path) { put("lastExportParent", path); }
QString Qv_Tarvik_Settings::lastHotFolderParent() const { return stringValue("lastHotFolderParent"); }
void Qv_Tarvik_Settings::setLastHotFolderParent(const QString& path) { put("lastHotFolderParent", path); }
QString Qv_Tarvik_Settings::lastImageParent() const { return stringValue("lastImageParent"); }
void Qv_Tarvik_Settings::setLastImageParent(const QString& path) { put("lastImageParent", path); }
QString Qv_Tarvik_Settings::defaultDCPProfilePath() const { return stringValue("defaultDCPProfilePath"); }
void Qv_Tarvik_Settings::setDefaultDCPProfilePath(const QString& path) { put("defaultDCPProfilePath", path); }
QString Qv_Tarvik_Settings::defaultImgRGBProfilePath() const { return stringValue("defaultImgRGBProfilePath"); }
void Qv_Tarvik_Settings::setDefaultImgRGBProfilePath(const QString& path) { put("defaultImgRGBProfilePath", path); }
QString Qv_Tarvik_Settings::defaultImgCMYKProfilePath() const { return stringValue("defaultImgCMYKProfilePath"); }
void Qv_Tarvik_Settings::setDefaultImgCMYKProfilePath(const QString& path) { put("defaultImgCMYKProfilePath", path); }
QString Qv_Tarvik_Settings::defaultImgMultiChProfilePath() const { return stringValue("defaultImgMultiChProfilePath"); }
void Qv_Tarvik_Settings::setDefaultImgMultiChProfilePath(const QString& path) { put("defaultImgMultiChProfilePath", path); }
QString Qv_Tarvik_Settings::defaultLabProfilePath() const { return stringValue("defaultLabProfilePath"); }
void Qv_Tarvik_Settings::setDefaultLabProfilePath(const QString& path) { put("defaultLabProfilePath", path); }
QString Qv_Tarvik_Settings::defaultRGBProfilePath() const { return stringValue("defaultRGBProfilePath"); }
void Qv_Tarvik_Settings::setDefaultRGBProfilePath(const QString& path) { put("defaultRGBProfilePath", path); }
QString Qv_Tarvik_Settings::defaultCMYKProfilePath() const { return stringValue("defaultCMYKProfilePath"); }
void Qv_Tarvik_Settings::setDefaultCMYKProfilePath(const QString& path) { put("defaultCMYKProfilePath", path); }
QString Qv_Tarvik_Settings::spectralProfilePath() const { return stringValue("spectralProfilePath"); }
void Qv_Tarvik_Settings::setSpectralProfilePath(const QString& path) { put("spectralProfilePath", path); }
QString Qv_Tarvik_Settings::spotListName() const { return stringValue("spotListName"); }
void Qv_Tarvik_Settings::setSpotListName(const QString& name) { put("spotListName", name); }
QString Qv_Tarvik_Settings::language() const { return stringValue("language"); }
void Qv_Tarvik_Settings::setLanguage(QString language) { put("language", language); }

int Qv_Tarvik_Settings::defaultObserver() const { return intValue("defaultObserver", cDefaultObserver); }
void Qv_Tarvik_Settings::setDefaultObserver(int observer) { put("defaultObserver", observer); }
int Qv_Tarvik_Settings::pickerRadius() const { return intValue("pickerRadius", cDefaultPickerRadius); }
void Qv_Tarvik_Settings::setPickerRadius(int radius) { put("pickerRadius", radius); }
bool Qv_Tarvik_Settings::useQvProfilesOnly() const { return boolValue("useQvProfilesOnly", true); }
void Qv_Tarvik_Settings::setUseQvProfilesOnly(bool only) { put("useQvProfilesOnly", only); }
bool Qv_Tarvik_Settings::showGamutWarning() const { return boolValue("showGamutWarning", false); }
void Qv_Tarvik_Settings::setShowGamutWarning(bool show) { put("showGamutWarning", show); }
bool Qv_Tarvik_Settings::viewHotfolders() const { return boolValue("viewHotfolders", true); }
void Qv_Tarvik_Settings::setViewHotfolders(bool view) { put("viewHotfolders", view); }
bool Qv_Tarvik_Settings::viewProfiles() const { return boolValue("viewProfiles", true); }
void Qv_Tarvik_Settings::setViewProfiles(bool view) { put("viewProfiles", view); }

unsigned int Qv_Tarvik_Settings::gamutWarningColor() const
{
    QMutexLocker lock(&storeMutex);
    bool ok = false;
    const unsigned int v = Qv_Tarvik_Xml::store()->value(QStringLiteral("gamutWarningColor")).toUInt(&ok);
    return ok ? v : cDefaultGamutWarningColor;
}

void Qv_Tarvik_Settings::setGamutWarningColor(const unsigned int& argb)
{
    put("gamutWarningColor", argb);
}
