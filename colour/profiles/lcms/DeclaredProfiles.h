#pragma once

class Qv_ColorProfileIF;

// ICC profiles made by Little CMS for what a file declares of its colours without embedding a
// profile. Each white is adapted to D50 as Little CMS adapts it (Bradford), so that the
// profiles convert as those of other programs made from the same numbers. Null where Little
// CMS cannot make one.
namespace DeclaredProfiles {

// Grey with sRGB's tone curve at the D50 white: a grey file that declares sRGB.
Qv_ColorProfileIF* srgbGrey();

// Grey whose samples were encoded with the exponent gamma (decoded by 1 / gamma), D50 white.
Qv_ColorProfileIF* grey(double gamma);

// RGB of the white and primaries given as x, y pairs (white, red, green, blue), each channel
// encoded with the exponent gamma (decoded by 1 / gamma). `primariesOfFile` says in the
// profile's description whether they are the file's own or sRGB's.
Qv_ColorProfileIF* rgb(double gamma, const double whiteRedGreenBlue[8], bool primariesOfFile);

} // namespace DeclaredProfiles
