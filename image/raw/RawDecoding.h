#pragma once

#include <libraw/libraw.h>

// LibRaw's progress handler for a load by an ImageReader (`data`): reports the decoding stages
// to the reader's hooks and answers whether to stop (non-zero cancels).
int libRaw_progressCallback(void* data, LibRaw_progress stage, int iteration, int expected);

// Integer factor that brings the longer side of a processed image below 4000 pixels.
int rawDecimationFactor(int width, int height);

// Copies the processed image of `decoder` into `scan0`, keeping every n-th row and column
// (those numbered n - 1, 2n - 1, ...; n = decimation, below 1 taken as 1) and applying the
// image's flip; rows are `stride` bytes apart, samples 8 or 16 bits as output_bps says, colours
// reversed when `bgr` is set. Returns 0, or LIBRAW_OUT_OF_ORDER_CALL before processing.
// The decoder must run with a linear 16-bit output curve (gamm 1/1, no_auto_bright), for which
// LibRaw's output curve is the identity.
int copyMemImageDecimated(const LibRaw& decoder, void* scan0, int stride, int bgr, int decimation);
