#pragma once

#include "colour/profiles/dcp/DcpContent.h"
#include "colour/profiles/dcp/DcpFileCache.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "colour/profiles/dcp/Qv_GradationCurve.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>

// A DNG camera profile read from a ".dcp" file or from bytes beginning "IIRC", "MMCR" or "MMRC".
// Whether it is valid depends only on its source (the file exists, or bytes were given); a
// source that holds no profile gives a grey profile without a tone curve, which converts nothing.
//
// Conversions are const and may run at once on one object from several threads; the tables a
// whole-image conversion reads are made by the first of them after a change of content or
// temperature and kept until the next. Changes need the object to themselves, as usual. A worker
// thread may also convert through its own copy (the copying factory reads the source again; the
// tables of a file read shortly before are shared, copied by whichever changes them first, so
// the copy and the source still change nothing of each other's).
class Qv_ColorProfileDCP : public Qv_ColorProfileDCPIF
{
public:
    explicit Qv_ColorProfileDCP(const QByteArray& bytes);
    explicit Qv_ColorProfileDCP(const QString& path);
    explicit Qv_ColorProfileDCP(const Qv_ColorProfileIF& source);
    Qv_ColorProfileDCP(const Qv_ColorProfileDCP&) = delete;
    Qv_ColorProfileDCP& operator=(const Qv_ColorProfileDCP&) = delete;
    ~Qv_ColorProfileDCP() override = default;

    static Qv_ColorProfileDCP* createProfile(const QByteArray& bytes);
    static Qv_ColorProfileDCP* createProfile(const QString& path);
    static Qv_ColorProfileDCP* createProfile(const Qv_ColorProfileIF& source);

    // Qv_ColorProfileIF
    bool isDCP() const override { return true; }
    bool isTwoIlluminant() const override;
    int lightSource1() const override { return m_content.lightSource1; }
    int lightSource2() const override { return m_content.lightSource2; }
    QByteArray privateData() const override { return m_content.privateData; }
    double temperature() const override { return m_temperature; }
    void setTemperature(double kelvin) override;
    QString uniqueCameraModel() const override { return m_content.cameraModel; }
    bool isValid() const override;
    eColorSpace dataColorSpace() const override;
    eColorSpace profileConnectionSpace() const override { return csXYZ; }
    eProfileClass profileClass() const override { return pcInput; }
    QString description() const override { return m_content.profileName; }
    QByteArray buffer() const override { return m_bytes; }
    QString path() const override { return m_path; }
    bool save(const QString&) const override { return false; }
    bool getColorants(double[3][3]) const override { return false; }
    bool getColorants(Qv_ColorimetryIF::xyzColor[3]) const override { return false; }
    bool getColorants(Qv_ColorimetryIF::xyzColor*, Qv_ColorimetryIF::xyzColor*,
                      Qv_ColorimetryIF::xyzColor*) const override
    {
        return false;
    }
    bool getTRCs(QVector<int>*, double*, bool*, bool*) const override { return false; }
    bool getMatrixTag(eTagID, double[3][3]) const override { return false; }
    bool getTextTag(eTagID, QString&) const override { return false; }
    bool getXYZTag(eTagID tag, Qv_ColorimetryIF::xyzColor& value, int* err) const override;
    bool setXYZTag(eTagID tag, const Qv_ColorimetryIF::xyzColor& value, int* err) override;
    bool getTRCTag(eTagID, QVector<int>*, double*) override { return false; }
    bool setTRCTag(eTagID, double) override { return false; }
    bool getProfileTag(std::uint32_t, std::uint32_t*, void*, int*) override { return false; }
    bool setProfileTag(std::uint32_t, std::uint32_t*, void*, int*) override { return false; }
    bool update() const override { return false; }

    // Qv_ColorProfileDCPIF
    bool matchColors(const Qv_ColorimetryIF::rgbColor* in, Qv_ColorimetryIF::xyzColor* out, int count,
                     const double* neutral) const override;
    bool matchImage(const Qv_ColorImageIF& source, Qv_ColorImageIF& destination,
                    const double* neutral) const override;
    bool setHueSatMap1(const QVector<int>& dims, const QVector<float>& data) override;
    bool setHueSatMap2(const QVector<int>& dims, const QVector<float>& data) override;
    bool setHueSatMaps(const QVector<int>& dims, const QVector<float>& data1,
                       const QVector<float>& data2) override;

    // Writes the profile into new little-endian bytes, which become its bytes. False, with the
    // old bytes kept, only when the profile would not fit into a byte array.
    bool updateBuffer();
    void swap(Qv_ColorProfileDCP& other);

    // The tone curve inside profile bytes, and renaming profile bytes in place.
    static bool dataDCPCurve(QByteArray& bytes, int* curveCount, int* pointCount, int* bits, bool* flag,
                             void** data, void** second, void** third);
    static bool setDescription(QByteArray& bytes, const QString& name);

    // The pieces of the conversion.
    // Share of calibration illuminant 1 at the profile's temperature, 0..1, linear in inverse
    // temperature between the two calibrations.
    double getWeightFromTemperature() const;
    // Camera to XYZ: the blend of the inverted colour matrices, without white balance.
    bool getCam2xyzOLD(double m[3][3]) const;
    // The blended colour matrices, and forward matrices.
    bool getColorMatrix(double m[3][3]) const;
    bool getForwardMatrix(double m[3][3]) const;
    // Camera to XYZ (D50) for a camera neutral: from the forward matrices, else from the colour
    // matrices with a Bradford adaptation of the neutral's white to D50. Either way the neutral,
    // scaled to a largest component of 1, maps to the D50 white of Y = 1.
    bool getCam2xyz(const double* neutral, double m[3][3]) const;
    // The camera neutral of a white lit at the profile's temperature: the blended colour
    // matrix times the white of that temperature (daylight from 4000 K up, a blackbody below).
    bool temperatureNeutral(double neutral[3]) const;
    // The hue/sat table blended for the temperature, or null without a usable table.
    std::unique_ptr<double[]> createHueSatMap() const;
    // Applies a hue/sat table to one XYZ colour in linear ProPhoto RGB.
    void applyHueSatMap(unsigned hueDivisions, unsigned saturationDivisions, unsigned valueDivisions,
                        const double* table, Qv_ColorimetryIF::xyzColor& colour) const;

    // What matchImage does to three-channel camera values, in two parts: the camera-to-XYZ
    // (D50) matrix of a call with these white-balance factors (null: the temperature balances),
    // and whether a hue/sat map or a tone curve follows it (DcpColourSteps) or the matrix
    // result stands as it is.
    bool cameraMatrix(const double* whiteBalance, double m[3][3]) const;
    bool hasColourSteps() const;

    const Qv_GradationCurve& toneCurve() const { return m_content.toneCurve; }
    const DcpContent& content() const { return m_content; }

    // Diagnostics on the standard error stream; a null label takes the default.
    static void dumpCurve(const Qv_GradationCurve& curve, const char* label);
    static void dumpMatrix(const double m[3][3], const char* label);
    static void dumpVector(const double* v, const char* label);
    static void dumpHueSatMap(const double* table, int hue, int saturation, int value, const char* label);
    static void dumpHueSatMap(const QVector<double>& table, const QVector<int>& dims, const char* label);
    // Writes the neutral triple (0, 1, 1) into the first triple of a table.
    static void fillHueSatMap(double* table, int hue, int saturation, int value);
    static void fillHueSatMap(QVector<double>& table, const QVector<int>& dims);

private:
    void readFile(const QString& path);
    void parse(const QByteArray& bytes);
    bool setHueSatTables(const QVector<int>& dims, const QVector<float>* data1, const QVector<float>* data2);

    // The tone curve and the hue/sat map blended for the temperature, in the forms matchImage
    // reads; made on first use and dropped whenever what they are made of changes.
    struct ImageTables;
    std::shared_ptr<const ImageTables> imageTables() const;
    void dropImageTables();
    // Camera to XYZ (D50) for one call: white-balanced by the factors given, or, where they are
    // no usable white balance, by the neutral at the profile's temperature.
    bool cameraToD50(const ImageTables& tables, const double* whiteBalance, double m[3][3]) const;

    QByteArray m_bytes;
    QString m_path;
    // The file as it stood when read: a copy takes the content read from it while the file
    // still stands so, instead of reading and comparing its megabyte again.
    FileStamp m_stamp;
    DcpContent m_content;
    bool m_edited = false; // tables set in memory since the content was read or parsed
    double m_temperature = 0.0;
    mutable std::mutex m_tablesMutex;
    mutable std::shared_ptr<const ImageTables> m_imageTables;
};
