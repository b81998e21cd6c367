#pragma once

#include <QVector>

// A sampled spectrum: values at equally spaced wavelengths (nanometres) from minLambda() to
// maxLambda(). Made by the static factories, owned by the caller, deleted through the
// virtual destructor.
class Qv_ColorSpectrumIF
{
public:
    virtual ~Qv_ColorSpectrumIF();

    virtual const double& at(int i) const = 0; // no bounds test
    virtual const double* constData() const = 0;
    virtual const double* data() const = 0;
    virtual double* data() = 0;
    virtual bool isValid() const = 0; // min > 0, min < max and at least one sample
    virtual double maxLambda() const = 0;
    virtual double minLambda() const = 0;
    virtual int numSamples() const = 0;
    virtual void clear() = 0;
    // Sets the first min(count, n) samples; values not greater than 0 (NaN too) become 0.
    virtual void copyIn(const double* values, int count) = 0;
    virtual void copyIn(const float* values, int count) = 0;
    virtual void copyOut(double* values, int count) const = 0;
    virtual void copyOut(float* values, int count) const = 0;
    virtual void fill(double value) = 0;
    virtual double deltaLambda() const = 0;
    virtual double lambda(int i) const = 0;
    // A new spectrum on the given grid, or null when the grid or this spectrum is not valid.
    virtual Qv_ColorSpectrumIF* createResampled(double minLambda, double maxLambda, int n) const = 0;
    // Linear interpolation, extended flat beyond both ends.
    virtual double operator()(double lambda) const = 0;
    virtual const double& operator[](int i) const = 0;
    virtual double& operator[](int i) = 0;
    // Integral of the product with the other spectrum on their common grid.
    virtual double dot(const Qv_ColorSpectrumIF& other) const = 0;
    virtual double integrate() const = 0;
    virtual double sum() const = 0;
    // Sum of the samples of the product with the other spectrum, without the spacing.
    virtual double sumProd(const Qv_ColorSpectrumIF& other) const = 0;
    virtual void dump() const = 0;

    // Factories; null for an invalid grid (min > 0, min < max and n > 0 required).
    // keepNegative false stores negative values as 0.
    static Qv_ColorSpectrumIF* createSpectrum();
    static Qv_ColorSpectrumIF* createSpectrum(double minLambda, double maxLambda, int n);
    static Qv_ColorSpectrumIF* createSpectrum(double minLambda, double maxLambda,
                                              const QVector<double>& values, bool keepNegative);
    static Qv_ColorSpectrumIF* createSpectrum(double minLambda, double maxLambda, int n,
                                              const double* values, bool keepNegative);
    static Qv_ColorSpectrumIF* createSpectrum(double minLambda, double maxLambda, int n,
                                              const float* values, bool keepNegative);
    // A copy, or null when other is not a spectrum of this framework.
    static Qv_ColorSpectrumIF* createSpectrum(const Qv_ColorSpectrumIF& other);
};
