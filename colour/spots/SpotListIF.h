#pragma once

#include "colour/maths/records/ColourRecords.h"

#include <string>
#include <vector>

class SpSpotProcessIF;

// A spot-colour list: the spots read from one or two measurement files of tint ramps, each with
// its name and spectral tint model. Lists are made only by createSpotList and deleted by their
// holder through this interface.
class SpotListIF
{
public:
    virtual ~SpotListIF() = default;

    virtual int mGetSpotCount() const = 0;
    // The model of spot i, owned by the list; null for an index outside 0..count - 1.
    virtual SpSpotProcessIF* mGetSpotProcess(int i) = 0;
    // The NUL-terminated name of spot i (at most 31 characters); null outside 0..count - 1.
    virtual const char* mGetSpotName(int i) const = 0;
    // The first spot whose name equals name ignoring case, as mixing looks names up; -1 for a
    // null name, a name of 256 or more characters, or no match.
    virtual short mGetSpot_Index(const char* name) const = 0;
    // Removes spot i, the later ones moving down. 0, or -1 for an index outside the list.
    virtual short mDeleteSpot(int i) = 0;

    // Mixing of image channels. A list is prepared once, in one thread: mMixSpotsRelativeRI,
    // one mMixSpotsInit form, then the opacities of its spots; from then on any number of
    // threads may mix through it at once.
    //
    // relative: every spot prepared afterwards mixes on an ideal white paper instead of its
    // measured one. 0.
    virtual short mMixSpotsRelativeRI(bool relative) = 0;
    // names: the spot of each image channel, in channel order; channel i mixes through the
    // spot named names[i] (the name looked up ignoring case). Preparation stops at the first
    // name not in the list (status 0, later channels unprepared) or at a spot whose model cannot
    // be computed (its status). The table serves 64 channels.
    // This form prepares for RGB and Lab mixing into the RGB of targetProfile (sRGB when that is
    // empty or no RGB profile), once every name was found.
    virtual short mMixSpotsInit(const char* const* names, short count, const char* targetProfile) = 0;
    // The same for pixels whose first channels are the process channels of processProfile
    // (converted at the rendering intent); names are those of the channels after them. The
    // spots act as filters over the process colour, by the ratio of their colour to the paper's.
    // -1 when processProfile names no usable device profile. The last argument is not used.
    virtual short mMixSpotsInit(const char* const* names, short count, const char* processProfile, short intent,
                                const char* targetProfile, const char* spectralProfile) = 0;
    // Computes the models of the named spots (and so their default opacities) without making
    // the list ready for RGB mixing.
    virtual short mMixSpotsInit(const char* const* names, short count) = 0;
    // Mixes out.size() pixels of `channels` tints each (percent; 0 or below means no ink) into
    // Lab (D50, 2°) or into RGB 0..255. Channels whose spot was never prepared take no part.
    // 0; -1 (out unchanged) when channel 0 was not prepared, or for RGB without a completed
    // preparation with a target; -108 when the working buffers cannot be had. The third
    // argument is not used.
    virtual short mMixSpots(short channels, const float* tints, short unused, std::vector<LABCol>& out) const = 0;
    virtual short mMixSpots(short channels, const float* tints, short unused, std::vector<RGBCol>& out) const = 0;

    // Writes the tint model of the spot of that name (looked up ignoring case) as a spot-list
    // file; the model is computed first when it is not. 0 without writing when no spot has the
    // name; otherwise the computation's or the writing's status (-1 file not writable).
    // Must not overlap with mixing.
    virtual short mExportMixParams(const char* spotName, const char* path) = 0;
    // Writes the models of all spots, in list order, into one file. The first failing
    // computation's status (nothing is then written), or the writing's status.
    virtual short mExportAllMixParams(const char* path) = 0;

    // Writes the patches of the spot of that name (looked up ignoring case) as they were read:
    // its name, tint labels and measured spectra, in the order of the file, whatever its model
    // was prepared for or whichever opacity it was given. 0 without writing when no spot has
    // the name; otherwise the writing's status (-1 file not writable).
    virtual short mExportMeasured(const char* spotName, const char* path) = 0;
    // The same for every spot still in the list, in list order, into one file.
    virtual short mExportAllMeasured(const char* path) = 0;

    // A new list read from a file. Never null; *error receives 0 or the reading's status, and
    // the caller deletes the list whatever the status. A list whose status is not 0 is not used.
    static SpotListIF* createSpotList(std::string path, short* error);
    // The same for two files, the second one's patches appended to the first one's.
    static SpotListIF* createSpotList(std::string path, std::string path2, short* error);
};
