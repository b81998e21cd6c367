#pragma once

// The CIECAM02 colour appearance model (CIE 159:2004) under settable viewing conditions:
// tristimulus values to lightness J, chroma C and hue angle h in degrees, and back. Values in
// single precision; samples and white on one common scale (Y = 100 for the white is usual).
//
// A plain value: one object per thread, or several threads reading a common one.
class Qv_CIECAM02
{
public:
    enum LuminanceSurround : int {
        Dark = 0,
        Dim = 1,
        Average = 2,
    };

    Qv_CIECAM02();
    ~Qv_CIECAM02();

    // The inverse matrices are constants fixed at compile time, shared by every object and
    // safe to read from any thread; there is nothing left to store.
    static void initInverses();

    // Negative arguments are taken as 0.
    void setAdaptingLuminance(double LA);
    void setWhite(double X, double Y, double Z);
    void setRelativeLuminanceBackground(double Yb);
    void setRelativeLuminanceSurround(LuminanceSurround s);
    // 0 dark, 1 dim, 2 average, clamped to [0, 2]; c, Nc and F interpolated in between.
    void setRelativeLuminanceSurround(double s);
    // Overrides the degree of adaptation (clamped to [0, 1]) until the next other setter.
    void setDiscountingIlluminant(double d);
    void calculateDerived();

    void XYZ2RGBaprime(float X, float Y, float Z, float& Ra, float& Ga, float& Ba) const;
    void RGBaprime2XYZ(float Ra, float Ga, float Ba, float& X, float& Y, float& Z) const;
    void xyz2jch(float X, float Y, float Z, float& J, float& C, float& h) const;
    void jch2xyz(float J, float C, float h, float& X, float& Y, float& Z) const;

    // CAT02 (rows R, G, B: factors of X, Y, Z).
    static constexpr double mrx = 0.7328, mry = 0.4296, mrz = -0.1624;
    static constexpr double mgx = -0.7036, mgy = 1.6975, mgz = 0.0061;
    static constexpr double mbx = 0.0030, mby = 0.0136, mbz = 0.9834;
    // Hunt-Pointer-Estevez (rows L, M, S).
    static constexpr double mlx = 0.38971, mly = 0.68898, mlz = -0.07868;
    static constexpr double mmx = -0.22981, mmy = 1.18340, mmz = 0.04641;
    static constexpr double msx = 0.0, msy = 0.0, msz = 1.0;
    // Inverse CAT02 (row X: factors of R, G, B) and inverse HPE (row X: factors of L, M, S).
    static const double imxr, imxg, imxb, imyr, imyg, imyb, imzr, imzg, imzb;
    static const double imxl, imxm, imxs, imyl, imym, imys, imzl, imzm, imzs;

private:
    void updateWhiteResponse();

    double LA;
    double Xw, Yw, Zw;
    double Yb;
    double surround;
    double c;
    double Nc;
    double F;
    double D;
    float Rw, Gw, Bw;
    double Aw;
    double FL;
    double n;
    double Nbb, Ncb;
    double z;
};
