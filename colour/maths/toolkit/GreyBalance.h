#pragma once

class CollectData;

// Grey-balance data of a measured chart: the device values that come out neutral.

// Collects the chart's GB patches into out and replaces each group of them (the group size
// follows from the position of the first patch with three equal device values) by one record:
// the device values interpolated, by inverse distance, from the four patches nearest the neutral
// axis in the four a*b* quadrants, with L*a*b* (L* of the a+ b- winner, 0, 0). A group with an
// empty quadrant gives no record. out's count becomes the number of records.
short ExtractGrayBalData(CollectData* ref, CollectData* meas, CollectData** out);

// Collects the GB patches (CMY device values on the RGB scale, 255 - 2.55 v; the measured
// spectrum when meas has one) and, with withControls, one mean record of the LC patches and one
// of the BK patches, then sorts out by descending L*. -32764 when meas has fewer patches than
// ref.
short ExtractGrayBalScanData(CollectData* ref, CollectData* meas, CollectData** out, bool withControls);

// One record per group GB1, GB2, ... (the neutral patch of the group, or a chroma-weighted mean
// of the patches nearest the neutral axis in each a*b* quadrant; none when a quadrant has no
// patch of chroma below 100), plus the MAX patches, sorted by descending L*, a record within
// 2 L* of the one before it dropped. The flag has no effect.
short ExtractGrayBalScanData(CollectData* set, CollectData** out, bool flag);

// The patches whose measured a* and b* lie within tolerance of 0, in chart order.
short ExtractGrayScanData(CollectData* ref, CollectData* meas, CollectData** out, float tolerance);
