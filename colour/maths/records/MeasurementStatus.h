#pragma once

// Status codes of the measurement library (16-bit signed; 0 is success).
constexpr short kStatusOk = 0;
constexpr short kStatusFileError = -1;    // a file cannot be opened, read or written
constexpr short kStatusCurveLength = -99; // tone-curve table length below 1
constexpr short kStatusOutOfMemory = -108;
constexpr short kStatusRampNotSolid = -32755;   // last patch of a ramp set is not the solid
constexpr short kStatusUnusableData = -32756;   // data the operation cannot use
constexpr short kStatusTooManyColumns = -32757; // more columns than a measurement file may name
constexpr short kStatusBadFirstPatch = -32758;  // first CMYK patch is neither paper nor solid
constexpr short kStatusTooManyKLevels = -32760; // more K levels than the table holds
constexpr short kStatusNoPatches = -32761;      // no patches, or no measured values needed
constexpr short kStatusBadIndex = -32764;       // patch index out of range
constexpr short kStatusWrongSpace = -32765;     // wrong colour space or spectral sampling
constexpr short kStatusNoColorimetry = -32766;  // neither XYZ nor Lab values
constexpr short kStatusCountMismatch = -32767;  // corresponding sets differ in patch count
