#pragma once

class CollectData;

// Compares set with ref over every pair of patches with the same device values (as many
// channels as ref's device space has): the mean CIE76 difference (not a number without any
// pair), the number of pairs, the largest difference and the ref index where it first occurs.
// Always 0.
short CompareToRef(CollectData* set, CollectData* ref, float* meanDE, int* pairs, float* maxDE, int* maxIndex);
