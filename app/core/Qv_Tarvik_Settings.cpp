/*
 * Keeps the program's settings in one shared object, reached through instance(), over the
 * QSettings store that Qv_Tarvik_Xml::store() gives. Every read and write locks storeMutex, and
 * the typed getters fall back to a default when a key is absent or does not convert. Collections
 * and hot folders are kept as indexed QSettings arrays. A single entry is written only when its
 * index lies inside the count already stored, so setCollectionCount() or setHotfolderCount() must
 * come first. sync() writes the pending changes, and it swaps in a fresh store first when the old
 * one holds an error.
 */
#include "app/core/Qv_Tarvik_Settings.h"

#include "app/core/Qv_Tarvik_AccessLimiter.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

// Guards sInstance and sDestroyed together, so creation, lookup and destruction never interleave
// across threads.
QMutex Qv_Tarvik_Settings::sMutexInstance;
Qv_Tarvik_Settings* Qv_Tarvik_Settings::sInstance = nullptr;
bool Qv_Tarvik_Settings::sDestroyed = false;

Qv_Tarvik_Settings* Qv_Tarvik_Settings::instance()
{
    QMutexLocker lock(&sMutexInstance);
    if (!sInstance) {
        // Once destroyInstance() has run, no new object is made, so a late caller on the way out
        // gets nullptr and must check for it.
        if (sDestroyed) {
            qWarning() << "settings used after they were destroyed";
            return nullptr;
        }
        sInstance = new Qv_Tarvik_Settings();
    }
    return sInstance;
}

// Only looks; unlike instance(), it never creates the object.
bool Qv_Tarvik_Settings::hasInstance()
{
    QMutexLocker lock(&sMutexInstance);
    return sInstance != nullptr;
}

// Deleting nullptr is harmless, so this also works when no instance was ever made; from now on
// instance() answers nullptr.
void Qv_Tarvik_Settings::destroyInstance()
{
    QMutexLocker lock(&sMutexInstance);
    delete sInstance;
    sInstance = nullptr;
    sDestroyed = true;
}

// The limiter is owned here and deleted in the destructor; the object cannot be copied without a
// double delete.
Qv_Tarvik_Settings::Qv_Tarvik_Settings()
    : accessLimiter(new Qv_Tarvik_AccessLimiter(1))
{
}

Qv_Tarvik_Settings::~Qv_Tarvik_Settings()
{
    delete accessLimiter;
    accessLimiter = nullptr;
}

// Answers whether this write succeeded, judged by the status of the store that actually did the
// sync.
bool Qv_Tarvik_Settings::sync()
{
    QMutexLocker lock(&storeMutex);
    QSettings* s = Qv_Tarvik_Xml::store();
    if (s->status() != QSettings::NoError) {
        // A store keeps its first error for good. A fresh one over the same file shares the
        // changes still pending, and its status tells how this write goes.
        s = new QSettings(s->format(), s->scope(), s->organizationName(), s->applicationName());
        // exchangeStore installs the new store and hands back the old one, which is deleted here
        // while storeMutex is still held, so no reader sees a store that is being deleted.
        delete exchangeStore(s);
    }
    s->sync();
    return s->status() == QSettings::NoError;
}

QString Qv_Tarvik_Settings::fileName() const
{
    QMutexLocker lock(&storeMutex);
    return Qv_Tarvik_Xml::store()->fileName();
}

QString Qv_Tarvik_Settings::stringValue(const char* key) const
{
    QMutexLocker lock(&storeMutex);
    return Qv_Tarvik_Xml::store()->value(QLatin1String(key)).toString();
}

// An absent key or a value that does not convert leaves ok false, so the default is returned: a
// stored "abc" for pickerRadius gives cDefaultPickerRadius.
int Qv_Tarvik_Settings::intValue(const char* key, int defaultValue) const
{
    QMutexLocker lock(&storeMutex);
    bool ok = false;
    const int v = Qv_Tarvik_Xml::store()->value(QLatin1String(key)).toInt(&ok);
    return ok ? v : defaultValue;
}

// Here the default is only used when the key is absent; a stored text converts by QVariant's
// rules, where only an empty string, "0" or "false" counts as false.
bool Qv_Tarvik_Settings::boolValue(const char* key, bool defaultValue) const
{
    QMutexLocker lock(&storeMutex);
    return Qv_Tarvik_Xml::store()->value(QLatin1String(key), defaultValue).toBool();
}

// The value is held in the store until sync() or QSettings itself writes it out.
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
// Only the Lab, RGB and CMYK defaults are passed through shippedProfileNowAt before they are
// returned; the other stored paths come back as they were stored.
QString Qv_Tarvik_Settings::defaultLabProfilePath() const
{
    return Qv_Tarvik_ApplicationPaths::shippedProfileNowAt(stringValue("defaultLabProfilePath"));
}
void Qv_Tarvik_Settings::setDefaultLabProfilePath(const QString& path) { put("defaultLabProfilePath", path); }
QString Qv_Tarvik_Settings::defaultRGBProfilePath() const
{
    return Qv_Tarvik_ApplicationPaths::shippedProfileNowAt(stringValue("defaultRGBProfilePath"));
}
void Qv_Tarvik_Settings::setDefaultRGBProfilePath(const QString& path) { put("defaultRGBProfilePath", path); }
QString Qv_Tarvik_Settings::defaultCMYKProfilePath() const
{
    return Qv_Tarvik_ApplicationPaths::shippedProfileNowAt(stringValue("defaultCMYKProfilePath"));
}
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
// Off unless the user ticks it: on Linux no profile lies in a maker's folder, not even the
// program's own, so the filter would leave the camera-profile lists empty and the RGB lists
// holding one profile.
bool Qv_Tarvik_Settings::useQvProfilesOnly() const { return boolValue("useQvProfilesOnly", false); }
void Qv_Tarvik_Settings::setUseQvProfilesOnly(bool only) { put("useQvProfilesOnly", only); }
bool Qv_Tarvik_Settings::showGamutWarning() const { return boolValue("showGamutWarning", false); }
void Qv_Tarvik_Settings::setShowGamutWarning(bool show) { put("showGamutWarning", show); }
bool Qv_Tarvik_Settings::viewHotfolders() const { return boolValue("viewHotfolders", true); }
void Qv_Tarvik_Settings::setViewHotfolders(bool view) { put("viewHotfolders", view); }
bool Qv_Tarvik_Settings::viewProfiles() const { return boolValue("viewProfiles", true); }
void Qv_Tarvik_Settings::setViewProfiles(bool view) { put("viewProfiles", view); }

// Reads the colour as an unsigned int; an absent value or one that does not convert gives
// cDefaultGamutWarningColor.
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

// Expects storeMutex to be held. On true the array is left open at entry i, and the caller must
// end it; on false it is already closed. Example: with 3 entries stored, i = 3 or i = -1 gives
// false.
bool Qv_Tarvik_Settings::enterForReading(const QString& array, int i)
{
    QSettings* s = Qv_Tarvik_Xml::store();
    const int size = s->beginReadArray(array);
    if (size < 1 || i < 0 || i >= size) {
        s->endArray();
        return false;
    }
    s->setArrayIndex(i);
    return true;
}

// Reads the count first, then opens the array for writing with that same count, so writing an
// entry never changes the length. Example: with 2 hot folders stored, setHotfolder(2, …) writes
// nothing until setHotfolderCount(3).
bool Qv_Tarvik_Settings::enterForWriting(const QString& array, int i)
{
    QSettings* s = Qv_Tarvik_Xml::store();
    const int size = s->beginReadArray(array);
    s->endArray();
    if (size < 1 || i < 0 || i >= size)
        return false;
    s->beginWriteArray(array, size);
    s->setArrayIndex(i);
    return true;
}

// The stored length is passed through heldArrayLength with kMaxHeldWindows, not taken raw from the
// store.
int Qv_Tarvik_Settings::collectionCount()
{
    QMutexLocker lock(&storeMutex);
    return heldArrayLength(*Qv_Tarvik_Xml::store(), QStringLiteral("collectionList"), kMaxHeldWindows);
}

QString Qv_Tarvik_Settings::collectionName(int i)
{
    QMutexLocker lock(&storeMutex);
    if (!enterForReading(QStringLiteral("collectionList"), i))
        return QString();
    const QString name = Qv_Tarvik_Xml::collectionName();
    endArray();
    return name;
}

int Qv_Tarvik_Settings::collectionImageIndex(int i)
{
    QMutexLocker lock(&storeMutex);
    if (!enterForReading(QStringLiteral("collectionList"), i))
        return 0;
    const int index = Qv_Tarvik_Xml::collectionImageIndex();
    endArray();
    return index;
}

QStringList Qv_Tarvik_Settings::collectionImageList(int i)
{
    QMutexLocker lock(&storeMutex);
    if (!enterForReading(QStringLiteral("collectionList"), i))
        return QStringList();
    const QStringList paths = Qv_Tarvik_Xml::collectionImageList();
    endArray();
    return paths;
}

// A default-made parameter is both the result for a bad index and the starting point that the
// stored values overlay.
Qv_Tarvik_ImageParameter Qv_Tarvik_Settings::collectionImageParameter(int i)
{
    QMutexLocker lock(&storeMutex);
    const Qv_Tarvik_ImageParameter start;
    if (!enterForReading(QStringLiteral("collectionList"), i))
        return start;
    const Qv_Tarvik_ImageParameter p = Qv_Tarvik_Xml::readImageParameter(start);
    endArray();
    return p;
}

QList<Qv_Tarvik_ImageParameter> Qv_Tarvik_Settings::collectionImageParameterList(int i)
{
    QMutexLocker lock(&storeMutex);
    const Qv_Tarvik_ImageParameter start;
    if (!enterForReading(QStringLiteral("collectionList"), i))
        return {};
    const QList<Qv_Tarvik_ImageParameter> list = Qv_Tarvik_Xml::collectionImageParameterList(start);
    endArray();
    return list;
}

QList<QList<QPointF> > Qv_Tarvik_Settings::collectionFixedDensiPtsList(int i)
{
    QMutexLocker lock(&storeMutex);
    if (!enterForReading(QStringLiteral("collectionList"), i))
        return {};
    const QList<QList<QPointF> > list = Qv_Tarvik_Xml::collectionFixedDensiPtsList();
    endArray();
    return list;
}

// For a missing entry the answer is true, not false.
bool Qv_Tarvik_Settings::collectionWantSyncParameter(int i)
{
    QMutexLocker lock(&storeMutex);
    if (!enterForReading(QStringLiteral("collectionList"), i))
        return true;
    const bool want = Qv_Tarvik_Xml::collectionWantSyncParameter();
    endArray();
    return want;
}

// Reads the windowGeometry group nested inside entry i; when no height is stored there, this
// returns an empty QRect.
QRect Qv_Tarvik_Settings::collectionWindowGeometry(int i)
{
    QMutexLocker lock(&storeMutex);
    if (!enterForReading(QStringLiteral("collectionList"), i))
        return QRect();
    bool ok = false;
    const QRect geometry = readWindowGeometry(&ok);
    endArray();
    return ok ? geometry : QRect();
}

// remove with an empty key clears every key of the current entry, but the count stays the same, so
// entry i then reads back as defaults until it is written again.
void Qv_Tarvik_Settings::removeCollection(int i)
{
    QMutexLocker lock(&storeMutex);
    if (!enterForWriting(QStringLiteral("collectionList"), i))
        return;
    Qv_Tarvik_Xml::store()->remove(QString());
    endArray();
}

// A negative n is stored as 0; opening and closing the array for writing stores the new count and
// touches no entry.
void Qv_Tarvik_Settings::setCollectionCount(int n)
{
    QMutexLocker lock(&storeMutex);
    QSettings* s = Qv_Tarvik_Xml::store();
    s->beginWriteArray(QStringLiteral("collectionList"), qMax(0, n));
    s->endArray();
}

// Writes only inside the stored count, so the count must be set first. The geometry is written as
// a windowGeometry group inside the entry, ahead of the collection's own keys.
void Qv_Tarvik_Settings::setCollection(int i, const QRect& geometry, const QString& name, int currentImageIndex,
                                       const QStringList& imagePaths,
                                       const QList<Qv_Tarvik_ImageParameter>& parameterList,
                                       const Qv_Tarvik_ImageParameter& parameter,
                                       const QList<QList<QPointF> >& fixedDensiPtsList, bool wantSyncParameter)
{
    QMutexLocker lock(&storeMutex);
    if (!enterForWriting(QStringLiteral("collectionList"), i))
        return;
    writeWindowGeometry(geometry);
    writeCollection(name, currentImageIndex, imagePaths, parameterList, parameter, fixedDensiPtsList,
                    wantSyncParameter);
    endArray();
}

// When this is reached from collectionWindowGeometry, the group lies inside the open array entry
// and not at the top level.
QRect Qv_Tarvik_Settings::readWindowGeometry(bool* ok)
{
    QMutexLocker lock(&storeMutex);
    QSettings* s = Qv_Tarvik_Xml::store();
    bool converted = true;
    s->beginGroup(QStringLiteral("windowGeometry"));
    const int x = s->value(QStringLiteral("x"), 0).toInt(&converted);
    const int y = s->value(QStringLiteral("y"), 0).toInt(&converted);
    const int w = s->value(QStringLiteral("w"), 0).toInt(&converted);
    // An absent height does not convert: the geometry counts as not stored.
    const QVariant h = s->value(QStringLiteral("h"));
    const int height = h.toInt(&converted);
    s->endGroup();
    // Each toInt overwrites `converted`, so ok rests on the height alone. Example: x=10, y=20,
    // w=300 with no h gives ok false and QRect(10, 20, 300, 0).
    if (ok)
        *ok = converted && h.isValid();
    return QRect(x, y, w, height);
}

// Stores left, top, width and height, the same four keys that readWindowGeometry reads back.
void Qv_Tarvik_Settings::writeWindowGeometry(const QRect& geometry)
{
    QMutexLocker lock(&storeMutex);
    QSettings* s = Qv_Tarvik_Xml::store();
    s->beginGroup(QStringLiteral("windowGeometry"));
    s->setValue(QStringLiteral("x"), geometry.left());
    s->setValue(QStringLiteral("y"), geometry.top());
    s->setValue(QStringLiteral("w"), geometry.width());
    s->setValue(QStringLiteral("h"), geometry.height());
    s->endGroup();
}

int Qv_Tarvik_Settings::hotfolderCount()
{
    QMutexLocker lock(&storeMutex);
    return heldArrayLength(*Qv_Tarvik_Xml::store(), QStringLiteral("hotfolderList"), kMaxHeldWindows);
}

// Reads one text key from hot folder entry i; a bad index gives an empty string.
QString Qv_Tarvik_Settings::hotfolderString(int i, const char* key)
{
    QMutexLocker lock(&storeMutex);
    if (!enterForReading(QStringLiteral("hotfolderList"), i))
        return QString();
    const QString text = Qv_Tarvik_Xml::store()->value(QLatin1String(key)).toString();
    endArray();
    return text;
}

QString Qv_Tarvik_Settings::hotfolderInputFolderPath(int i) { return hotfolderString(i, "inputFolderPath"); }
QString Qv_Tarvik_Settings::hotfolderProcessedFolderPath(int i) { return hotfolderString(i, "processedFolderPath"); }
QString Qv_Tarvik_Settings::hotfolderDoneFolderPath(int i) { return hotfolderString(i, "doneFolderPath"); }
QString Qv_Tarvik_Settings::hotfolderErrorFolderPath(int i) { return hotfolderString(i, "errorFolderPath"); }
QString Qv_Tarvik_Settings::hotfolderName(int i) { return hotfolderString(i, "name"); }

// A bad index gives the default-made parameter, the same start the stored values are laid over.
Qv_Tarvik_ImageParameter Qv_Tarvik_Settings::hotfolderImageParameter(int i)
{
    QMutexLocker lock(&storeMutex);
    const Qv_Tarvik_ImageParameter start;
    if (!enterForReading(QStringLiteral("hotfolderList"), i))
        return start;
    const Qv_Tarvik_ImageParameter p = Qv_Tarvik_Xml::readImageParameter(start);
    endArray();
    return p;
}

void Qv_Tarvik_Settings::removeHotfolder(int i)
{
    QMutexLocker lock(&storeMutex);
    if (!enterForWriting(QStringLiteral("hotfolderList"), i))
        return;
    Qv_Tarvik_Xml::store()->remove(QString());
    endArray();
}

// As in setCollectionCount: a negative n is stored as 0, and only the count is written.
void Qv_Tarvik_Settings::setHotfolderCount(int n)
{
    QMutexLocker lock(&storeMutex);
    QSettings* s = Qv_Tarvik_Xml::store();
    s->beginWriteArray(QStringLiteral("hotfolderList"), qMax(0, n));
    s->endArray();
}

// Writes nothing when i is outside the stored count. The five paths and the name are stored as
// keys of entry i, and then the parameter is written inside the same entry.
void Qv_Tarvik_Settings::setHotfolder(int i, const Qv_Tarvik_ImageParameter& parameter,
                                      const QString& inputFolderPath, const QString& processedFolderPath,
                                      const QString& doneFolderPath, const QString& errorFolderPath,
                                      const QString& name)
{
    QMutexLocker lock(&storeMutex);
    if (!enterForWriting(QStringLiteral("hotfolderList"), i))
        return;
    QSettings* s = Qv_Tarvik_Xml::store();
    s->setValue(QStringLiteral("inputFolderPath"), inputFolderPath);
    s->setValue(QStringLiteral("processedFolderPath"), processedFolderPath);
    s->setValue(QStringLiteral("doneFolderPath"), doneFolderPath);
    s->setValue(QStringLiteral("errorFolderPath"), errorFolderPath);
    s->setValue(QStringLiteral("name"), name);
    writeImageParameter(parameter);
    endArray();
}
