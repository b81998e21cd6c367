#pragma once

#include <string>
#include <vector>

namespace aaAaa {

// One control point of an editable curve.
struct aaPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

// The least distance in x the editor keeps between two points it places, in the units of the
// curve's box (one level of the 0..255 scale). A curve file may hold points closer than this;
// they are kept as read, since the file writes every point with the precision it is held in.
constexpr float minPointSpacing = 1.0f;

// An editable curve: the points the user places, the box evaluation may be limited to, and the
// colour it is drawn in. A plain record, copied by value.
struct aaSpline
{
    std::string name;
    // In order of strictly increasing x: the editor places them so, and a curve file that does
    // not is refused.
    std::vector<aaPoint> points;
    bool clamp = false;
    float minX = 0.0f;
    float maxY = 0.0f;
    float maxX = 0.0f;
    float minY = 0.0f;
    float color[3] = {0.0f, 0.0f, 0.0f};
};

} // namespace aaAaa
