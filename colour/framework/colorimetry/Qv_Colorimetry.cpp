/*
 * Out-of-line defaulted destructors and constructor for the colorimetry interface and its one
 * implementation.
 */
#include "colour/framework/colorimetry/Qv_Colorimetry.h"

Qv_ColorimetryIF::~Qv_ColorimetryIF() = default;

Qv_Colorimetry::Qv_Colorimetry() = default;

Qv_Colorimetry::~Qv_Colorimetry() = default;
