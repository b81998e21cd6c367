#pragma once

#include "colour/maths/files/ReferenceHeader.h"

#include <cstddef>

class Curves;

// Readers of optional header items of measurement files (".CIEX" files are undone first).
// Each reads the file whole and returns 0, -1 when the file cannot be read or the item is
// missing, or -108 out of memory, unless stated otherwise.

// Zeroes header, then fills it from the keywords before the first data block (a later line
// with the same keyword wins). 0 whether or not any keyword was found.
short CollectTheHeader(const char* path, CD_refHdr* header);

// Copies into name (NUL-terminated, at most nameSize - 1 characters) the first word of the
// value of "COLOR_CHANNEL_<channel + 1>" found within the file's first 5000 bytes. -1 also when
// the word does not fit (name then holds an empty text).
short CollectTheChannel(const char* path, short channel, char* name, std::size_t nameSize);

// The chart's NUMBER_ROWS and a later NUMBER_COLUMNS; each is stored as it is read. -1 when
// either is missing or carries no integer.
short CollectTargetDims(const char* path, int* rows, int* columns);

// Reads the tone curves of a LINEARIZATION block (sub-blocks CYAN, MAGENTA, YELLOW and, with
// withBlack, BLACK, each a line of inputs and a line of outputs) into curves[0..3] and
// recomputes each curve read. 0 when cyan, magenta and yellow were read, or when the file has
// no such block before its data (the curves are then untouched); -1 for a block without them,
// a value that is no number, more than 101 values on a line, or input and output lines of
// different lengths (that curve is then untouched).
short CollectTheLin(const char* path, Curves** curves, bool withBlack);
