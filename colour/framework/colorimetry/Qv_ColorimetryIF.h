#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// The framework's vocabulary of colour values: small value records with their conversions,
// the observer, illuminant and Exif light-source identifiers with their names and colour
// temperatures, 3x3 matrix helpers, Bradford adaptation and colour differences.
// Everything is static; the class holds no state.
class Qv_ColorimetryIF
{
public:
    virtual ~Qv_ColorimetryIF();

    // Values are stored by other parts of the program: never renumber.
    enum eObserver : int {
        CIE_1931_2deg = 0,
        CIE_1964_10deg = 1,
    };

    enum eIlluminant : int {
        illuminantD50 = 1,
        illuminantA = 2,
        illuminantD65 = 3,
        illuminantF1 = 4,
        illuminantF2 = 5,
        illuminantF3 = 6,
        illuminantF4 = 7,
        illuminantF5 = 8,
        illuminantF6 = 9,
        illuminantF7 = 10,
        illuminantF8 = 11,
        illuminantF9 = 12,
        illuminantF10 = 13,
        illuminantF11 = 14,
        illuminantF12 = 15,
        illuminantE = 16,
        illuminantD55 = 17,
        illuminantD75 = 18,
        illuminantB = 19,
        illuminantC = 20,
    };

    // Codes of the Exif LightSource tag, also used by the DNG calibration-illuminant tags.
    enum eExifLightSource : int {
        lightSourceUnknown = 0,
        lightSourceDaylight = 1,
        lightSourceFluorescent = 2,
        lightSourceTungsten = 3,
        lightSourceFlash = 4,
        lightSourceFineWeather = 9,
        lightSourceCloudyWeather = 10,
        lightSourceShade = 11,
        lightSourceDaylightFluorescent = 12,
        lightSourceDayWhiteFluorescent = 13,
        lightSourceCoolWhiteFluorescent = 14,
        lightSourceWhiteFluorescent = 15,
        lightSourceWarmWhiteFluorescent = 16,
        lightSourceStandardA = 17,
        lightSourceStandardB = 18,
        lightSourceStandardC = 19,
        lightSourceD55 = 20,
        lightSourceD65 = 21,
        lightSourceD75 = 22,
        lightSourceD50 = 23,
        lightSourceISOStudioTungsten = 24,
        lightSourceOther = 255,
    };

    // Colour-difference formula of deltaE; any value other than 0, 1 and 3 means CIEDE2000.
    enum dE_type : int {
        dE_CIE76 = 0,
        dE_CIE94 = 1,
        dE_CIEDE2000 = 2,
        dE_CIEDE2000_unitSL = 3,
    };

    struct xyYColor;
    struct xyzColor;
    struct XYZColor;
    struct LabColor;

    // Chromaticity x, y and luminance Y on the Y = 100 scale.
    struct xyYColor {
        double x;
        double y;
        double Y;
        LabColor toLab(const xyYColor& white) const;
        xyzColor toxyz() const;
        XYZColor toXYZ() const;
        double toK() const; // McCamy's correlated colour temperature
    };

    // Tristimulus values on the Y = 1 scale.
    struct xyzColor {
        double x;
        double y;
        double z;
        LabColor toLab(const xyzColor& white) const;
        xyYColor toxyY(const xyYColor& fallback) const;
        XYZColor toXYZ() const;
    };

    // Tristimulus values on the Y = 100 scale.
    struct XYZColor {
        double X;
        double Y;
        double Z;
        LabColor toLab(const XYZColor& white) const;
        xyzColor toxyz() const;
        xyYColor toxyY(const xyYColor& fallback) const;
    };

    struct LabColor {
        double L;
        double a;
        double b;
        xyzColor toxyz(const xyzColor& white) const;
        XYZColor toXYZ(const XYZColor& white) const;
    };

    // The Lab of a reading that has none: L* -1 with a* and b* -999, which no colour gives
    // together. A reading below L* 0 (a black measured a little below Y 0) is a reading; one
    // that is no number is none.
    static const LabColor noLab;
    static bool hasLab(const LabColor& lab);

    struct rgbColor {
        double r;
        double g;
        double b;
        // Hue in sextants (0 to 6 is one turn), saturation and value 0..1.
        void setFromHsv(double hue, double saturation, double value);
        void setToHsv(double* hue, double* saturation, double* value) const;
    };

    struct cmykColor {
        double c;
        double m;
        double y;
        double k;
    };

    struct LABCol {
        float L;
        float a;
        float b;
    };

    // Lightness, chroma and hue terms of a colour difference.
    struct LCHCol {
        float L;
        float C;
        float H;
    };

    // Conversions
    static void xyz2lab(const xyzColor& in, LabColor& out, const xyzColor& white);
    static void xyz2lab(const xyzColor* in, LabColor* out, int n, const xyzColor& white);
    static void lab2xyz(const LabColor& in, xyzColor& out, const xyzColor& white);
    static void lab2xyz(const LabColor* in, xyzColor* out, int n, const xyzColor& white);

    // Names, temperatures and table indices; unknown values give "", 0 or -1.
    static QString observerName(eObserver observer);
    static QString illuminantName(eIlluminant illuminant);
    static double illuminantTemperature(eIlluminant illuminant);
    static double lightSourceTemperature(eExifLightSource lightSource);
    static int observerID(eObserver observer);
    static int spectralWeightID(eIlluminant illuminant);

    // The tables are built once on first use; calling these early is allowed and harmless.
    static void fillObserverNameMap();
    static void fillIlluminantNameMap();
    static void fillIlluminantTempMap();
    static void fillLightSourceTempMap();

    // Transfer functions, not clamped.
    static double sRGB_Gamma_forward(double x);
    static double sRGB_Gamma_inverse(double x);
    static double Rec709_Gamma_forward(double x);
    static double Rec709_Gamma_inverse(double x);

    // 3x3 matrices (row-major) and column 3-vectors. Outputs may alias inputs.
    static void mult(const double (*M)[3], const double* v, double* out);
    static void mult(const double (*A)[3], const double (*B)[3], double (*out)[3]);
    static void mult(double s, const double (*M)[3], double (*out)[3]);
    static void mult(double s, const double* v, double* out);
    static void addWeighted(double a, const double (*A)[3], double b, const double (*B)[3], double (*out)[3]);
    static bool invert(const double (*M)[3], double (*out)[3]);
    static double det(const double (*M)[3]);
    static void copy(const double (*src)[3], double (*dst)[3]);
    static bool isNull(const double (*M)[3]);
    static void setDiag(double x, double (*M)[3]);
    static void setDiag(const double* v, double (*M)[3]);
    static void setNull(double (*M)[3]);
    static void setUnity(double (*M)[3]);
    static double maxV(const double* v);
    static double minV(const double* v);
    static double normV(const double* v);
    static double smult(const double* u, const double* v);
    static double smult(const double* u, const double* v, int n);
    static void getBradfordMapWhite(const double* srcWhite, const double* dstWhite, double (*out)[3]);

    // Colour differences; a null terms pointer is allowed.
    static void ab2ch(float a, float b, float* C, float* h);
    static LCHCol DeltaLCH(LABCol c1, LABCol c2);
    static double DeltaEStd(LABCol c1, LABCol c2, LCHCol* terms);
    static double DeltaE96(LABCol c1, LABCol c2, LCHCol* terms);
    static double DeltaE2000(LABCol c1, LABCol c2, LCHCol* terms, bool unitSL);
    static double DeltaE2000L(LABCol c1, LABCol c2, LCHCol* terms);
    static double deltaE(const LabColor& c1, const LabColor& c2, dE_type type,
                         double* dL, double* dC, double* dH);
};

Q_DECLARE_METATYPE(Qv_ColorimetryIF::LabColor)
Q_DECLARE_METATYPE(Qv_ColorimetryIF::rgbColor)
Q_DECLARE_METATYPE(Qv_ColorimetryIF::xyzColor)
Q_DECLARE_METATYPE(Qv_ColorimetryIF::XYZColor)
Q_DECLARE_METATYPE(Qv_ColorimetryIF::cmykColor)
