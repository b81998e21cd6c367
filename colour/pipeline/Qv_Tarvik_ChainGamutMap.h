#pragma once

#include "colour/profiles/match/Qv_TransformCache.h"

#include <QImage>

#include <functional>
#include <vector>

class Qv_ColorImageIF;
class Qv_ColorProfileIF;

// The gamut-warning map of a chain of ICC profiles (MonoLSB, one bit a pixel): a pixel is
// marked when the chain's rendering into its last profile has a channel at 0 or full and that
// rendering, read back into CIELab, lies more than the threshold (CIEDE2000) from the source
// colour. Both colours are taken into CIELab at the intent of the chain's last link, so that
// at absolute colorimetric intent the source is compared with the rendering as it prints,
// paper white included.
//
// The rendering and both conversions to CIELab are the exact floating-point ones, never the
// precalculated tables: a table built once per chain holds the exact difference and rendering
// at its nodes, and how far interpolating them errs in each cell (found the first time a pixel
// falls in the cell); it settles the pixels it can tell clearly to be on one side of the
// threshold and clipped or not, and the others get the exact conversions. One banded pass over the image, on up to `threads` threads, with
// scratch buffers kept between calls.
namespace Qv_Tarvik_ChainGamutMap {

// Null when the chain cannot be converted, its last profile is not RGB or CMYK, the source's
// samples are neither bytes nor 16-bit words, or `cancelled` said yes. `slow`, when given, is
// called once before the long part of a map that is not quick to make: the first of a chain,
// whose table is built first, or one whose every pixel takes the exact conversions.
QImage create(const Qv_ColorImageIF& source, const std::vector<Qv_ChainLink>& chain,
              const Qv_ColorProfileIF& lab, double threshold, int threads,
              const std::function<bool()>& cancelled = {}, const std::function<void()>& slow = {});

// The same map with the table laid over `source`, but the pixels it cannot settle judged from
// `exactSource` (of the same size) through `exactChain`: the same colours in the encoding of
// another first profile, the chains' other links the same. A wider encoding's table can settle
// colours the exact encoding holds but no table over it would; `encodingError` (CIEDE2000) is
// what the two encodings may disagree by about a colour, added to what the table is trusted to.
QImage create(const Qv_ColorImageIF& source, const std::vector<Qv_ChainLink>& chain,
              const Qv_ColorImageIF& exactSource, const std::vector<Qv_ChainLink>& exactChain,
              double encodingError, const Qv_ColorProfileIF& lab, double threshold, int threads,
              const std::function<bool()>& cancelled = {}, const std::function<void()>& slow = {});

// The chain from the source to CIELab that gives the colour a chain into its last profile is
// compared with: the last link's intent, and at absolute intent the media white the chain
// carries into that link.
std::vector<Qv_ChainLink> sourceToLab(const std::vector<Qv_ChainLink>& chain, const Qv_ColorProfileIF& lab);

} // namespace Qv_Tarvik_ChainGamutMap
