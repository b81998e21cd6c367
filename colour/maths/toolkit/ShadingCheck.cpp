/*
 * Checks how unevenly a scanned 14 by 10 chart is lit. ShadeData tags six fixed positions as light
 * controls and compacts ref to its light control patches. With exactly 20 kept, it fits a natural
 * two-dimensional spline over their slot-1 values on a 5 by 4 grid. The spline's values go into
 * slot 3 of every scan patch, and the ratio of measured to expected is printed for the light
 * controls.
 */
#include "colour/maths/toolkit/ShadingCheck.h"

#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/FixedText.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/CubicSplines.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kChartColumns = 14;
constexpr int kChartRows = 10;
constexpr int kGridColumns = 5;
constexpr int kGridRows = 4;
constexpr float kColumnAt[kGridColumns] = {0, 3, 6, 9, 13};
constexpr float kRowAt[kGridRows] = {0, 3, 6, 9};
// Chart indices are row * 14 + column, so 43 is row 3, column 1 and 93 is row 6, column 9.
constexpr int kFixedControls[6] = {43, 46, 49, 87, 90, 93};

bool isLightControl(const G_COLOR& p)
{
    // A terminator must lie inside the control field before strstr runs, so an unterminated
    // full-length tag never matches.
    return strnlen(p.control, sizeof p.control) < sizeof p.control && std::strstr(p.control, "LC") != nullptr;
}

} // namespace

short ShadeData(CollectData* ref, CollectData* scan)
{
    if (!ref || !ref->patches || ref->count <= 0 || !scan)
        return kStatusOk;
    // Positions beyond ref's count are skipped.
    for (int index : kFixedControls)
        if (index < ref->count)
            copyFixedText(ref->patches[index].control, "LC");

    // Each kept patch carries the measurement of its own chart position.
    int kept = 0;
    for (int i = 0; i < ref->count; ++i) {
        G_COLOR p = ref->patches[i];
        if (!isLightControl(p))
            continue;
        if (scan->patches && i < scan->count)
            p.channels[3] = scan->patches[i].channels[1];
        // kept never exceeds i, so this write lands only on entries already read.
        ref->patches[kept++] = p;
    }
    ref->count = kept;
    // With any other count, ref stays compacted but scan is left as it was.
    if (kept != kGridColumns * kGridRows)
        return kStatusOk;

    float values[kGridColumns * kGridRows];
    float second[kGridColumns * kGridRows];
    for (int k = 0; k < kGridColumns * kGridRows; ++k)
        values[k] = ref->patches[k].channels[1];
    // The spline goes through ref's own slot-1 values. If it cannot be set up, the function
    // returns 0 without touching scan.
    if (spl2init(kColumnAt, kRowAt, values, kGridColumns, kGridRows, true, second) != kStatusOk)
        return kStatusOk;
    if (!scan->patches)
        return kStatusOk;
    for (int row = 0; row < kChartRows; ++row) {
        for (int column = 0; column < kChartColumns; ++column) {
            const int index = row * kChartColumns + column;
            float expected = 0.0f;
            // Patches past scan's count, or whose interpolation fails, keep their slot 3.
            if (index >= scan->count ||
                spl2inter(kColumnAt, kRowAt, values, second, kGridColumns, kGridRows, true, static_cast<float>(column),
                          static_cast<float>(row), &expected) != kStatusOk)
                continue;
            scan->patches[index].channels[3] = expected;
        }
    }
    // Starting at 1 skips patch 0 even when it is a light control.
    for (int l = 1; l < scan->count; ++l) {
        const G_COLOR& p = scan->patches[l];
        if (isLightControl(p))
            std::fprintf(stderr, "Shading deviation %d = %5.2f\n", l, p.channels[1] / p.channels[3]);
    }
    return kStatusOk;
}
