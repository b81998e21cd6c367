/*
 * Recovers complete C x M x Y grids from the K levels of a CMYK chart, and lines up two sets patch
 * by patch by their names. FindKLevels groups patches by K value, orders the groups by rising K
 * and asks gridOf for each group's grid, which it appends to out in grid order. gridOf guesses the
 * grid size from how often each device value occurs per channel, then demands a patch for every
 * combination of the chosen values. AlignLabels walks a reference set and deletes patches of the
 * other set until the labels match position by position.
 */
#include "colour/maths/toolkit/GridAlignment.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Upper bound on distinct K values in a chart, and on distinct C, M and Y values in one level.
constexpr int kMaxDistinct = 99;
// Eight patches form the smallest complete grid, 2 x 2 x 2.
constexpr int kMinLevelPatches = 8;

// A device value and how many patches of the level carry it in C, in M and in Y.
struct Value
{
    float v;
    int count[3];
};

// Values are matched by exact equality, so 50 and 50.0001 are distinct.
int indexOf(std::vector<Value>& values, float v)
{
    for (std::size_t k = 0; k < values.size(); ++k)
        if (values[k].v == v)
            return static_cast<int>(k);
    return -1;
}

// The patches of one grid in output order, or none.
std::vector<int> gridOf(const CollectData* in, const std::vector<int>& level, short* status)
{
    // Distinct values are collected over all three channels together, so one list serves C, M and
    // Y.
    std::vector<Value> values;
    for (int i : level) {
        for (int c = 0; c < 3; ++c) {
            const float v = in->patches[i].channels[c];
            if (indexOf(values, v) >= 0)
                continue;
            if (static_cast<int>(values.size()) >= kMaxDistinct) {
                *status = kStatusUnusableData;
                return {};
            }
            values.push_back({v, {0, 0, 0}});
        }
    }
    for (int i : level)
        for (int c = 0; c < 3; ++c)
            ++values[static_cast<std::size_t>(indexOf(values, in->patches[i].channels[c]))].count[c];
    // For each value this takes the count of its rarest channel, since a grid value must occur in
    // all three.
    std::vector<int> least;
    for (const Value& v : values)
        least.push_back(std::min({v.count[0], v.count[1], v.count[2]}));
    std::sort(least.begin(), least.end(), std::greater<int>());
    // In an n x n x n grid each value occurs n² times per channel, so the square root of the count
    // gives n. A count of 25 gives 5, and so does 30 (a grid plus a few extra patches). Counts are
    // tried from the largest down.
    for (int q : least) {
        if (q < 2)
            return {};
        const int g = static_cast<int>(std::sqrt(static_cast<float>(q)));
        std::vector<float> grid;
        for (const Value& v : values)
            if (v.count[0] >= g * g && v.count[1] >= g * g && v.count[2] >= g * g)
                grid.push_back(v.v);
        // Fewer than g qualifying values cannot fill g steps, so the next smaller count is tried.
        if (static_cast<int>(grid.size()) < g)
            continue;
        std::vector<int> found;
        // Grid values keep their first-appearance order, with C varying slowest and Y fastest. The
        // first patch matching a combination wins, and one missing combination rejects the level
        // without trying a smaller count.
        for (float a : grid)
            for (float b : grid)
                for (float c : grid) {
                    int hit = -1;
                    for (int i : level) {
                        const float* ch = in->patches[i].channels;
                        if (ch[0] == a && ch[1] == b && ch[2] == c) {
                            hit = i;
                            break;
                        }
                    }
                    if (hit < 0)
                        return {};
                    found.push_back(hit);
                }
        // The grid must contain both 0 and 100, each compared within 1e-6.
        const bool paper = std::any_of(grid.begin(), grid.end(), [](float v) { return std::fabs(v) <= 1e-6f; });
        const bool solid = std::any_of(grid.begin(), grid.end(), [](float v) { return std::fabs(v - 100.0f) <= 1e-6f; });
        return paper && solid ? found : std::vector<int>{};
    }
    return {};
}

// Label of a patch name: its first character and the decimal number after it (absent: none).
struct Label
{
    char letter;
    // numbered is false when no digit follows the first character (after spaces and an optional
    // sign). Such labels then match on the letter alone.
    bool numbered;
    long number;
    bool operator==(const Label& o) const
    {
        // An unnumbered label matches only another unnumbered label with the same letter.
        return letter == o.letter && numbered == o.numbered && (!numbered || number == o.number);
    }
};

Label labelOf(const G_COLOR& p)
{
    Label l{p.name[0], false, 0};
    if (l.letter == '\0')
        return l;
    const char* s = p.name + 1;
    // strnlen keeps the scan within the name array even when the name has no terminator.
    const char* end = p.name + strnlen(p.name, sizeof p.name);
    while (s < end && std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    const char* digits = s;
    // The sign is skipped only for the digit test. strtol then reads from s, so "A -12" gives -12.
    if (digits < end && (*digits == '+' || *digits == '-'))
        ++digits;
    if (digits < end && std::isdigit(static_cast<unsigned char>(*digits))) {
        l.numbered = true;
        l.number = std::strtol(s, nullptr, 10);
    }
    return l;
}

} // namespace

short FindKLevels(CollectData** inPtr, CollectData** outPtr, int* next)
{
    if (!inPtr || !*inPtr || !outPtr || !*outPtr || !next)
        return kStatusUnusableData;
    const CollectData* in = *inPtr;
    CollectData* out = *outPtr;
    const int n = in->patches ? in->count : 0;
    std::vector<float> ks;
    std::vector<std::vector<int>> levels;
    try {
        for (int i = 0; i < n; ++i) {
            const float k = in->patches[i].channels[3];
            const auto at = std::find(ks.begin(), ks.end(), k);
            if (at == ks.end()) {
                // More than 99 K values stops the call before any grid is appended.
                if (static_cast<int>(ks.size()) >= kMaxDistinct)
                    return kStatusTooManyKLevels;
                ks.push_back(k);
                levels.push_back({i});
            } else {
                levels[static_cast<std::size_t>(at - ks.begin())].push_back(i);
            }
        }
        // The grids go out in rising K, whatever order the chart holds them in: the K-level
        // analysis of the result walks levels of rising K and would merge any that fall.
        std::vector<std::size_t> rising(levels.size());
        for (std::size_t k = 0; k < rising.size(); ++k)
            rising[k] = k;
        std::stable_sort(rising.begin(), rising.end(), [&](std::size_t a, std::size_t b) { return ks[a] < ks[b]; });
        for (const std::size_t k : rising) {
            const std::vector<int>& level = levels[k];
            if (static_cast<int>(level.size()) < kMinLevelPatches)
                continue;
            short status = kStatusOk;
            const std::vector<int> grid = gridOf(in, level, &status);
            // A value-count error ends the whole call, but grids appended for earlier levels stay
            // in out.
            if (status != kStatusOk)
                return status;
            if (grid.empty())
                continue;
            const int had = out->patches ? out->count : 0;
            // *next may point inside out or at its end, but not past it.
            if (*next < 0 || *next > had)
                return kStatusUnusableData;
            // The new count must still fit in an int.
            if (static_cast<long long>(had) + static_cast<long long>(grid.size()) > 0x7fffffffLL)
                return kStatusOutOfMemory;
            // out grows by the grid's size whatever *next is. Patches are written from *next on, a
            // write past the new count is skipped, and *next advances either way.
            status = out->mAppend(had + static_cast<int>(grid.size()));
            if (status != kStatusOk)
                return status;
            for (int i : grid) {
                if (*next < out->count)
                    out->patches[*next] = in->patches[i];
                ++*next;
            }
        }
    } catch (const std::bad_alloc&) {
        // Vector growth during grouping or the grid search is reported as out of memory instead of
        // propagating.
        return kStatusOutOfMemory;
    }
    return kStatusOk;
}

short AlignLabels(CollectData** setPtr, CollectData** refPtr)
{
    if (!setPtr || !*setPtr || !refPtr || !*refPtr)
        return kStatusCountMismatch;
    CollectData* set = *setPtr;
    const CollectData* ref = *refPtr;
    const int wanted = ref->patches ? ref->count : 0;
    // Ref's patch d must be matched at position d of set. Each mismatching patch is deleted, which
    // shifts later patches down into d.
    for (int d = 0; d < wanted; ++d) {
        const Label label = labelOf(ref->patches[d]);
        while (set->patches && d < set->count && !(labelOf(set->patches[d]) == label))
            set->mDeleteEntry(d);
        if (!set->patches || d >= set->count) {
            // Only the count is zeroed; the patch array itself is not released.
            set->count = 0;
            return kStatusCountMismatch;
        }
    }
    // Patches of set beyond ref's count are cut off through the count alone.
    set->count = wanted;
    return kStatusOk;
}

short NumberOfChannels(int code)
{
    const auto c = static_cast<std::uint32_t>(code);
    if (c == fourcc("5CLR"))
        return 5;
    if (c == fourcc("6CLR"))
        return 6;
    if (c == fourcc("7CLR"))
        return 7;
    if (c == fourcc("8CLR"))
        return 8;
    if (c == fourcc("CMYK"))
        return 4;
    // Any code other than those listed counts as three channels.
    return 3;
}
