#pragma once

// A counted list of floats; values is malloc'ed by the routine that fills it and released by
// the caller with free.
struct FLOAT_ARRAY
{
    short count;
    float* values;
};
