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
