#pragma once

#include "colour/pipeline/Qv_Tarvik_SpectralPixel.h"

#include <QString>

// The light of spectral images as the program's settings and its illuminants folder give it:
// the part of the spectral pixel reading that knows the program.
namespace Qv_Tarvik_SpectralPixel {

// The observer of every colour computation on spectra (the screen, the densitometer, the export,
// the hot folders): the "defaultObserver" setting; 0 where the program has no settings.
int observer();

// The light of an image with the given illuminant setting (an entry of the colorimetry's
// illuminant list) and light file (may be null), under the observer of the settings.
SpectralLight lightFor(int illuminant, const SPECTRUM* lightFile);

// A new spectrum read from the first readable file of the illuminants folder (sorted by name)
// whose name without its last suffix is exactly name; null when none is found or it does not
// read. The caller deletes it.
SPECTRUM* loadIlluminantSpectrum(const QString& name);

} // namespace Qv_Tarvik_SpectralPixel
