#pragma once

class CollectData;

// Pairing and editing of the parallel reference (device values, names, control tags) and
// measured sets of a chart.

// Gives meas the channels and control tags of ref, patch by patch, and ref's device space and
// channel count; a meas without measurement space keeps its own colorimetric code as one.
// -32767 when the counts differ (nothing changed).
short MergeData(CollectData* ref, CollectData* meas);

// Removes from ref, and at the same index from meas, every patch whose control tag begins with
// tag. Nothing happens for an empty tag. Always 0.
short RemoveControlPatches(CollectData* ref, CollectData* meas, char* tag);

// Removes n patches from index first on. -32764 when they are not all in the set; nothing
// happens for n <= 0.
short DeleteData(CollectData** set, int first, int n);

// Sorts an RGB, CMY or CMYK set by its device values (RGB by R, G, B; CMY and CMYK by their last
// channel first), keeping equal ones in order, and drops its grey-balance (GB) patches. Each
// patch's id becomes its index before the sort. -32765 for other device spaces (nothing changed);
// -108 out of memory.
short SortData(CollectData** set);
// MergeData of the two sets (its -32767 at once), then the sort of meas.
short SortData(CollectData** ref, CollectData** meas);
