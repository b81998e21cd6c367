#pragma once

#include "colour/framework/spectra/Qv_ColorSpectrumIF.h"

#include <QVector>

// The sampled spectrum, also used by value for spectrum algebra. Copies share their samples
// until one of them writes.
class Qv_ColorSpectrum : public Qv_ColorSpectrumIF
{
public:
    enum eAlgebraicOperation : int {
        eAddition = 0,
        eSubtraction = 1,
        eMultiplication = 2,
        eDivision = 3,
    };

    Qv_ColorSpectrum();
    Qv_ColorSpectrum(double minLambda, double maxLambda, int n);
    // n samples from values (zeros when values is null); keepNegative false stores negative
    // values as 0.
    Qv_ColorSpectrum(double minLambda, double maxLambda, int n, const double* values, bool keepNegative);
    Qv_ColorSpectrum(double minLambda, double maxLambda, int n, const float* values, bool keepNegative);
    ~Qv_ColorSpectrum() override;

    const double& at(int i) const override;
    const double* constData() const override;
    const double* data() const override;
    double* data() override;
    bool isValid() const override;
    double maxLambda() const override;
    double minLambda() const override;
    int numSamples() const override;
    void clear() override;
    void copyIn(const double* values, int count) override;
    void copyIn(const float* values, int count) override;
    void copyOut(double* values, int count) const override;
    void copyOut(float* values, int count) const override;
    void fill(double value) override;
    double deltaLambda() const override;
    double lambda(int i) const override;
    Qv_ColorSpectrumIF* createResampled(double minLambda, double maxLambda, int n) const override;
    double operator()(double lambda) const override;
    const double& operator[](int i) const override;
    double& operator[](int i) override;
    double dot(const Qv_ColorSpectrumIF& other) const override;
    double integrate() const override;
    double sum() const override;
    double sumProd(const Qv_ColorSpectrumIF& other) const override;
    void dump() const override;

    // The resampled spectrum, or an empty one for an invalid grid or spectrum.
    Qv_ColorSpectrum resampled(double minLambda, double maxLambda, int n) const;

    // Element-wise algebra on the common grid of the operands (smallest minimum, largest
    // maximum, largest count). A null or invalid operand leaves the result at zero samples.
    Qv_ColorSpectrum doAlgebra(eAlgebraicOperation op, const Qv_ColorSpectrumIF* other) const;
    Qv_ColorSpectrum doAlgebra(eAlgebraicOperation op, const QVector<const Qv_ColorSpectrumIF*>& others) const;
    Qv_ColorSpectrum doAlgebra(eAlgebraicOperation op, double x) const;

    Qv_ColorSpectrum operator+(const Qv_ColorSpectrum& other) const;
    Qv_ColorSpectrum operator-(const Qv_ColorSpectrum& other) const;
    Qv_ColorSpectrum operator*(const Qv_ColorSpectrum& other) const;
    Qv_ColorSpectrum operator/(const Qv_ColorSpectrum& other) const;
    Qv_ColorSpectrum operator+(double x) const;
    Qv_ColorSpectrum operator-(double x) const;
    Qv_ColorSpectrum operator*(double x) const;
    Qv_ColorSpectrum operator/(double x) const;
    Qv_ColorSpectrum& operator*=(double x);
    Qv_ColorSpectrum& operator/=(double x);

    // Integral of the product of this spectrum with every spectrum of the list.
    double dot(const QVector<const Qv_ColorSpectrumIF*>& others) const;

private:
    double mMaxLambda;
    double mMinLambda;
    QVector<double> mSamples;
};
