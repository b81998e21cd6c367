#pragma once

#include "app/core/Qv_Tarvik_Xml.h"

#include <QList>
#include <QPointF>
#include <QRecursiveMutex>
#include <QRect>
#include <QString>
#include <QStringList>

class QMutex;
class Qv_Tarvik_AccessLimiter;

// The application's settings: one object per process over the platform store, with a typed
// getter and setter per setting and the raw-decoding gate that every raw decoder shares.
//
// Any thread may use it. Every accessor holds one lock for its whole work, so a getter run by a
// worker thread never reads while the main thread has the store positioned inside a group or an
// array.
class Qv_Tarvik_Settings : public Qv_Tarvik_Xml
{
public:
    static constexpr int cDefaultObserver = 0;
    static constexpr int cDefaultPickerRadius = 0;
    static constexpr unsigned int cDefaultGamutWarningColor = 0xFFFF0000u;

    // The one object, created on first use; the organisation and application names must be set
    // before. After destroyInstance() it gives null (with a warning) rather than opening a new
    // store behind the back of a program that is shutting down.
    static Qv_Tarvik_Settings* instance();
    static bool hasInstance();
    // Deletes the object; every thread that uses it or its gate must have stopped before.
    static void destroyInstance();

    ~Qv_Tarvik_Settings() override;

    Qv_Tarvik_AccessLimiter* dcrawAccessLimiter() const { return accessLimiter; }

    QString appPathQvPellam() const;
    void setAppPathQvPellam(const QString& path);
    QString lastExportParent() const;
    void setLastExportParent(const QString& path);
    QString lastHotFolderParent() const;
    void setLastHotFolderParent(const QString& path);
    QString lastImageParent() const;
    void setLastImageParent(const QString& path);
    QString defaultDCPProfilePath() const;
    void setDefaultDCPProfilePath(const QString& path);
    QString defaultImgRGBProfilePath() const;
    void setDefaultImgRGBProfilePath(const QString& path);
    QString defaultImgCMYKProfilePath() const;
    void setDefaultImgCMYKProfilePath(const QString& path);
    QString defaultImgMultiChProfilePath() const;
    void setDefaultImgMultiChProfilePath(const QString& path);
    QString defaultLabProfilePath() const;
    void setDefaultLabProfilePath(const QString& path);
    QString defaultRGBProfilePath() const;
    void setDefaultRGBProfilePath(const QString& path);
    QString defaultCMYKProfilePath() const;
    void setDefaultCMYKProfilePath(const QString& path);
    QString spectralProfilePath() const;
    void setSpectralProfilePath(const QString& path);
    QString spotListName() const;
    void setSpotListName(const QString& name);
    QString language() const;
    void setLanguage(QString language);

    // The observer last chosen in an image set-up dialog. The colour of spectra is weighted under
    // the observer each collection's own set-up holds, never under this one.
    int defaultObserver() const;
    void setDefaultObserver(int observer);
    int pickerRadius() const;
    void setPickerRadius(int radius);
    bool useQvProfilesOnly() const;
    void setUseQvProfilesOnly(bool only);
    unsigned int gamutWarningColor() const;
    void setGamutWarningColor(const unsigned int& argb);
    bool showGamutWarning() const;
    void setShowGamutWarning(bool show);
    bool viewHotfolders() const;
    void setViewHotfolders(bool view);
    bool viewProfiles() const;
    void setViewProfiles(bool view);

    // The collections open at the last quit ("collectionList"). An index outside the stored
    // size reads as the out-of-range value and is not written.
    int collectionCount();
    QString collectionName(int i);
    int collectionImageIndex(int i);
    QStringList collectionImageList(int i);
    Qv_Tarvik_ImageParameter collectionImageParameter(int i);
    QList<Qv_Tarvik_ImageParameter> collectionImageParameterList(int i);
    QList<QList<QPointF> > collectionFixedDensiPtsList(int i);
    bool collectionWantSyncParameter(int i);
    QRect collectionWindowGeometry(int i);
    void removeCollection(int i);
    void setCollectionCount(int n);
    void setCollection(int i, const QRect& geometry, const QString& name, int currentImageIndex,
                       const QStringList& imagePaths, const QList<Qv_Tarvik_ImageParameter>& parameterList,
                       const Qv_Tarvik_ImageParameter& parameter,
                       const QList<QList<QPointF> >& fixedDensiPtsList, bool wantSyncParameter);

    // The "windowGeometry" group at the current position.
    QRect readWindowGeometry(bool* ok);
    void writeWindowGeometry(const QRect& geometry);

    // The hot folders ("hotfolderList").
    int hotfolderCount();
    QString hotfolderInputFolderPath(int i);
    QString hotfolderProcessedFolderPath(int i);
    QString hotfolderDoneFolderPath(int i);
    QString hotfolderErrorFolderPath(int i);
    QString hotfolderName(int i);
    Qv_Tarvik_ImageParameter hotfolderImageParameter(int i);
    void removeHotfolder(int i);
    void setHotfolderCount(int n);
    void setHotfolder(int i, const Qv_Tarvik_ImageParameter& parameter, const QString& inputFolderPath,
                      const QString& processedFolderPath, const QString& doneFolderPath,
                      const QString& errorFolderPath, const QString& name);

    // Writes pending changes to the settings file now; false when they could not be written
    // (the file keeps what it held before).
    bool sync();
    // The settings file, for a message about it.
    QString fileName() const;

protected:
    Qv_Tarvik_Settings();

    // Held by every accessor; recursive because list accessors call the simple ones.
    mutable QRecursiveMutex storeMutex;

private:
    QString stringValue(const char* key) const;
    int intValue(const char* key, int defaultValue) const;
    bool boolValue(const char* key, bool defaultValue) const;
    void put(const char* key, const QVariant& value);

    // Positions the store on element i of an array for reading; false (and nothing left open)
    // when i is outside the stored size.
    bool enterForReading(const QString& array, int i);
    // The same for writing; the array keeps the size it has.
    bool enterForWriting(const QString& array, int i);
    QString hotfolderString(int i, const char* key);

    static QMutex sMutexInstance;
    static Qv_Tarvik_Settings* sInstance;
    static bool sDestroyed;

    Qv_Tarvik_AccessLimiter* accessLimiter;
};
