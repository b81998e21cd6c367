#pragma once

class CollectData;

// Finds, per K level of a CMYK chart (levels in rising K, whatever the chart's order), a
// complete C x M x Y grid through 0 and 100 of the values the level uses most, and appends each
// grid found to *out (C slowest, Y fastest), writing from index *next on and advancing *next.
// Levels of fewer than 8 patches and levels without such a grid give nothing. -32760 for more
// than 99 K values (nothing appended); -32756 for more than 99 device values in one level
// (earlier grids stay) or a *next outside *out; -108 out of memory.
short FindKLevels(CollectData** in, CollectData** out, int* next);

// Drops patches of *set until each patch d of *set carries the label (first character and the
// number after it) of *ref's patch d; *set then has *ref's count. -32767 when a label of *ref is
// not found at or after its position (*set is then left empty, its patches still allocated).
short AlignLabels(CollectData** set, CollectData** ref);

// Device channels of a device code: 5 to 8 for '5CLR' to '8CLR', 4 for 'CMYK', 3 otherwise.
short NumberOfChannels(int code);
