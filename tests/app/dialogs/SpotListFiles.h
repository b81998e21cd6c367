#pragma once

#include "../../colour/spots/SpotFixtures.h"

#include "colour/spots/SpotListIF.h"

#include <QStringList>

#include <memory>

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
