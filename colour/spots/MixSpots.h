#pragma once

#include "colour/maths/records/ColourRecords.h"

#include <vector>

class SpSpotProcess;

// Predicts the colour of spots overprinted on the paper, pixel by pixel. Each spot is a layer
// with, per wavelength, an own reflection, a transmission and an exponent taken from its tint
// curves at the pixel's tint; laid over an underlying reflectance R it gives
// own + transmission * R^exponent, chosen so that one layer gives exactly its tint on paper
// over the paper and its tint over grey over the grey background. Spots are laid down in
// model order, starting from the paper of models[0], on models[0]'s wavelength grid.
//
// tints: count values a pixel (percent; only values above 0 take part, values above 100 count
// as 100); out[p] receives the Lab (D50, 2°) of pixel p, for min(pixels, out.size()) pixels.
// A null model, or one without a curve at a wavelength, leaves that layer out. Reads the
// computed models and nothing else, so threads may share them. 0; -1 without models[0];
// -108 when the call's working memory cannot be had.
short MixSpots(SpSpotProcess* const* models, const float* tints, std::vector<LABCol>& out, short count, int pixels);
