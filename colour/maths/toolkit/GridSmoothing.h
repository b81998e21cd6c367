#pragma once

#include "colour/maths/records/Spectrum.h"

class CollectData;

// Smoothing and blending of the C x M x Y grids of a CMYK chart, one grid per K level as
// CollectData::mGetKLevels finds them (n values per axis, the strides in the level's first
// patch). A node's value is its Lab, or its spectrum when the set has spectra; neighbours are
// weighted as the linear interpolation between them, so data linear in the device values stays
// as it is. After spectra change, XYZ and Lab are recomputed under illuminant (a record without
// spectrum: the default colorimetry).
// Statuses: those of mCopy and mGetKLevels; -32756 for two equal neighbouring grid values on a
// level's first line, or a grid that reaches beyond the set.

// Writes into *out a copy of src whose inner nodes are the mean of themselves and of the
// estimates of their neighbours (in the plane of a face for face nodes, along the edge for edge
// nodes; corners stay).
short Smooth3DGrids(CollectData* src, CollectData** out, SPECTRUM* illuminant);

// Smooths set in place along one axis (0 C, 1 M, 2 Y; else -32756 with nothing changed), the
// ends of each line staying.
short SmoothDim_Grid(CollectData* set, int axis, SPECTRUM* illuminant);

// Pulls each grid node of dst towards ref's node at the same place by weight, less for nodes
// further apart than threshold (the shift stays about weight * threshold) and fading out towards
// the neutral axis (chroma below 4). A node marked by the wedge smoother is passed over once and
// loses the mark.
short Blend3DGrids(CollectData* dst, CollectData* ref, float weight, float threshold, SPECTRUM* illuminant);
