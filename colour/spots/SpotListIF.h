#pragma once

#include <string>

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
    // Removes spot i, the later ones moving down. 0, or -1 for an index outside the list.
    virtual short mDeleteSpot(int i) = 0;

    // A new list read from a file. Never null; *error receives 0 or the reading's status, and
    // the caller deletes the list whatever the status. A list whose status is not 0 is not used.
    static SpotListIF* createSpotList(std::string path, short* error);
    // The same for two files, the second one's patches appended to the first one's.
    static SpotListIF* createSpotList(std::string path, std::string path2, short* error);
};
