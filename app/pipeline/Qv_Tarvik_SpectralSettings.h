#pragma once

#include "colour/pipeline/Qv_Tarvik_SpectralPixel.h"

#include <QString>

// The light of spectral images as an image's set-up and the program's illuminants folder give
// it: the part of the spectral pixel reading that knows the program.
namespace Qv_Tarvik_SpectralPixel {

// The light of an image whose set-up holds the given observer (an entry of the colorimetry's
// observer list; one the weighting tables lack weighs as 2°, and under a table light as D50 and
// 2°) and illuminant (an entry of its illuminant list), with its light file (may be null). Each
// collection's set-up, and each hot folder's, holds its own observer: the screen, the
// densitometer, the fixed points, the export and the hot folders all take it from there, never
// from a setting shared by every collection.
SpectralLight lightFor(int observer, int illuminant, const SPECTRUM* lightFile);

// A new spectrum read from the first readable file of the illuminants folder (sorted by name)
// whose name without its last suffix is exactly name; null when none is found or it does not
// read. The caller deletes it.
SPECTRUM* loadIlluminantSpectrum(const QString& name);
// The same, saying in *why (when given) why there is none for a name that is not empty: no file
// of that name is in the folder, or the one there is cut short, cannot be read or holds no
// spectrum. *why is emptied when the spectrum is read, and for an empty name.
SPECTRUM* loadIlluminantSpectrum(const QString& name, QString* why);

// The light file that a spectral set-up of that observer, illuminant and light name weighs its
// spectra under, read as loadIlluminantSpectrum reads it: null, with *why empty, where it weighs
// under none (it names no file, or its observer and illuminant are weighed from the tables, which
// come first); null, with *why saying why, where the file it names cannot serve. The work that
// would weigh under that file fails with the reason, never weighing under another light.
SPECTRUM* lightFileFor(int observer, int illuminant, const QString& name, QString* why);

} // namespace Qv_Tarvik_SpectralPixel
