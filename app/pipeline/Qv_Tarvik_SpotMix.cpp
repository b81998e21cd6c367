/*
 * Prepares a spot list to mix an image's spot channels, and words each failure for the user.
 * prepare takes the channel names after the process channels as spot names, reads the list, and
 * checks that the list has every name. It then starts the mix with or without a process profile
 * and scales each spot's opacity. A step that fails returns null with the reason in *why, and
 * mixFailure words a status that a later mix returns.
 */
#include "app/pipeline/Qv_Tarvik_SpotMix.h"

#include "colour/maths/records/MeasurementStatus.h"
#include "colour/spots/SpSpotProcessIF.h"
#include "colour/spots/SpotListIF.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Why preparing the spots gave that status.
QString preparationFailure(short status, const QString& processPath)
{
    // A file error is blamed on the process profile only where one is named; without one it falls
    // through to the last message.
    if (status == kStatusFileError && !processPath.isEmpty())
        return QCoreApplication::translate("Qv_Tarvik_SpotMix",
                                           "The process colours cannot be mixed with the spot colours: the "
                                           "profile %1 cannot be used.",
                                           "%1 is the profile's file")
            .arg(QFileInfo(processPath).fileName());
    if (status == kStatusOutOfMemory)
        return QCoreApplication::translate("Qv_Tarvik_SpotMix",
                                           "There is not enough memory to mix the spot colours.");
    if (status == kStatusWrongSpace)
        return QCoreApplication::translate(
            "Qv_Tarvik_SpotMix",
            "The spots of the list are measured on different wavelengths, so they cannot be mixed together.");
    // Any status not matched above is reported as a tint model that cannot be worked out.
    return QCoreApplication::translate(
        "Qv_Tarvik_SpotMix",
        "The tint model of a spot cannot be worked out from its tint ramp, so the spot colours cannot be "
        "mixed.");
}

void applyOpacities(SpotListIF& list, const std::vector<double>& opacities)
{
    // Opacities are paired with spots by index up to the shorter of the two; extra entries of
    // either are left alone.
    for (int j = 0; size_t(j) < opacities.size() && j < list.mGetSpotCount(); ++j) {
        SpSpotProcessIF* spot = list.mGetSpotProcess(j);
        if (!spot)
            continue;
        const double d = spot->mGetDefaultOpacity();
        // A spot without a default opacity has no scale to change it by.
        if (!(d > 0.0) || !std::isfinite(d))
            continue;
        // mIncOpacity is given the change as a percent of the default: a default of 0.5 and an
        // opacity of 0.75 give (0.75 − 0.5) / 0.5 × 100 = 50.
        spot->mIncOpacity(float((opacities[size_t(j)] - d) / d * 100.0));
    }
}

} // namespace

std::unique_ptr<SpotListIF> Qv_Tarvik_SpotMix::prepare(const Request& request, QString* why)
{
    // why must not be null; it is emptied so that a returned list comes with no reason.
    why->clear();
    // A negative process count is taken as 0, making every channel a spot. With 4 process channels
    // and the names C, M, Y, K, Orange and Green, the spots are Orange and Green.
    const int first = std::max(0, request.processChannels);
    const QStringList spots = request.channelNames.mid(first);
    if (spots.isEmpty()) {
        *why = first > 0
                   ? QCoreApplication::translate(
                         "Qv_Tarvik_SpotMix",
                         "The image has no channels beyond its %1 process colours, so there are no spot "
                         "colours to mix.",
                         "%1 is the number of process channels")
                         .arg(first)
                   : QCoreApplication::translate(
                         "Qv_Tarvik_SpotMix",
                         "No channel of the image is set up as a spot colour, so there are no spot colours "
                         "to mix.");
        return nullptr;
    }
    // error starts nonzero, so a list that reports no error code counts as unread.
    short error = -1;
    std::unique_ptr<SpotListIF> list(
        SpotListIF::createSpotList(request.listPath.toUtf8().toStdString(), &error));
    if (!list || error != 0) {
        *why = QCoreApplication::translate(
            "Qv_Tarvik_SpotMix", "The spot list could not be read, so the spot colours cannot be mixed.");
        return nullptr;
    }
    // The list prepares the channels up to the first name it lacks and leaves the later ones
    // out: mixed so, a whole plate would be missing from the picture.
    std::vector<std::string> names;
    // Every name is checked before the mix starts. The channel number reported counts the process
    // channels too and starts at 1, so Orange above is channel 5.
    for (int i = 0; i < spots.size(); ++i) {
        names.push_back(spots[i].toUtf8().toStdString());
        if (list->mGetSpot_Index(names.back().c_str()) < 0) {
            *why = QCoreApplication::translate(
                       "Qv_Tarvik_SpotMix",
                       "The spot list %1 has no spot named \"%2\" (channel %3 of the image), so the spot "
                       "colours cannot be mixed.",
                       "%1 is the list's file, %2 the spot's name, %3 the channel's number")
                       .arg(QFileInfo(request.listPath).fileName(), spots[i])
                       .arg(first + i + 1);
            return nullptr;
        }
    }
    // The pointers are taken only once names is complete, because growing the vector earlier could
    // move the strings they point into.
    std::vector<const char*> pointers;
    for (const std::string& name : names)
        pointers.push_back(name.c_str());
    list->mMixSpotsRelativeRI(request.relative);
    // Kept in a named array so that its bytes outlive the call; the process and spectral paths are
    // temporaries that last to the end of the statement.
    const QByteArray target = request.targetPath.toUtf8();
    // Without a process path the mix starts from the spots and the target alone; with one, the
    // process profile, its intent and the spectral path are passed too.
    const short status =
        request.processPath.isEmpty()
            ? list->mMixSpotsInit(pointers.data(), short(pointers.size()), target.constData())
            : list->mMixSpotsInit(pointers.data(), short(pointers.size()),
                                  request.processPath.toUtf8().constData(), short(request.processIntent),
                                  target.constData(), request.spectralPath.toUtf8().constData());
    if (status != kStatusOk) {
        *why = preparationFailure(status, request.processPath);
        return nullptr;
    }
    // Opacities are changed only after the mix has started, on a list that prepared every spot.
    applyOpacities(*list, request.opacities);
    return list;
}

QString Qv_Tarvik_SpotMix::mixFailure(short status)
{
    // Only out of memory has its own wording; every other status gets the general message.
    if (status == kStatusOutOfMemory)
        return QCoreApplication::translate("Qv_Tarvik_SpotMix",
                                           "There is not enough memory to mix the spot colours.");
    return QCoreApplication::translate("Qv_Tarvik_SpotMix", "The spot colours could not be mixed.");
}
