#pragma once

#include "../../colour/spots/SpotFixtures.h"

#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/records/CollectData.h"
#include "colour/spots/SpotListIF.h"

#include <QStringList>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

// Spot lists for the dialog tests: one paper-to-solid ramp per spot, each spot a little darker
// than the one before so that their default opacities differ.
namespace spotfiles {

inline bool write(const QString& path, const QStringList& names)
{
    using namespace spotfixture;
    std::vector<G_COLOR> patches;
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray name = names.at(i).toLatin1();
        addRamp(patches, name.constData(), "PAPER_", {0, 50, 100}, flat(90), flat(60 - 2 * i));
    }
    return writeSpotFile(path, patches);
}

// Spots as a press measures them: each ink at 0, 25, 50, 75 and 100 % on paper, over a grey and
// over black (or, paperOnly, on paper alone), 380-730 nm. The tints gain on press and the ink
// hides part of what lies under it, so no ramp is a straight line between its ends, and each
// spot's solid has its own edge.
inline bool writeMeasured(const QString& path, const QStringList& names, bool paperOnly = false)
{
    std::vector<G_COLOR> patches;
    const struct
    {
        const char* prefix;
        double under; // reflectance of what the ink is printed on, percent
    } grounds[] = {{"PAPER_", 90.2}, {"GREY_", 45.0}, {"BLACK_", 2.5}};
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray name = names.at(i).toLatin1();
        const double edge = 480.0 + 70.0 * i;
        for (const auto& ground : grounds) {
            if (paperOnly && ground.under != grounds[0].under)
                continue;
            for (int tint : {0, 25, 50, 75, 100}) {
                G_COLOR p{};
                copyFixedText(p.name, name.constData());
                copyFixedText(p.control, std::string(ground.prefix) + std::to_string(tint));
                p.de2000 = float(tint);
                p.spectrum.start = 380;
                p.spectrum.end = 730;
                p.spectrum.step = 10;
                const double t = tint / 100.0;
                const double area = t + 0.35 * t * (1.0 - t);
                for (int w = 0; w < 36; ++w) {
                    const double solidOnPaper = 0.58 + 88.0 / (1.0 + std::exp(-(380.0 + 10.0 * w - edge) / 14.0));
                    const double transmitted = solidOnPaper / 90.2;
                    const double inkOver = 0.8 * ground.under * transmitted + 0.2 * solidOnPaper;
                    p.spectrum.values[w] = std::round((ground.under * (1.0 - area) + inkOver * area) * 1e4) / 1e4;
                }
                patches.push_back(p);
            }
        }
    }
    return spotfixture::writeSpotFile(path, patches);
}

// Every patch row of a measurement file as text (name, control, grid and reflectances), in
// file order; {"<unreadable>"} for a file that does not read.
inline QStringList rows(const QString& path)
{
    CollectData set;
    CollectData* into = &set;
    if (CollectTheData(QFile::encodeName(path).constData(), &into) != 0)
        return {QStringLiteral("<unreadable>")};
    QStringList out;
    for (int k = 0; k < set.count; ++k) {
        const G_COLOR& p = set.patches[k];
        QString row = QString::fromLatin1(p.name, int(strnlen(p.name, kPatchNameSize))) + QLatin1Char(' ') +
                      QString::fromLatin1(p.control, int(strnlen(p.control, kPatchControlSize))) +
                      QStringLiteral(" %1-%2/%3:").arg(p.spectrum.start).arg(p.spectrum.end).arg(p.spectrum.step);
        const int waves = p.spectrum.step > 0 ? (p.spectrum.end - p.spectrum.start) / p.spectrum.step + 1 : 0;
        for (int w = 0; w < waves && w < kSpectrumSamples; ++w)
            row += QLatin1Char(' ') + QString::number(p.spectrum.values[w], 'f', 4);
        out << row;
    }
    return out;
}

// The rows of those spots, as rows() gives them.
inline QStringList rowsOfSpots(const QStringList& rows, const QStringList& spots)
{
    QStringList kept;
    for (const QString& row : rows)
        if (spots.contains(row.section(QLatin1Char(' '), 0, 0)))
            kept << row;
    return kept;
}

inline QStringList numbered(const QString& prefix, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << prefix + QString::number(i);
    return names;
}

// The spot names that a file holds, or {"<unreadable>"}.
inline QStringList read(const QString& path)
{
    short error = -1;
    std::unique_ptr<SpotListIF> list(SpotListIF::createSpotList(path.toUtf8().toStdString(), &error));
    if (!list || error != 0)
        return {QStringLiteral("<unreadable>")};
    QStringList names;
    for (int i = 0; i < list->mGetSpotCount(); ++i)
        names << QString::fromUtf8(list->mGetSpotName(i));
    return names;
}

} // namespace spotfiles
