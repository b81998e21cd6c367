#pragma once

class CollectData;

// Moves to the end of the set (in the order moved) the patches outside its grid: single-colour
// ramp steps whose value no mixture uses, K ramp steps of a level without colour (CMYK), neutral
// patches whose first value no other patch uses, and repeats. *moved receives their number.
// RGB, CMY and CMYK sets only (else -32765).
short MoveSingleColors(CollectData** set, int* moved);
// MergeData of the two sets (its -32767 at once), then the move on meas.
short MoveSingleColors(CollectData** ref, CollectData** meas, long* moved);
