#include "app/collection/Qv_Tarvik_ImageMatcher.h"

// What makes an image tab show its result again: the gamut warning switched on or off, and a
// new monitor profile.

void Qv_Tarvik_ImageMatcher::setShowGamutWarning(bool show)
{
    if (show == _result.showGamutWarning)
        return;
    _result.showGamutWarning = show;
    // The map is made only while it is shown: a result made without it is made again.
    if (show && !_result.hasMap && !_result.image.isNull())
        _result.timer.start();
    showResult();
}

void Qv_Tarvik_ImageMatcher::updateGamutWarning()
{
    if (_result.showGamutWarning)
        showResult();
}

void Qv_Tarvik_ImageMatcher::catchMonitorProfileChanged()
{
    if (!setZoomToFullSize())
        _result.timer.start();
}
