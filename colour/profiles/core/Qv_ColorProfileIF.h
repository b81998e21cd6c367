#pragma once

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/maths/FourCC.h"
#include "colour/profiles/core/Qv_ColorResourceIF.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <set>

// The one type through which the program holds colour profiles: ICC profiles and DNG camera
// profiles. Objects come only from the static factories below; the caller owns them.
class Qv_ColorProfileIF
{
public:
    // ICC colour-space signatures, big-endian as numbers ("RGB " = 0x52474220).
    enum eColorSpace : std::uint32_t {
        csXYZ = fourcc("XYZ "),
        csLab = fourcc("Lab "),
        csLuv = fourcc("Luv "),
        csYCbr = fourcc("YCbr"),
        csYxy = fourcc("Yxy "),
        csRGB = fourcc("RGB "),
        csGRAY = fourcc("GRAY"),
        csHSV = fourcc("HSV "),
        csHLS = fourcc("HLS "),
        csCMYK = fourcc("CMYK"),
        csCMY = fourcc("CMY "),
        cs1CLR = fourcc("1CLR"),
        cs2CLR = fourcc("2CLR"),
        cs3CLR = fourcc("3CLR"),
        cs4CLR = fourcc("4CLR"),
        cs5CLR = fourcc("5CLR"),
        cs6CLR = fourcc("6CLR"),
        cs7CLR = fourcc("7CLR"),
        cs8CLR = fourcc("8CLR"),
        cs9CLR = fourcc("9CLR"),
        csACLR = fourcc("ACLR"),
        csBCLR = fourcc("BCLR"),
        csCCLR = fourcc("CCLR"),
        csDCLR = fourcc("DCLR"),
        csECLR = fourcc("ECLR"),
        csFCLR = fourcc("FCLR"),
        csMCH5 = fourcc("MCH5"),
        csMCH6 = fourcc("MCH6"),
        csMCH7 = fourcc("MCH7"),
        csMCH8 = fourcc("MCH8"),
        csNAME = fourcc("NAME"),
        csNone = fourcc("    "),
    };

    // ICC profile-class signatures.
    enum eProfileClass : std::uint32_t {
        pcInput = fourcc("scnr"),
        pcDisplay = fourcc("mntr"),
        pcOutput = fourcc("prtr"),
        pcLink = fourcc("link"),
        pcColorSpace = fourcc("spac"),
        pcAbstract = fourcc("abst"),
        pcNamedColor = fourcc("nmcl"),
        pcMaterialIdentification = fourcc("mid "),
        pcMaterialLink = fourcc("mlnk"),
        pcMaterialVisualization = fourcc("mvis"),
        pcColorEncoding = fourcc("enc3"),
        pcNone = fourcc("    "),
    };

    // ICC tag signatures. Any other 32-bit signature is accepted by the tag operations and
    // passed on unchanged (private tags such as "Exif" and "wofl" are read that way).
    enum eTagID : std::uint32_t {
        tagA2B0 = fourcc("A2B0"),
        tagA2B1 = fourcc("A2B1"),
        tagA2B2 = fourcc("A2B2"),
        tagB2A0 = fourcc("B2A0"),
        tagB2A1 = fourcc("B2A1"),
        tagB2A2 = fourcc("B2A2"),
        tagRedColorant = fourcc("rXYZ"),
        tagGreenColorant = fourcc("gXYZ"),
        tagBlueColorant = fourcc("bXYZ"),
        tagRedTRC = fourcc("rTRC"),
        tagGreenTRC = fourcc("gTRC"),
        tagBlueTRC = fourcc("bTRC"),
        tagGrayTRC = fourcc("kTRC"),
        tagMediaWhitePoint = fourcc("wtpt"),
        tagMediaBlackPoint = fourcc("bkpt"),
        tagChromaticAdaptation = fourcc("chad"),
        tagLuminance = fourcc("lumi"),
        tagDescription = fourcc("desc"),
        tagCopyright = fourcc("cprt"),
        tagCharTarget = fourcc("targ"),
        tagTechnology = fourcc("tech"),
        tagMeasurement = fourcc("meas"),
        tagViewingConditions = fourcc("view"),
        tagViewingCondDesc = fourcc("vued"),
        tagGamut = fourcc("gamt"),
        tagPreview0 = fourcc("pre0"),
        tagPreview1 = fourcc("pre1"),
        tagPreview2 = fourcc("pre2"),
        tagPs2CRD0 = fourcc("psd0"),
        tagPs2CRD1 = fourcc("psd1"),
        tagPs2CRD2 = fourcc("psd2"),
        tagPs2CRD3 = fourcc("psd3"),
        tagPs2CSA = fourcc("ps2s"),
        tagPs2RenderingIntent = fourcc("ps2i"),
        tagProfileSequenceDesc = fourcc("pseq"),
        tagScreeningDesc = fourcc("scrd"),
        tagScreening = fourcc("scrn"),
        tagCalibrationDateTime = fourcc("calt"),
        tagDeviceModelDesc = fourcc("dmdd"),
        tagDeviceMfgDesc = fourcc("dmnd"),
        tagUcrBg = fourcc("bfd "),
        tagNamedColor2 = fourcc("ncl2"),
        tagNamedColor = fourcc("ncol"), // the ICC signature "nmcl"
        tagNone = fourcc("    "),
    };

    // Profile folder domains; any other value means the user domain.
    enum eProfileDomain : int { domainUser = 0, domainLocal = 1, domainSystem = 2 };

    // Where a monitor profile came from: the display's own, or the standard sRGB profile given
    // for a display that has none or whose profile cannot be read.
    enum eMonitorProfileSource : int { monitorProfileAssigned = 0, monitorProfileNone = 1, monitorProfileUnreadable = 2 };

    // Sub-folders of the maker's profile folders.
    enum eProfileType : int {
        typeRoot = 0,
        typeMonitor = 1,
        typeCamera = 2,
        typeScanner = 3,
        typePrinter = 4,
        typeColorSpace = 5,
        typeVideo = 6,
    };

    using ColorSpaceSet = std::set<eColorSpace>;
    using ProfileClassSet = std::set<eProfileClass>;
    // (display name, absolute file path) pairs.
    using ProfileList = QList<QPair<QString, QString>>;

    virtual ~Qv_ColorProfileIF() = default;

    virtual bool isDCP() const = 0;
    virtual bool isTwoIlluminant() const = 0;
    virtual int lightSource1() const = 0;
    virtual int lightSource2() const = 0;
    // "Quorvel", then signature and text of each of the tags "Exif", "wofl", "targ" present,
    // joined by single zero bytes (ICC); the raw private data (DCP).
    virtual QByteArray privateData() const = 0;
    virtual double temperature() const = 0;
    virtual void setTemperature(double kelvin) = 0;
    virtual QString uniqueCameraModel() const = 0;
    virtual bool isValid() const = 0;
    virtual eColorSpace dataColorSpace() const = 0;
    virtual eColorSpace profileConnectionSpace() const = 0;
    virtual eProfileClass profileClass() const = 0;
    virtual QString description() const = 0;
    virtual QByteArray buffer() const = 0;
    virtual QString path() const = 0;
    virtual bool save(const QString& path) const = 0;
    // Columns red, green, blue; rows X, Y, Z.
    virtual bool getColorants(double m[3][3]) const = 0;
    virtual bool getColorants(Qv_ColorimetryIF::xyzColor rgb[3]) const = 0;
    virtual bool getColorants(Qv_ColorimetryIF::xyzColor* r, Qv_ColorimetryIF::xyzColor* g,
                              Qv_ColorimetryIF::xyzColor* b) const = 0;
    // Each array, where not null, has three elements.
    virtual bool getTRCs(QVector<int>* curves, double* gammas, bool* isGamma, bool* isLStar) const = 0;
    virtual bool getMatrixTag(eTagID tag, double m[3][3]) const = 0;
    virtual bool getTextTag(eTagID tag, QString& text) const = 0;
    virtual bool getXYZTag(eTagID tag, Qv_ColorimetryIF::xyzColor& value, int* err) const = 0;
    // Changes the object only, not its bytes or its file.
    virtual bool setXYZTag(eTagID tag, const Qv_ColorimetryIF::xyzColor& value, int* err) = 0;
    virtual bool getTRCTag(eTagID tag, QVector<int>* curve, double* gamma) = 0;
    virtual bool setTRCTag(eTagID tag, double gamma) = 0;
    // Raw bytes of one tag of the profile's file. With data null, *size receives the tag's
    // size; otherwise *size is the capacity of data on entry and the bytes copied on return.
    virtual bool getProfileTag(std::uint32_t sig, std::uint32_t* size, void* data, int* err) = 0;
    // Replaces or adds one tag in the profile's file (the object itself is not changed).
    virtual bool setProfileTag(std::uint32_t sig, std::uint32_t* size, void* data, int* err) = 0;
    virtual bool update() const = 0;

    // Factories: a new object owned by the caller, or null; never an invalid object.
    static Qv_ColorProfileIF* createProfile(const QString& path);
    static Qv_ColorProfileIF* createProfile(const QByteArray& bytes);
    static Qv_ColorProfileIF* createProfile(const Qv_ColorProfileIF& other);
    static Qv_ColorProfileIF* createProfile(Qv_ColorResourceIF::eICCProfile id);
    // Why createProfile gives null for these bytes, or for the file at path, in words for the
    // user (Little CMS's own where it refused them); empty when they open.
    static QString openFailure(const QByteArray& bytes);
    static QString openFailure(const QString& path);
    static Qv_ColorProfileIF* createXYZProfile();
    static Qv_ColorProfileIF* createLabProfile();
    static Qv_ColorProfileIF* createAdobeRGBProfile();
    static Qv_ColorProfileIF* createSRGBProfile();
    static Qv_ColorProfileIF* createVantorRGBProfile();
    static Qv_ColorProfileIF* createDCIP3Profile();
    // The profile of the display at a global point (null only when no display is there) or of
    // a display by number. A display without a readable profile of its own is taken as sRGB,
    // as the Linux desktop takes it; `source` tells which it was.
    static Qv_ColorProfileIF* createMonitorProfile(const QPoint& globalPos, eMonitorProfileSource* source = nullptr);
    static Qv_ColorProfileIF* createMonitorProfileFromId(std::uint32_t displayId,
                                                         eMonitorProfileSource* source = nullptr);
    static Qv_ColorProfileIF* createSysProfile();

    static bool getSysProfile(std::uint32_t displayId, QString* path, int* err);
    // Never changes a display's profile: false, err not written.
    static bool setSysProfile(std::uint32_t displayId, QString path, int* err);

    static bool isMultiChannelSpace(eColorSpace space);
    static int colorChannelsFromSpace(eColorSpace space);
    static eColorSpace colorSpaceFromChannels(int n);
    static ColorSpaceSet colorSpacesFromChannels(int n);

    static QString profileBasePath(eProfileDomain domain);
    static QString profileBasePath_Qv(eProfileType type, QString base);
    static QString profileGenericRGBPath();
    static QString profileIsoCoatedCMYKPath();

    // The installed profiles of the classes and spaces (an empty set admits all), from the
    // platform's profile folders and then from `extraFolders` (the program's own profiles,
    // their sub-folders left out). A profile found in several places is listed once, from the
    // first folder that holds it (the user's).
    static ProfileList getProfileList(const ProfileClassSet& classes, const ColorSpaceSet& spaces,
                                      const QStringList& extraFolders = {});
    // The (display name, path) a profile file would have in such a list; false when the file is
    // no readable profile of the classes and spaces.
    static bool getProfileListEntry(const QString& path, const ProfileClassSet& classes, const ColorSpaceSet& spaces,
                                    QPair<QString, QString>* entry);
    static ProfileList getColorSpaceProfileList(const ColorSpaceSet& spaces);
    static ProfileList getInputProfileList(const ColorSpaceSet& spaces);
    static ProfileList getOutputProfileList(const ColorSpaceSet& spaces);

    static bool isLutType(QByteArray& bytes);
    // True when the bytes begin like a DNG camera profile: "IIRC" (little-endian), "MMCR"
    // (big-endian, the standard's magic) or "MMRC" (big-endian, as earlier files of this
    // program have it); *bigEndian, when given, tells the byte order.
    static bool isDcpHeader(const QByteArray& bytes, bool* bigEndian = nullptr);
    // The standard magic for a big-endian DNG camera profile ("MMCR").
    static void setStandardDcpMagic(QByteArray& bytes);
    static bool dataA2BxCurve(QByteArray& bytes, eTagID tag, int* curveCount, int* pointCount, int* bits,
                              bool* flag, void** data, void** data2, void** data3);
    static bool dataDCPCurve(QByteArray& bytes, int* curveCount, int* pointCount, int* bits, bool* flag,
                             void** data, void** data2, void** data3);
    static bool setDescription(QByteArray& bytes, const QString& name);
    static void setOpenModeReadOnly(bool readOnly);
};
