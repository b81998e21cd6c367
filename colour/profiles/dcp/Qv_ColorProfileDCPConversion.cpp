// The camera-to-XYZ conversion of a DNG camera profile: camera RGB white-balanced to XYZ
// relative to D50 through the forward matrices, or the inverted colour matrices and a Bradford
// adaptation, blended by temperature; then, in linear ProPhoto RGB, the hue/sat map and the tone
// curve (DcpColourSteps).

#include "colour/profiles/dcp/Qv_ColorProfileDCP.h"

#include "colour/framework/spectra/Qv_CIEStandardIF.h"
#include "colour/framework/spectra/Qv_ColorSpectrumIF.h"
#include "colour/maths/conversions/ColourTemperature.h"
#include "colour/profiles/dcp/DcpColourSteps.h"
#include "colour/profiles/dcp/DcpLookupTables.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

using namespace DcpColourSteps;

namespace {

using C = Qv_ColorimetryIF;

const C::xyzColor d50{0.96422, 1.0, 0.82521};

} // namespace

double Qv_ColorProfileDCP::getWeightFromTemperature() const
{
    const double t1 = C::lightSourceTemperature(C::eExifLightSource(m_content.lightSource1));
    const double t2 = C::lightSourceTemperature(C::eExifLightSource(m_content.lightSource2));
    const double t = m_temperature;
    if (t1 == 0.0 || t2 == 0.0 || t == 0.0)
        return 0.0;
    const double a = 1.0 / t1;
    const double b = 1.0 / t2;
    const double high = a > b ? a : b;
    const double low = a > b ? b : a;
    const double inv = 1.0 / t;
    double h;
    if (high <= low || low >= inv)
        h = 0.0;
    else if (inv >= high)
        h = 1.0;
    else
        h = (inv - low) / (high - low);
    return a < b ? 1.0 - h : h;
}

bool Qv_ColorProfileDCP::getCam2xyzOLD(double m[3][3]) const
{
    double inv1[3][3];
    double inv2[3][3];
    const bool has1 = C::invert(m_content.colorMatrix1, inv1);
    const bool has2 = C::invert(m_content.colorMatrix2, inv2);
    if (has1 && has2) {
        const double w = getWeightFromTemperature();
        C::addWeighted(w, inv1, 1.0 - w, inv2, m);
    } else if (has1) {
        C::copy(inv1, m);
    } else if (has2) {
        C::copy(inv2, m);
    } else {
        return false;
    }
    return true;
}

namespace {

bool blend(double w, const double m1[3][3], const double m2[3][3], double out[3][3])
{
    const bool has1 = !C::isNull(m1);
    const bool has2 = !C::isNull(m2);
    if (has1 && has2)
        C::addWeighted(w, m1, 1.0 - w, m2, out);
    else if (has1)
        C::copy(m1, out);
    else if (has2)
        C::copy(m2, out);
    else
        return false;
    return true;
}

} // namespace

bool Qv_ColorProfileDCP::getColorMatrix(double m[3][3]) const
{
    return blend(getWeightFromTemperature(), m_content.colorMatrix1, m_content.colorMatrix2, m);
}

bool Qv_ColorProfileDCP::getForwardMatrix(double m[3][3]) const
{
    return blend(getWeightFromTemperature(), m_content.forwardMatrix1, m_content.forwardMatrix2, m);
}

namespace {

// Camera to XYZ (D50) for a camera neutral, from the blended forward matrix (null: none) or
// else the inverse of the blended colour matrix (null: none).
bool cameraMatrixOf(const double (*forward)[3], const double (*colourInverse)[3], const double* neutral,
                    double m[3][3])
{
    if (!neutral)
        return false;
    const double largest = C::maxV(neutral);
    if (!(largest > 0.0))
        return false;
    double n[3];
    C::mult(1.0 / largest, neutral, n);

    if (forward && n[0] != 0.0 && n[1] != 0.0 && n[2] != 0.0) {
        const double diagInverse[3] = {1.0 / n[0], 1.0 / n[1], 1.0 / n[2]};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] = forward[i][j] * diagInverse[j];
        return true;
    }

    if (!colourInverse)
        return false;
    double k[3][3];
    double kn[3];
    C::mult(colourInverse, n, kn);
    if (kn[1] == 0.0)
        return false;
    C::mult(1.0 / kn[1], colourInverse, k);
    // The neutral's white keeps Y = 1 through the adaptation, so that a camera white maps to
    // the D50 white of Y = 1 here as through the forward matrices. (Scaled to its largest
    // component instead, a warm or a cool white would come out up to a tenth too light.)
    double white[3];
    C::mult(k, n, white);
    if (!(white[0] > 0.0 && white[1] > 0.0 && white[2] > 0.0))
        return false;
    const double d50White[3] = {d50.x, d50.y, d50.z};
    double bradford[3][3];
    C::getBradfordMapWhite(white, d50White, bradford);
    C::mult(bradford, k, m);
    return true;
}

} // namespace

bool Qv_ColorProfileDCP::getCam2xyz(const double* neutral, double m[3][3]) const
{
    double forward[3][3];
    double colour[3][3];
    double colourInverse[3][3];
    const bool hasForward = getForwardMatrix(forward);
    const bool hasInverse = getColorMatrix(colour) && C::invert(colour, colourInverse);
    return cameraMatrixOf(hasForward ? forward : nullptr, hasInverse ? colourInverse : nullptr, neutral, m);
}

namespace {

// XYZ (Y = 1) of a white of colour temperature kelvin: on the CIE daylight locus from 4000 K
// up, on the Planckian locus (CIE 1931 observer) below. Temperatures beyond the ends of the
// daylight locus's formula (25000 K) and below 1000 K take the nearer end; a temperature that
// is not a positive number takes the D50 white.
bool whiteOfTemperature(double kelvin, double white[3])
{
    if (!(kelvin > 0.0) || !std::isfinite(kelvin)) {
        white[0] = d50.x;
        white[1] = d50.y;
        white[2] = d50.z;
        return true;
    }
    double x = 0.0;
    double y = 0.0;
    if (kelvin >= 4000.0) {
        if (!DK2xy(std::min(kelvin, 25000.0), &x, &y))
            return false;
    } else {
        using Std = Qv_CIEStandardIF;
        const std::unique_ptr<Qv_ColorSpectrumIF> light(Std::createPlanck(std::max(kelvin, 1000.0), 380.0, 780.0, 401));
        Std::SpectrumVector observer = Std::createObserver(C::CIE_1931_2deg);
        const C::XYZColor xyz = light ? Std::XYZ(observer, *light, nullptr) : C::XYZColor{0.0, 0.0, 0.0};
        Std::deleteVector(observer);
        const double sum = xyz.X + xyz.Y + xyz.Z;
        if (!(sum > 0.0))
            return false;
        x = xyz.X / sum;
        y = xyz.Y / sum;
    }
    if (!(y > 0.0))
        return false;
    white[0] = x / y;
    white[1] = 1.0;
    white[2] = (1.0 - x - y) / y;
    return true;
}

// The camera neutral of white-balance factors: their reciprocals. False when a factor is not
// a positive number whose reciprocal is one too.
bool neutralOfFactors(const double* factors, double neutral[3])
{
    if (!factors)
        return false;
    for (int k = 0; k < 3; ++k) {
        const double n = 1.0 / factors[k];
        if (!(factors[k] > 0.0) || !std::isfinite(factors[k]) || !(n > 0.0) || !std::isfinite(n))
            return false;
        neutral[k] = n;
    }
    return true;
}

} // namespace

bool Qv_ColorProfileDCP::temperatureNeutral(double neutral[3]) const
{
    double colour[3][3];
    double white[3];
    if (!getColorMatrix(colour) || !whiteOfTemperature(m_temperature, white))
        return false;
    C::mult(colour, white, neutral);
    return neutral[0] > 0.0 && neutral[1] > 0.0 && neutral[2] > 0.0;
}

std::unique_ptr<double[]> Qv_ColorProfileDCP::createHueSatMap() const
{
    const QVector<int>& dims = m_content.hueSatDims;
    if (!DcpContent::usableHueSatDims(dims))
        return nullptr;
    const QVector<double>& t1 = m_content.hueSatTable1;
    const QVector<double>& t2 = m_content.hueSatTable2;
    // Tables always match their dims; a table of another size would be indexed past its end.
    const std::uint64_t size = DcpContent::tableSize(dims);
    const bool has1 = !t1.isEmpty() && std::uint64_t(t1.size()) == size;
    const bool has2 = !t2.isEmpty() && std::uint64_t(t2.size()) == size;
    if (!has1 && !has2)
        return nullptr;
    std::unique_ptr<double[]> table(new double[size]);
    if (has1 && has2) {
        const double w = getWeightFromTemperature();
        for (std::uint64_t i = 0; i < size; ++i)
            table[i] = (1.0 - w) * t2[int(i)] + w * t1[int(i)];
    } else {
        std::memcpy(table.get(), (has1 ? t1 : t2).constData(), size * sizeof(double));
    }
    return table;
}

struct Qv_ColorProfileDCP::ImageTables
{
    // In single precision: half the memory for the same corrections. Empty without a usable map.
    std::vector<float> hueSatMap;
    UnitIntervalTable tone;
    // The blended matrices, and the conversion of calls without white-balance factors: that of
    // the camera neutral of a white lit at the profile's temperature.
    bool hasForward = false;
    double forward[3][3] = {};
    bool hasColourInverse = false;
    double colourInverse[3][3] = {};
    bool hasTemperatureMatrix = false;
    double temperatureMatrix[3][3] = {};
};

bool Qv_ColorProfileDCP::cameraToD50(const ImageTables& tables, const double* whiteBalance, double m[3][3]) const
{
    double neutral[3];
    if (neutralOfFactors(whiteBalance, neutral))
        return cameraMatrixOf(tables.hasForward ? tables.forward : nullptr,
                              tables.hasColourInverse ? tables.colourInverse : nullptr, neutral, m);
    if (!tables.hasTemperatureMatrix)
        return false;
    C::copy(tables.temperatureMatrix, m);
    return true;
}

// Made under the lock, so that threads converting at once make them once and wait for them.
std::shared_ptr<const Qv_ColorProfileDCP::ImageTables> Qv_ColorProfileDCP::imageTables() const
{
    const std::lock_guard<std::mutex> lock(m_tablesMutex);
    if (!m_imageTables) {
        auto tables = std::make_shared<ImageTables>();
        if (const std::unique_ptr<double[]> map = createHueSatMap())
            tables->hueSatMap.assign(map.get(), map.get() + DcpContent::tableSize(m_content.hueSatDims));
        tables->tone = UnitIntervalTable::of(m_content.toneCurve);
        double colour[3][3];
        tables->hasForward = getForwardMatrix(tables->forward);
        tables->hasColourInverse = getColorMatrix(colour) && C::invert(colour, tables->colourInverse);
        double neutral[3];
        tables->hasTemperatureMatrix =
            temperatureNeutral(neutral) &&
            cameraMatrixOf(tables->hasForward ? tables->forward : nullptr,
                           tables->hasColourInverse ? tables->colourInverse : nullptr, neutral,
                           tables->temperatureMatrix);
        m_imageTables = std::move(tables);
    }
    return m_imageTables;
}

void Qv_ColorProfileDCP::dropImageTables()
{
    const std::lock_guard<std::mutex> lock(m_tablesMutex);
    m_imageTables.reset();
}


void Qv_ColorProfileDCP::applyHueSatMap(unsigned hueDivisions, unsigned saturationDivisions,
                                        unsigned valueDivisions, const double* table,
                                        Qv_ColorimetryIF::xyzColor& colour) const
{
    if (!table || hueDivisions < 1 || saturationDivisions < 2 || valueDivisions < 1)
        return;
    const HueSatGrid<double> grid{hueDivisions, saturationDivisions, valueDivisions, table,
                                  m_content.hueSatEncoding == 1};
    const auto noTone = [](double v) { return v; };
    finishCameraColour(&grid, ExactValueAxis(), static_cast<decltype(noTone)*>(nullptr), colour);
}

bool Qv_ColorProfileDCP::cameraMatrix(const double* whiteBalance, double m[3][3]) const
{
    return dataColorSpace() == csRGB && isValid() && cameraToD50(*imageTables(), whiteBalance, m);
}

bool Qv_ColorProfileDCP::hasColourSteps() const
{
    return !m_content.toneCurve.isEmpty() || !imageTables()->hueSatMap.empty();
}

bool Qv_ColorProfileDCP::matchColors(const Qv_ColorimetryIF::rgbColor* in, Qv_ColorimetryIF::xyzColor* out,
                                     int count, const double* neutral) const
{
    if (dataColorSpace() != csRGB || profileConnectionSpace() != csXYZ || !isValid())
        return false;
    const std::shared_ptr<const ImageTables> tables = imageTables();
    double m[3][3];
    const bool hasMatrix = cameraToD50(*tables, neutral, m);
    const std::unique_ptr<double[]> table = createHueSatMap();
    const QVector<int>& dims = m_content.hueSatDims;
    const Qv_GradationCurve& curve = m_content.toneCurve;
    const HueSatGrid<double> grid{table ? unsigned(dims[0]) : 0, table ? unsigned(dims[1]) : 0,
                                  table ? unsigned(dims[2]) : 0, table.get(), m_content.hueSatEncoding == 1};
    const auto tone = [&curve](double v) { return curve.apply(v); };
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        if (!hasMatrix) {
            ok = false;
            continue;
        }
        double xyz[3];
        mult(m, in[i].r, in[i].g, in[i].b, xyz);
        Qv_ColorimetryIF::xyzColor c{xyz[0], xyz[1], xyz[2]};
        finishCameraColour(table ? &grid : nullptr, ExactValueAxis(), curve.isEmpty() ? nullptr : &tone, c);
        out[i] = c;
    }
    return ok;
}

bool Qv_ColorProfileDCP::matchImage(const Qv_ColorImageIF& source, Qv_ColorImageIF& destination,
                                    const double* neutral) const
{
    if (source.width() != destination.width() || source.height() != destination.height() ||
        source.colorSpace() != dataColorSpace() || destination.colorSpace() != profileConnectionSpace() ||
        !isValid())
        return false;
    const int width = source.width();
    const int height = source.height();
    if (width <= 0 || height <= 0)
        return true;

    const int channels = source.channels();
    const std::shared_ptr<const ImageTables> tables = channels == 3 ? imageTables() : nullptr;
    double m[3][3];
    const bool hasMatrix = tables && cameraToD50(*tables, neutral, m);
    const Qv_GradationCurve& curve = m_content.toneCurve;
    const bool grey = !hasMatrix && channels == 1;
    // These conditions are the same for every pixel: a conversion that fails does so at once.
    // The destination is written through its own channel offset, and only into its channels.
    if ((!hasMatrix && !grey) || (grey && curve.isEmpty()))
        return false;
    const bool byteSamples = source.isByteEntry();
    if (!byteSamples && !source.isWordEntry())
        return false;
    if (!destination.isWordEntry() || destination.channels() < 3)
        return false;

    // What does not depend on the pixel is made once: the tone curve and the sRGB value axis of
    // the map become tables read by interpolation, which keeps the result within a small
    // fraction of a CIEDE2000 unit of the exact form (matchColors).
    const bool hasMap = hasMatrix && !tables->hueSatMap.empty();
    const HueSatGrid<float> grid{hasMap ? unsigned(m_content.hueSatDims[0]) : 0,
                                 hasMap ? unsigned(m_content.hueSatDims[1]) : 0,
                                 hasMap ? unsigned(m_content.hueSatDims[2]) : 0,
                                 hasMap ? tables->hueSatMap.data() : nullptr, m_content.hueSatEncoding == 1};
    const TabledValueAxis valueAxis;
    // Only camera RGB (hasMatrix), limited to 0..1, goes through the tone table.
    const auto tone = [&](double x) { return tables->tone.at(x); };
    const long long srcColumn = source.columnOffset();
    const long long srcChannel = source.channelOffset();
    const long long dstColumn = destination.columnOffset();
    const long long dstChannel = destination.channelOffset();
    const double scale = byteSamples ? 1.0 / 255.0 : 1.0 / 65535.0;
    const auto sample = [&](const unsigned char* p, int k) {
        const unsigned char* q = p + k * srcChannel;
        if (byteSamples)
            return *q * scale;
        std::uint16_t w;
        std::memcpy(&w, q, 2);
        return w * scale;
    };
    const bool hasCurve = !curve.isEmpty();

    for (int row = 0; row < height; ++row) {
        const unsigned char* src = source.data(row);
        unsigned char* dst = destination.data(row);
        for (int col = 0; col < width; ++col, src += srcColumn, dst += dstColumn) {
            Qv_ColorimetryIF::xyzColor c;
            if (hasMatrix) {
                double xyz[3];
                mult(m, sample(src, 0), sample(src, 1), sample(src, 2), xyz);
                c = {xyz[0], xyz[1], xyz[2]};
                finishCameraColour(hasMap ? &grid : nullptr, valueAxis, hasCurve ? &tone : nullptr, c);
            } else {
                const Qv_ColorimetryIF::LabColor lab{100.0 * curve.apply(sample(src, 0)), 0.0, 0.0};
                c = lab.toxyz(d50);
            }
            const std::uint16_t out[3] = {xyzWord(c.x), xyzWord(c.y), xyzWord(c.z)};
            for (int k = 0; k < 3; ++k)
                std::memcpy(dst + k * dstChannel, &out[k], 2);
        }
    }
    return true;
}
