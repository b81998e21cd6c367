#pragma once

#include "colour/maths/records/CollectData.h"

#include <cstdint>

// The rules the profiling toolkit's extraction routines share: preparing an output set,
// appending a patch to it, taking device values and measured L*a*b* into it.

// True when the patch's control tag begins with tag.
bool controlBegins(const G_COLOR& patch, const char* tag);

// Gives out the device space and channel count of ref, Lab as measurement space, 3 PCS values.
void prepareOutput(const CollectData* ref, CollectData* out);

// Grows out by one cleared record (a set with spectra keeps its first record's sampling in it)
// and hands back the new record's index. -108 out of memory.
short appendPatch(CollectData* out, int* index);

// Device slots a device space carries into an output set: 3 for RGB and CMY, 4 for CMYK, 0
// for any other space.
int deviceSlots(std::uint32_t space);

// Copies the first slots device values; -32756 for slots 0.
short copyDeviceValues(int slots, const G_COLOR& from, G_COLOR* to);

// CMY percent on the RGB scale, 255 - 2.55 v.
float cmyToRgbScale(float v);

// Stores lab (and the XYZ derived from it) into out's patch at index, with from's name and
// control; the id becomes the index.
void completePatch(CollectData* out, int index, const G_COLOR& from, LABCol lab);

// Appends patch i of ref to out with slots device values and meas's L*a*b* of patch i.
// -32756, -32764, -32766 or -108 as the rules give them.
short appendMeasuredPatch(const CollectData* ref, const CollectData* meas, int i, int slots, CollectData* out);
