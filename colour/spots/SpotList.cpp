/*
 * Reads one or two measurement files into one patch set, groups it into spots, and answers lookups
 * by index and name. mInit clears the mixing state, reads the first file, and appends the second
 * after it. mGroupSpots then makes two passes. The first writes each labelled patch's tint into
 * its de2000 field and counts runs of one name. The second gives each run's patch range to a new
 * SpSpotProcess and keeps the run's name. spots and names are parallel vectors, and the spot count
 * is the shorter of the two.
 */
#include "colour/spots/SpotList.h"

#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/spots/SpSpotProcess.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace {

// A looked-up name of this many characters or more matches no spot.
constexpr int kLongestLookupName = 256;
constexpr char kNoLabel[] = "no label";

// The tint label of a patch: whether it has one, and its percentage. The percentage stands
// behind the prefix at the start of the control text; a label found elsewhere in the text
// reads as 0.
bool tintLabel(const G_COLOR& p, float* tint)
{
    // The control field need not be terminated, so it is copied into a zeroed buffer one byte
    // longer.
    char text[kPatchControlSize + 1] = {};
    std::memcpy(text, p.control, kPatchControlSize);
    const std::string_view c(text);
    // The first prefix found anywhere decides: "GREY_40" gives 40, while "x PAPER_5" gives 0 but
    // still counts as labelled.
    for (const char* prefix : {"PAPER_", "GREY_", "BLACK_"}) {
        if (c.find(prefix) == std::string_view::npos)
            continue;
        long percent = 0;
        const std::size_t n = std::strlen(prefix);
        if (c.compare(0, n, prefix) == 0) {
            const char* digits = text + n;
            char* end = nullptr;
            // With no digits after the prefix ("BLACK_" alone) the tint stays 0; values outside
            // the int range are pinned to it.
            const long v = std::strtol(digits, &end, 10);
            if (end != digits)
                percent = std::max<long>(INT_MIN, std::min<long>(INT_MAX, v));
        }
        *tint = static_cast<float>(percent);
        return true;
    }
    return false;
}

std::string_view patchName(const G_COLOR& p)
{
    // The name field need not be terminated either; strnlen bounds it by the field size.
    return std::string_view(p.name, strnlen(p.name, kPatchNameSize));
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        // tolower gets each byte as unsigned char, so bytes above 127 are not passed as negative
        // values.
        if (a[k] != b[k] && std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    }
    return true;
}

} // namespace

SpotListIF* SpotListIF::createSpotList(std::string path, short* error)
{
    short status = kStatusOk;
    // The list comes back even when reading failed; only the status tells the caller so.
    SpotListIF* list = new SpotList(path, &status);
    if (error)
        *error = status;
    return list;
}

SpotListIF* SpotListIF::createSpotList(std::string path, std::string path2, short* error)
{
    short status = kStatusOk;
    SpotListIF* list = new SpotList(path, path2, &status);
    if (error)
        *error = status;
    return list;
}

SpotList::SpotList(const std::string& first, short* error) : path(first)
{
    const short status = mInit(first, nullptr);
    if (error)
        *error = status;
}

SpotList::SpotList(const std::string& first, const std::string& second, short* error) : path(first)
{
    const short status = mInit(first, &second);
    if (error)
        *error = status;
}

SpotList::~SpotList()
{
    mDispose();
}

short SpotList::mInit(const std::string& first, const std::string* second)
{
    // Everything from an earlier read is cleared first, so no channel keeps pointing at an old
    // model.
    relative = false;
    rgbReady = false;
    spots.clear();
    names.clear();
    channels.fill(nullptr);
    channelReady.fill(false);

    // nothrow turns a failed allocation into kStatusOutOfMemory instead of an exception.
    patches.reset(new (std::nothrow) CollectData);
    if (!patches)
        return kStatusOutOfMemory;
    CollectData* set = patches.get();
    short status = CollectTheData(first.c_str(), &set);
    if (status != kStatusOk)
        return status;
    if (second) {
        std::unique_ptr<CollectData> more(new (std::nothrow) CollectData);
        if (!more)
            return kStatusOutOfMemory;
        CollectData* moreSet = more.get();
        status = CollectTheData(second->c_str(), &moreSet);
        if (status != kStatusOk)
            return status;
        // The second file's patches follow the first's, so a labelled run ending the first file
        // continues into the second when the names match.
        status = patches->mAppend(more.get());
        if (status != kStatusOk)
            return status;
    }
    std::fprintf(stderr, "Spotlist %s contains %d colors\n", first.c_str(), patches->count);
    return mGroupSpots();
}

short SpotList::mGroupSpots()
{
    CollectData& set = *patches;
    std::fprintf(stderr, "Spotlist %d colors\n", set.count);
    if (set.count <= 0 || !set.patches)
        return kStatusOk;

    // First pass: label every patch with its tint and count the runs of one name.
    int runs = 0;
    std::string_view current(kNoLabel);
    for (int k = 0; k < set.count; ++k) {
        G_COLOR& p = set.patches[k];
        // Storing the tint in de2000 here means each model's copy of its patches already carries
        // the parsed tints.
        if (!tintLabel(p, &p.de2000))
            continue;
        // Runs are split only by labelled patches, so unlabelled ones between never break a run.
        // A,A,(unlabelled),A is one run; A,B,A is three, so one name can yield several spots.
        if (patchName(p) != current) {
            ++runs;
            current = patchName(p);
        }
    }

    try {
        spots.clear();
        // Every model and name slot is allocated before any is filled, so a throw leaves both
        // vectors empty.
        spots.reserve(static_cast<std::size_t>(runs));
        for (int k = 0; k < runs; ++k)
            spots.emplace_back(new SpSpotProcess);
        names.assign(static_cast<std::size_t>(runs), std::array<char, kSpotNameSize>{});
    } catch (const std::bad_alloc&) {
        spots.clear();
        names.clear();
        return kStatusOutOfMemory;
    }

    // Second pass: every run becomes a spot. A model gets the patches from its run's first to
    // its last labelled patch; unlabelled ones between them take part in no ramp.
    int done = 0;
    int runFirst = -1;
    int runLast = -1;
    current = kNoLabel;
    // The run's range includes any unlabelled patches inside it; runFirst 3 and runLast 7 give a
    // model 5 patches. The name is cut to kSpotNameSize - 1 characters and terminated.
    auto finishRun = [&]() -> short {
        if (runFirst < 0)
            return kStatusOk;
        SpSpotProcess& model = *spots[static_cast<std::size_t>(done)];
        const short s = model.mInit(set.patches + runFirst, runLast - runFirst + 1);
        if (s != kStatusOk)
            return s;
        std::array<char, kSpotNameSize>& name = names[static_cast<std::size_t>(done)];
        const std::string_view n = patchName(set.patches[runFirst]);
        const std::size_t len = std::min<std::size_t>(n.size(), kSpotNameSize - 1);
        std::memcpy(name.data(), n.data(), len);
        name[len] = '\0';
        ++done;
        return kStatusOk;
    };
    // A failed model leaves only the spots before it, each with its name and model.
    auto keepFinished = [&](short s) -> short {
        if (s != kStatusOk) {
            spots.resize(static_cast<std::size_t>(done));
            names.resize(static_cast<std::size_t>(done));
        }
        return s;
    };
    for (int k = 0; k < set.count; ++k) {
        const G_COLOR& p = set.patches[k];
        float tint = 0.0f;
        if (!tintLabel(p, &tint))
            continue;
        if (patchName(p) == current) {
            runLast = k;
            continue;
        }
        // A new name closes the previous run before this patch starts the next.
        const short s = finishRun();
        if (s != kStatusOk)
            return keepFinished(s);
        current = patchName(p);
        runFirst = k;
        runLast = k;
    }
    // The last run is only closed here, after the loop.
    return keepFinished(finishRun());
}

void SpotList::mDispose()
{
    patches.reset();
    names.clear();
    while (!spots.empty())
        spots.pop_back();
    // Channels are cleared with the models so that none keeps a pointer to a freed one.
    channels.fill(nullptr);
    channelReady.fill(false);
}

int SpotList::mGetSpotCount() const
{
    // Using the shorter vector keeps every index valid in both, even after keepFinished cut them.
    return static_cast<int>(names.size() < spots.size() ? names.size() : spots.size());
}

SpSpotProcess* SpotList::mSpot(int i) const
{
    if (i < 0 || i >= mGetSpotCount())
        return nullptr;
    return spots[static_cast<std::size_t>(i)].get();
}

SpSpotProcessIF* SpotList::mGetSpotProcess(int i)
{
    return mSpot(i);
}

const char* SpotList::mGetSpotName(int i) const
{
    if (i < 0 || i >= mGetSpotCount())
        return nullptr;
    return names[static_cast<std::size_t>(i)].data();
}

short SpotList::mDeleteSpot(int i)
{
    // An out-of-range index reports kStatusFileError and changes nothing.
    if (i < 0 || i >= mGetSpotCount())
        return kStatusFileError;
    SpSpotProcess* gone = spots[static_cast<std::size_t>(i)].get();
    // Channels that mixed through the removed model must not reach it any more.
    for (int c = 0; c < kSpotChannels; ++c) {
        if (channels[static_cast<std::size_t>(c)] == gone) {
            channels[static_cast<std::size_t>(c)] = nullptr;
            channelReady[static_cast<std::size_t>(c)] = false;
        }
    }
    // Later spots move down by one index; their models stay at the same addresses, so other
    // channel entries remain valid.
    spots.erase(spots.begin() + i);
    names.erase(names.begin() + i);
    return kStatusOk;
}

short SpotList::mGetSpot_Index(const char* name) const
{
    if (!name || names.empty())
        return -1;
    // strnlen stops at 256, so the lookup never reads past that many bytes of name.
    const std::size_t length = strnlen(name, kLongestLookupName);
    if (length >= static_cast<std::size_t>(kLongestLookupName))
        return -1;
    const std::string_view wanted(name, length);
    // The first match wins, so when several runs share a name only the earliest is found.
    for (int k = 0; k < mGetSpotCount(); ++k) {
        const auto& n = names[static_cast<std::size_t>(k)];
        if (sameNameIgnoringCase(wanted, std::string_view(n.data(), strnlen(n.data(), kSpotNameSize))))
            return static_cast<short>(k);
    }
    return -1;
}
