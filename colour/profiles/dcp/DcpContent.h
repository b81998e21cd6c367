#pragma once

#include "colour/profiles/dcp/Qv_GradationCurve.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

// Everything a DNG camera profile file holds that this program reads, keeps and writes back.
// A matrix counts as absent when all nine elements are exactly 0 (Qv_ColorimetryIF::isNull).
struct DcpContent
{
    QString copyright;
    QString profileName;
    QString cameraModel;
    Qv_GradationCurve toneCurve;
    std::int32_t defaultBlackRender = 0; // 0 or 1
    std::int32_t embedPolicy = 0;        // 0 .. 3
    std::int32_t hueSatEncoding = 0;     // 0 linear value axis, 1 sRGB-encoded value axis
    QVector<int> hueSatDims;             // hue, saturation, value divisions
    QVector<double> hueSatTable1;
    QVector<double> hueSatTable2;
    QVector<int> lookDims;
    QVector<double> lookTable;
    std::int32_t lookEncoding = 0; // kept so that a rewritten look table keeps its meaning
    double colorMatrix1[3][3] = {};
    double colorMatrix2[3][3] = {};
    double forwardMatrix1[3][3] = {};
    double forwardMatrix2[3][3] = {};
    std::int32_t lightSource1 = 0;
    std::int32_t lightSource2 = 0;
    QByteArray privateData;

    // Three dims with hue >= 1, saturation >= 2 and value >= 1.
    static bool usableHueSatDims(const QVector<int>& dims);
    // hue x saturation x value x 3 of three positive dims, or 0 when that is not representable
    // as a count of a file entry (32 bits).
    static std::uint64_t tableSize(const QVector<int>& dims);
};
