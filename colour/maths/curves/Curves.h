#pragma once

constexpr int kMaxCurvePoints = 101;

// A one-dimensional tone curve: a curve type, a power and up to 101 control points, sampled into
// a float table and a 16-bit table of `length` entries on the scale outMin..outMax.
// Types: 0 control points without power; 1 power ramp; other values control points followed by
// the power. A power of -1 (any negative power) means none.
// The curve owns both tables, so it cannot be copied by accident; mCopy is the copy.
class Curves
{
public:
    // Status in *err: 0, -99 for n < 1 (no tables), -108 when a table cannot be allocated.
    Curves(long n, short* err);
    Curves(short type, float power, long n, short* err);
    Curves(short type, float power, long n, long outMax, short* err);
    ~Curves();
    Curves(const Curves&) = delete;
    Curves& operator=(const Curves&) = delete;

    // Default control points and ranges, fresh tables of `length` entries, recomputed.
    short mInit();
    void mDispose();
    // Takes count control points (0..101; more are refused) and recomputes.
    short mControls(const float* x, const float* y, short count);
    void mCompute();
    // With bezier set, the float table becomes one Bernstein polynomial through all control points.
    void mCompute(bool bezier);
    // Float table at a fractional index, linearly interpolated; 0 for an empty curve.
    float mInterpolate(float x) const;
    // Copies the curve (all but outMax) into dst, giving dst tables of `length` entries if its own
    // are shorter.
    short mCopy(Curves* dst) const;

    float power;
    short curveType;
    float ctrlX[kMaxCurvePoints];
    float ctrlY[kMaxCurvePoints];
    long length;
    short ctrlCount;
    float xMin, xMax;
    float yMin, yMax;
    float yScaleLo, yScaleHi;
    float outMin;
    float outMax;
    unsigned short* table16; // malloc'ed
    float* tableF;           // malloc'ed

private:
    void setDefaults();
    short allocateTables(long n);
    int pointsInUse() const;
    void computeControlPoints();
    void computeBezier();
    void finish();
};

// For each of count pairs: dst[i] receives src[i] as by mCopy, with the control points' inputs and
// outputs exchanged and the 16-bit entries mirrored against dst[i]'s own outMax.
short InvertCurves(Curves** src, Curves** dst, short count);
// Turns each curve by 180 degrees in place (16-bit table and control points; the float table
// stays as it was).
short FlipCurves(Curves** curves, short count);
