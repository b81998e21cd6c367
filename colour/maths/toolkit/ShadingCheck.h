#pragma once

class CollectData;

// Uneven illumination of a scanned chart of 14 columns by 10 rows (patch 14 * row + column).
// The chart description's light control patches (control tag containing "LC"; the patches 43,
// 46, 49, 87, 90 and 93 are made such) are kept and every other patch removed from ref, each
// kept patch carrying its scan patch's measured value (slot 1) in slot 3. When exactly 20 are
// kept, a natural two-dimensional spline through their slot-1 values on the grid of columns
// 0, 3, 6, 9, 13 by rows 0, 3, 6, 9 gives every scan patch its expected value in slot 3, and
// the ratio of measured to expected value of every LC scan patch but the first is written to
// the standard error stream. Always 0 (also when fewer or more than 20 patches are kept, with
// the scan set then unchanged).
short ShadeData(CollectData* ref, CollectData* scan);
