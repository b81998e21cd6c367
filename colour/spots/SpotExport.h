#pragma once

class CollectData;
class SpSpotProcess;

// A computed tint model written back as spot-list patches: one row per control point of its
// paper, grey and black curves ("PAPER_%d", "GREY_%d", "BLACK_%d" with the point's tint cut
// to a whole number), each a copy of the model's first patch carrying the curves' control
// values as its spectrum. Such rows read again as a spot list.

// Grows set by the model's rows and fills them: the growing's status; -32756 for a model
// without curves.
short AppendMixParams(const SpSpotProcess* model, CollectData* set);
// Writes the model's rows as a measurement file (replaced whole or not at all): 0, -1 when the
// file cannot be written, -32756 for a grid the measurement reader refuses or a model without
// curves, -32757 for spectra of more bands than a file holds beside the name and control columns.
short ExportMixParams(const SpSpotProcess* model, const char* path);
// Grows set by the model's patches as they were read (its measured rows, with the labels and
// spectra of the file), in their order: the growing's status; -32756 for a model without
// patches.
short AppendMeasuredRows(const SpSpotProcess* model, CollectData* set);
// Writes a set of such rows the same way.
short SaveMixParams(CollectData* set, const char* path);
