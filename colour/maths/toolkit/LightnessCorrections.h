#pragma once

class CollectData;

// Corrections of the L* of every patch of a set (a* and b* stay); XYZ follows the new Lab
// unless the first patch holds no Lab (L* -1). Each returns 0.

// Through fixed tone curves (cubic splines): 0, 127, 255 to 0, 150, 255 on the 0..255 scale ...
short ACRCorrectLightnes(CollectData* set);
// ... and a 21-point curve.
short C1CorrectLightness(CollectData* set);
// A bias function: 0.5 changes nothing, lower values darken; results held to 0..100.
short BiasCorrectLightness(CollectData* set, float bias);
// L* = 100 (L* / 100)^gamma.
short GammaCorrectLightness(CollectData* set, double gamma);
