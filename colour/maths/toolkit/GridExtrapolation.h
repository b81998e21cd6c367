#pragma once

#include "colour/maths/records/Spectrum.h"

class CollectData;
class Curves;

// Extrapolation of the C x M x Y grids of a CMYK chart (one per K level, as
// CollectData::mGetKLevels finds them) beyond the printed range: a new lowest level below 0 and
// a new highest level above 100 per axis, filled linearly from the grid's border, after which
// device values and curves are rescaled so that the enlarged range reads 0..100 again.

// Writes into out's patch target a copy of src's patch source with the device values tC..tK and
// its Lab (or spectrum, held at 0 and above) extrapolated from source through neighbour by the
// ratio of the device distances source-target and source-neighbour. Nothing is written when
// target's device values equal source's, or when an index lies outside its set.
void ExtrapolatePatch(CollectData* src, CollectData* out, int source, int neighbour, int target, float sC, float sM,
                      float sY, float sK, float nC, float nM, float nY, float nK, float tC, float tM, float tY,
                      float tK);

// Fills the new outer shell of every level of out (enlarged K-level table and old nodes already in
// place) from data's grids; shifted says that a new lowest level exists; reserved has no effect.
// -1 for a level without start, without values or reaching beyond data or out.
short extrap(CollectData* data, CollectData* out, float lo, float hi, bool shifted, bool reserved);

// The whole operation: a negative lo is first narrowed (bisection to 0.5) to the lowest level at
// which the extrapolated paper stays at L* 100 or below; out receives the enlarged grids, lins[0]
// to lins[2] their rescaled outputs (tables not recomputed), and the device values of a set
// that is not RGB the rescaled C, M and Y. mGetKLevels's status, -32756 for lo above 0, hi below
// 100 or grids that are not complete cubes of at least 2 values (nothing changed), 0 when
// nothing is extended, else extrap's status.
short PerformExtrapolation(CollectData* data, CollectData*& out, Curves** lins, SPECTRUM* illuminant, float& lo, float hi);

// The level values of one K level (the Y device values of its first n patches, n the level's
// M run) into a new array (a previous one is released). -1 for a level without start or values.
short SetupCMYLevels(CollectData* set, int level, float*& values, int& n);
