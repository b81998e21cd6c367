/*
 * Resamples, extends and specularly corrects SPECTRUM records. Each function fills a fresh record
 * (a zeroed one, or the output copied from the input) and reads the source only through
 * bounds-checked indices, so nothing is written past kSpectrumSamples or read past the source's
 * sample count. Wavelengths are held in long long while walking so that wide ranges cannot
 * overflow int. Spectral2Spectral and Spin2Spex walk one wavelength grid from the lower of two
 * starts and keep a separate index for each side, which advances only once the walk has reached
 * that side's range.
 */
#include "colour/maths/toolkit/SpectrumTools.h"

#include <algorithm>

namespace {

// Number of whole steps from `from` up to the first grid position at or above `to`.
long long stepsUntil(long long from, long long to, long long step)
{
    if (to <= from)
        return 0;
    // Rounds up: from 400 to 415 at step 10 gives (15 + 9) / 10 = 2, the position 420.
    return (to - from + step - 1) / step;
}

} // namespace

void Spectral2Spectral(SPECTRUM* s, short start, short end, short step)
{
    const int oldStep = s->step;
    // A zero or negative step would divide by zero below, so such records are returned unchanged.
    if (oldStep <= 0 || step <= 0)
        return;
    // Integer ratio of the steps: 10 over 5 gives 2, so every second old sample is kept; 15 over
    // 10 truncates to 1.
    const int k = step / oldStep;
    if (k < 1)
        return;

    const int sourceCount = spectrumSampleCount(*s);
    const long long s0 = s->start;
    // Wavelength of the last source sample; with no samples it lies below s0, so the copy range is
    // empty.
    const long long s1 = sourceCount > 0 ? s0 + static_cast<long long>(sourceCount - 1) * oldStep : s0 - 1;
    // Since k is at least 1 the new step is never finer than the old one, so this is the new step.
    const long long ws = std::max(oldStep, static_cast<int>(step));
    const long long lo = std::min<long long>(start, s0);

    SPECTRUM fresh{};
    fresh.start = start;
    fresh.end = end;
    fresh.step = step;
    // Wavelength of the record's last slot, e.g. 380 + 119 × 10 = 1570 for 120 samples at 10 nm; a
    // longer requested range is cut there.
    const long long lastFitting = static_cast<long long>(start) + static_cast<long long>(kSpectrumSamples - 1) * step;
    if (fresh.end > lastFitting)
        fresh.end = static_cast<int>(lastFitting);

    // Walk the positions lo, lo + ws, ...; the destination index counts the positions at or
    // above start, the source index advances by k for each position at or above s0. Only the
    // positions inside both ranges copy a sample, so the walk starts at the first of them.
    const long long first = std::max<long long>(start, s0);
    const long long last = std::min<long long>(fresh.end, s1);
    for (long long n = stepsUntil(lo, first, ws);; ++n) {
        const long long h = lo + n * ws;
        if (h > last)
            break;
        // Example: start 400, s0 380, old step 5 and new step 10 give lo 380 and k 2; the walk
        // starts at n 2 (400 nm), with di 0 and si 2 × 2 = 4, which is the old sample at 380 + 4 ×
        // 5 = 400 nm.
        const long long di = n - stepsUntil(lo, start, ws);
        const long long si = k * (n - stepsUntil(lo, s0, ws));
        if (di >= kSpectrumSamples)
            break;
        if (di >= 0 && si >= 0 && si < sourceCount)
            fresh.values[di] = s->values[si];
    }
    *s = fresh;
}

void SpectralExpand(SPECTRUM* s, short start, short end, short)
{
    const int sourceCount = spectrumSampleCount(*s);
    if (sourceCount == 0)
        return;
    const int step = s->step;
    const long long s0 = s->start;
    const long long s1 = s0 + static_cast<long long>(sourceCount - 1) * step;

    SPECTRUM fresh{};
    fresh.step = step;
    // The new range is the union of the old range and the requested one, at the old step and cut
    // to the record's size.
    fresh.start = static_cast<int>(std::min<long long>(start, s0));
    long long newEnd = std::max<long long>(s1, end);
    const long long lastFitting = fresh.start + static_cast<long long>(kSpectrumSamples - 1) * step;
    newEnd = std::min(newEnd, lastFitting);
    fresh.end = static_cast<int>(newEnd);

    int j = 0;
    int d = 0;
    // Example: old 400-700 at 10 nm, requested 380-730: 380 and 390 take the first sample, 400-700
    // read the old samples in order through j, and 710-730 take the last.
    for (long long h = fresh.start; h <= newEnd && d < kSpectrumSamples; h += step, ++d) {
        if (h < s0)
            fresh.values[d] = s->values[0];
        else if (h > s1)
            fresh.values[d] = s->values[sourceCount - 1];
        else
            fresh.values[d] = s->values[std::min(j++, sourceCount - 1)];
    }
    *s = fresh;
}

// 81 entries, (780 - 380) / 5 + 1, one per 5 nm, as the table record below declares.
const float Spin2Spex_Coeffs[81] = {
    3.57f, 3.57f, 3.57f, 3.57f, 3.57f, 3.57f, 3.57f, // 380-410 nm
    3.58f, 3.58f, 3.58f, 3.58f, 3.58f, // 415-435 nm
    3.59f, 3.59f, // 440-445 nm
    3.60f, 3.60f, 3.60f, 3.60f, // 450-465 nm
    3.61f, 3.61f, 3.61f, 3.61f, // 470-485 nm
    3.62f, 3.62f, // 490-495 nm
    3.63f, 3.63f, 3.63f, 3.63f, // 500-515 nm
    3.64f, 3.64f, 3.64f, 3.64f, // 520-535 nm
    3.65f, 3.65f, // 540-545 nm
    3.66f, 3.66f, 3.66f, 3.66f, // 550-565 nm
    3.67f, 3.67f, 3.67f, // 570-580 nm
    3.68f, 3.68f, 3.68f, 3.68f, // 585-600 nm
    3.69f, 3.69f, 3.69f, 3.69f, // 605-620 nm
    3.70f, 3.70f, 3.70f, // 625-635 nm
    3.71f, 3.71f, 3.71f, 3.71f, // 640-655 nm
    3.72f, 3.72f, 3.72f, 3.72f, // 660-675 nm
    3.73f, 3.73f, // 680-685 nm
    3.74f, 3.74f, 3.74f, 3.74f, // 690-705 nm
    3.75f, 3.75f, 3.75f, 3.75f, 3.75f, 3.75f, 3.75f, 3.75f, 3.75f, 3.75f, 3.75f, 3.75f, 3.75f, 3.75f, 3.75f, // 710-780 nm
};

const ILLUM_COEFFS Spin2Spex_tbl = {"Spin2Spex", 380, 780, 5, Spin2Spex_Coeffs};

void Spin2Spex(const SPECTRUM* in, SPECTRUM* out)
{
    *out = *in;
    const int step = in->step;
    const int sourceCount = spectrumSampleCount(*in);
    // out already holds the input, so a record without a step or samples comes back as a plain
    // copy.
    if (step <= 0 || sourceCount == 0)
        return;
    const long long s0 = in->start;
    const long long s1 = s0 + static_cast<long long>(sourceCount - 1) * step;
    const long long tableEnd = Spin2Spex_tbl.end;
    const long long tableStart = Spin2Spex_tbl.start;
    // A spectrum that does not overlap 380-780 nm is returned uncorrected.
    if (s1 < tableStart || s0 > tableEnd)
        return;
    // The walk moves at the spectrum's step but never finer than the table's 5 nm.
    const long long ws = std::max(step, 5);
    // A 10 nm spectrum reads every second 5 nm entry; any other step advances the table by one
    // entry per position.
    const int tableAdvance = step == 10 ? 2 : 1;
    const int tableCount = (Spin2Spex_tbl.end - Spin2Spex_tbl.start) / Spin2Spex_tbl.step + 1;

    long long ti = 0;
    long long si = 0;
    // The walk runs from the lower start to the lower end, so samples above 780 nm are never
    // visited and keep their copied values.
    const long long lo = std::min(s0, tableStart);
    const long long hi = std::min(s1, tableEnd); // nothing is written beyond
    for (long long h = lo; h <= hi; h += ws) {
        if (h >= tableStart && h <= tableEnd && h >= s0 && h <= s1 && ti < tableCount && si < sourceCount) {
            const float k = Spin2Spex_tbl.values[ti];
            // Removes k percent: at 3.60, a sample of 50 becomes 50 × 96.4 / 100 = 48.2.
            out->values[si] = (100.0 - k) * in->values[si] / 100.0;
        }
        // Each index starts counting only once the walk has reached its own range, so ti stays 0
        // below 380 nm and si stays 0 below the spectrum's start.
        if (h >= tableStart)
            ti += tableAdvance;
        if (h >= s0)
            ++si;
    }
}
