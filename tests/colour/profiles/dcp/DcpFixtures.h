#pragma once

#include "tests/colour/profiles/dcp/DcpTestFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>

// Camera profiles made by the tests: one or two illuminants, a 2-D or 3-D hue/sat map or none,
// with or without tone curve and forward matrices, in either byte order.
struct DcpFixture
{
    bool big = false;
    bool twoIlluminants = true;
    int hue = 0; // 0: no hue/sat map
    int saturation = 0;
    int value = 0;
    bool srgbEncoding = false;
    bool toneCurve = true;
    bool forward = false;
    bool twoTables = true;

    static constexpr double colorMatrix1[3][3] = {
        {0.8498, -0.2633, -0.0295}, {-0.5423, 1.2869, 0.2860}, {-0.0777, 0.1077, 0.8124}};
    static constexpr double colorMatrix2[3][3] = {
        {0.7171, -0.1986, -0.0648}, {-0.8085, 1.5555, 0.2718}, {-0.2170, 0.2512, 0.7457}};
    static constexpr double forwardMatrix1[3][3] = {{0.7, 0.2, 0.06}, {0.28, 0.7, 0.02}, {0.0, 0.05, 0.77}};
    static constexpr double forwardMatrix2[3][3] = {{0.68, 0.22, 0.06}, {0.27, 0.71, 0.02}, {0.01, 0.04, 0.78}};

    // A gentle S curve.
    static QVector<float> curvePoints()
    {
        return {0.0f, 0.0f, 0.1f, 0.07f, 0.25f, 0.22f, 0.4f, 0.42f, 0.6f, 0.66f, 0.8f, 0.85f, 1.0f, 1.0f};
    }

    // Smoothly varying corrections: hue shifts within +-12 degrees, saturation scales 0.85..1.15,
    // value scales 0.92..1.08.
    static QVector<float> table(int hue, int saturation, int value, int variant)
    {
        QVector<float> t;
        for (int v = 0; v < value; ++v)
            for (int h = 0; h < hue; ++h)
                for (int s = 0; s < saturation; ++s) {
                    const double phase = 0.7 * h + 0.3 * s + 0.5 * v + variant;
                    t << float(12.0 * std::sin(phase)) << float(1.0 + 0.15 * std::cos(1.3 * phase))
                      << float(1.0 + 0.08 * std::sin(0.9 * phase + 1.0));
                }
        return t;
    }

    QByteArray bytes() const
    {
        DcpTestFile f(big);
        f.text(50708, "Quorvel Q7");
        f.matrix(50721, colorMatrix1);
        if (twoIlluminants)
            f.matrix(50722, colorMatrix2);
        f.shortValue(50778, 17);
        if (twoIlluminants)
            f.shortValue(50779, 21);
        f.text(50936, "Q7 Fixture");
        if (hue > 0) {
            f.longs(50937, {std::uint32_t(hue), std::uint32_t(saturation), std::uint32_t(value)});
            f.floats(50938, table(hue, saturation, value, 0));
            if (twoTables)
                f.floats(50939, table(hue, saturation, value, 2));
        }
        if (toneCurve)
            f.floats(50940, curvePoints());
        if (forward) {
            f.matrix(50964, forwardMatrix1);
            f.matrix(50965, forwardMatrix2);
        }
        if (srgbEncoding)
            f.longValue(51107, 1);
        return f.bytes();
    }

    // The profile written to a file; false when it cannot be.
    bool save(const QString& path) const
    {
        QFile file(path);
        const QByteArray data = bytes();
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    }
};
