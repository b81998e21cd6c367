#include "colour/maths/spectral/ToneCurveMidpoints.h"

#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

// The tone curve samples each Bezier segment at the parameter values t = i / 100000 from 0 to 1
// (a segment after the first from its second sample: its first is the last of the segment
// before) and stores one table entry each time the curve's x passes the next entry; an entry is
// the mean of the samples since the previous entry together with that previous entry's value,
// so every entry depends on all before it. That dependence shrinks by the factor
// 1 / (samples per entry) with every entry, so replaying the samples of the last few entries
// before the one that is read, from an estimate of the entry where the replay starts, gives
// the same double value once the estimate's weight has fallen far below double precision.
// Which samples store which entry depends only on the number of control points, so that plan
// is made once per n; per spectrum only the heights of the samples in the replay are computed.

namespace {

constexpr long kTableLength = 65536;
constexpr double kOutMax = 65535.0;
constexpr int kMaxPoints = 60;
// The replay starts where the estimate's weight in the entry read is below this.
constexpr double kForgotten = 1e-18;

struct Basis
{
    double b0, b1, b2, b3;
};

// The samples of a segment of a table of this length.
constexpr long kSteps = 100000;

// Bernstein weights of every parameter value t = i / kSteps, i = 0..kSteps.
const std::vector<Basis>& samples()
{
    static const std::vector<Basis> all = [] {
        std::vector<Basis> v;
        v.reserve(kSteps + 1);
        for (long i = 0; i <= kSteps; ++i) {
            const double td = static_cast<double>(i) / static_cast<double>(kSteps);
            const double u = 1.0 - td;
            v.push_back({u * u * u, 3.0 * u * u * td, 3.0 * u * td * td, td * td * td});
        }
        return v;
    }();
    return all;
}

// The first sample of segment k: the segments after the first share their first with the last
// of the segment before, and take it once.
long firstSample(int k)
{
    return k > 0 ? 1 : 0;
}

// Control-point positions on the table, as the tone curve computes them (the product first).
double controlX(int k, int n)
{
    const float x = static_cast<float>(100.0 * k / (n - 1));
    return static_cast<double>(x) * static_cast<double>(kTableLength - 1) /
           (static_cast<double>(100.0f) - 0.0f);
}

struct SegmentPlan
{
    long first;    // first sample replayed
    long target;   // the sample whose store gives the entry read
    bool exact;    // the replay starts at the curve's start, with nothing summed
    std::vector<long> stores; // samples in (first, target] that store an entry
};

struct Plan
{
    std::vector<SegmentPlan> segments;
};

std::unique_ptr<Plan> makePlan(int n)
{
    const std::vector<Basis>& basis = samples();
    auto plan = std::make_unique<Plan>();
    double px[kMaxPoints];
    for (int k = 0; k < n; ++k)
        px[k] = controlX(k, n);

    long long j = static_cast<long long>(px[0]);
    std::vector<long> storeAt;
    std::vector<long long> storedEntry;
    for (int k = 0; k + 1 < n; ++k) {
        const double p0 = px[k], p3 = px[k + 1];
        const double a = p0 + 0.25 * (p3 - p0);
        const double b = p0 + 0.75 * (p3 - p0);
        const long long mid = (static_cast<long long>(k) * (kTableLength - 1) / (n - 1) +
                               static_cast<long long>(k + 1) * (kTableLength - 1) / (n - 1)) / 2;
        storeAt.clear();
        storedEntry.clear();
        for (long i = firstSample(k); i < static_cast<long>(basis.size()); ++i) {
            const Basis& w = basis[static_cast<std::size_t>(i)];
            const double x = w.b0 * p0 + w.b1 * a + w.b2 * b + w.b3 * p3;
            if (x > static_cast<double>(j) + 0.5) {
                storeAt.push_back(i);
                storedEntry.push_back(j);
                if (j < kTableLength)
                    ++j;
            }
        }
        std::size_t hit = 0;
        while (hit < storedEntry.size() && storedEntry[hit] != mid)
            ++hit;
        SegmentPlan seg{0, 0, true, {}};
        if (hit == storedEntry.size()) {
            // Cannot happen for 2..60 points (every segment spans over a thousand entries);
            // a plan without a target reads the unreached entry, which the curve sets to 0.
            seg.target = -1;
            plan->segments.push_back(seg);
            continue;
        }
        seg.target = storeAt[hit];
        std::size_t q = hit;
        double weight = 1.0;
        while (q > 0 && weight >= kForgotten) {
            const long inBucket = storeAt[q] - storeAt[q - 1]; // new samples + the carried value
            weight /= static_cast<double>(inBucket);
            --q;
        }
        // Only the first segment starts with nothing summed; a later one carries the samples of
        // the entry its start falls on from the segment before, and is replayed from an estimate
        // at its first store (which cannot weigh for 2..60 points either).
        if (q == 0 && weight >= kForgotten && k == 0) {
            seg.exact = true;
            seg.first = 0;
        } else {
            seg.exact = false;
            seg.first = storeAt[q];
        }
        for (std::size_t e = q; e <= hit; ++e)
            if (storeAt[e] > seg.first || (seg.exact && storeAt[e] >= seg.first))
                seg.stores.push_back(storeAt[e]);
        plan->segments.push_back(std::move(seg));
    }
    return plan;
}

const Plan& planFor(int n)
{
    static std::array<std::once_flag, kMaxPoints + 1> once;
    static std::array<std::unique_ptr<Plan>, kMaxPoints + 1> plans;
    std::call_once(once[static_cast<std::size_t>(n)], [n] { plans[static_cast<std::size_t>(n)] = makePlan(n); });
    return *plans[static_cast<std::size_t>(n)];
}

// The 16-bit table entry of a float-table value: limited to 0..65535, rounded half away from 0.
unsigned short entry16(double v)
{
    float f = static_cast<float>(v);
    if (!(f >= 0.0f))
        f = 0.0f;
    if (f > static_cast<float>(kOutMax))
        f = static_cast<float>(kOutMax);
    if (!(f > 0.0f))
        return 0;
    const double r = static_cast<double>(f) + 0.5;
    return r >= kOutMax ? 65535 : static_cast<unsigned short>(r);
}

} // namespace

void toneCurveMidpoints(const double* values, int n, double* mids)
{
    if (n < 2 || n > kMaxPoints)
        return;
    const Plan& plan = planFor(n);
    const std::vector<Basis>& basis = samples();

    double px[kMaxPoints], py[kMaxPoints];
    for (int k = 0; k < n; ++k) {
        px[k] = controlX(k, n);
        const float half = static_cast<float>(values[k] / 2);
        const float y = static_cast<float>(static_cast<double>(half) * (100.0f - 0.0f) / 100.0 + 0.0f);
        py[k] =
            (static_cast<double>(y) + 0.0f) * (kOutMax - 0.0f) / (static_cast<double>(100.0f) - 0.0f) + 0.0f;
    }

    for (int k = 0; k + 1 < n; ++k) {
        const SegmentPlan& seg = plan.segments[static_cast<std::size_t>(k)];
        if (seg.target < 0) {
            mids[k] = 0.0;
            continue;
        }
        const int before = k > 0 ? k - 1 : k;
        const int after = k + 2 < n ? k + 2 : k + 1;
        const double p0x = px[k], p3x = px[k + 1];
        const double a = p0x + 0.25 * (p3x - p0x);
        const double b = p0x + 0.75 * (p3x - p0x);
        const double d1 = p3x - px[before];
        const double d2 = px[after] - p0x;
        const double y0 = py[k], y3 = py[k + 1];
        const double y1 = d1 != 0.0 ? y0 + (y3 - py[before]) * (a - p0x) / d1 : y0;
        const double y2 = d2 != 0.0 ? y3 - (py[after] - y0) * (p3x - b) / d2 : y3;
        auto height = [&](long i) {
            const Basis& w = basis[static_cast<std::size_t>(i)];
            return w.b0 * y0 + w.b1 * y1 + w.b2 * y2 + w.b3 * y3;
        };

        double sum = 0.0;
        long count = 0;
        long i = seg.first;
        if (!seg.exact) {
            // The entry stored at the first sample: estimated by the height just before it.
            sum = height(i > 0 ? i - 1 : i);
            count = 1;
            ++i;
        }
        std::size_t nextStore = 0;
        double value = 0.0;
        for (; i <= seg.target; ++i) {
            if (nextStore < seg.stores.size() && seg.stores[nextStore] == i) {
                ++nextStore;
                const double v = count > 0 ? sum / static_cast<double>(count) : height(i);
                if (i == seg.target) {
                    value = v;
                    break;
                }
                count = 1;
                sum = v;
            } else {
                ++count;
                sum += height(i);
            }
        }
        mids[k] = entry16(value) / 655.35 * 2.0;
    }
}
