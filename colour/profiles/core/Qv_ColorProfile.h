#pragma once

#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QMap>
#include <QVector>

#include <set>

// Engine-free base of the ICC profile and the layer behind the interface's statics.
class Qv_ColorProfile : public Qv_ColorProfileIF
{
public:
    bool isDCP() const override;
    bool isTwoIlluminant() const override;
    int lightSource1() const override;
    int lightSource2() const override;
    QByteArray privateData() const override;
    double temperature() const override;
    void setTemperature(double kelvin) override;
    QString uniqueCameraModel() const override;
    // Atomic; a destination that is the profile's own file is left untouched and succeeds.
    bool save(const QString& path) const override;
    bool getColorants(double m[3][3]) const override;
    bool getColorants(Qv_ColorimetryIF::xyzColor rgb[3]) const override;
    bool getColorants(Qv_ColorimetryIF::xyzColor* r, Qv_ColorimetryIF::xyzColor* g,
                      Qv_ColorimetryIF::xyzColor* b) const override;
    bool getTRCs(QVector<int>* curves, double* gammas, bool* isGamma, bool* isLStar) const override;

    // Static layer: makes ICC objects or forwards to the platform layer.
    static Qv_ColorProfileIF* createProfile(const QString& path);
    static Qv_ColorProfileIF* createProfile(const QByteArray& bytes);
    static Qv_ColorProfileIF* createProfile(const Qv_ColorProfileIF& other);
    static Qv_ColorProfileIF* createProfile(Qv_ColorResourceIF::eICCProfile id);
    static Qv_ColorProfileIF* createMonitorProfile(const QPoint& globalPos, eMonitorProfileSource* source);
    static Qv_ColorProfileIF* createMonitorProfileFromId(std::uint32_t displayId, eMonitorProfileSource* source);
    static Qv_ColorProfileIF* createSysProfile();
    static bool getSysProfile(std::uint32_t displayId, QString* path, int* err);
    static bool setSysProfile(std::uint32_t displayId, QString path, int* err);
    static QString profileBasePath(eProfileDomain domain);
    static QString profileGenericRGBPath();
    static QString profileIsoCoatedCMYKPath();
    static ProfileList getProfileList(const ProfileClassSet& classes, const ColorSpaceSet& spaces,
                                      const QStringList& extraFolders);
    static bool getProfileListEntry(const QString& path, const ProfileClassSet& classes, const ColorSpaceSet& spaces,
                                    QPair<QString, QString>* entry);
    // How many profile files the listings have read whole since the program started: a file
    // is read once however many names lead to it, and again only when it changed.
    static int profileListReads();
    static bool isLutType(QByteArray& bytes);
    static bool dataA2BxCurve(QByteArray& bytes, eTagID tag, int* curveCount, int* pointCount, int* bits,
                              bool* flag, void** data, void** data2, void** data3);
    static bool setDescription(QByteArray& bytes, const QString& name);
    static void setOpenModeReadOnly(bool readOnly);

    // Conversions between the interface's identifiers and ICC signatures (0 = none).
    static std::uint32_t iccColorSpace(eColorSpace space);
    static eColorSpace colorSpaceFromIcc(std::uint32_t sig);
    static std::uint32_t iccProfileClass(eProfileClass profileClass);
    static eProfileClass profileClassFromIcc(std::uint32_t sig);
    static std::uint32_t iccTag(eTagID tag);
    static eTagID tagFromIcc(std::uint32_t sig);
    static std::set<std::uint32_t> iccColorSpaces(const ColorSpaceSet& spaces);
    // From plain 32-bit values: spaces as iccColorSpace but without "1CLR" and "2CLR"; classes
    // only "abst", "link", "mntr", "nmcl", "prtr", "scnr" and "spac". Others give 0.
    static std::uint32_t iccColorSpaceFromPlain(std::uint32_t value);
    static std::uint32_t iccProfileClassFromPlain(std::uint32_t value);
    static std::set<std::uint32_t> iccProfileClasses(const ProfileClassSet& classes);

    // Registry of open profile files; kept for diagnostics, guarded by a mutex.
    static void addOpenProfile(const QString& path, void* handle, bool readOnly);
    static void removeOpenProfile(void* handle);
    static void dumpOpenProfiles();
};
