#pragma once

// What dialogs and workers see of one spot's tint model. Models live inside their spot list;
// a pointer obtained from the list is never deleted by the caller.
class SpSpotProcessIF
{
public:
    virtual ~SpSpotProcessIF() = default;

    // The opacity the model derived from its tint ramps: 0 or more, not limited above.
    virtual float mGetDefaultOpacity() const = 0;
    // Sets the opacity factor to 1 + percent / 100 and recomputes the model; the status of
    // that computation.
    virtual short mIncOpacity(float percent) = 0;
};
