#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class SpotListIF;

// The spot list an image's channels are mixed through, made ready from the set-up, and what is
// said where no mix can be made. The picture of an image tab and its export prepare it alike,
// so that a mix the picture cannot show the export refuses for the same reason: a mix that
// fails is never shown or written as a picture of no ink or of black.
namespace Qv_Tarvik_SpotMix {

struct Request
{
    // The spot list file.
    QString listPath;
    // The name of every image channel the mix takes, in channel order: the process channels
    // first, then the spots.
    QStringList channelNames;
    // The process channels (CMYK + spots) and the profile they are read through, with its
    // rendering intent; 0 and empty where the spots are mixed alone.
    int processChannels = 0;
    QString processPath;
    int processIntent = 0;
    // The profile the mix is prepared for (the monitor's for the picture, the Lab profile for
    // the export) and the spectral reference profile; empty where there is none.
    QString targetPath;
    QString spectralPath;
    // Every spot mixes on an ideal white paper instead of its measured one (all intents but
    // absolute colorimetric).
    bool relative = true;
    // The opacity of each spot of the list, by its place in the list.
    std::vector<double> opacities;
};

// The list ready to mix; null, with the reason in *why, where no channel is left to mix as a
// spot, the list cannot be read, a channel names a spot the list does not hold (the first such
// channel is named), or the spots cannot be prepared for mixing.
std::unique_ptr<SpotListIF> prepare(const Request& request, QString* why);

// What is said where a mix through a prepared list gave no colours, by the status it gave.
QString mixFailure(short status);

} // namespace Qv_Tarvik_SpotMix
