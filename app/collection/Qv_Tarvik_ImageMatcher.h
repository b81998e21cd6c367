#pragma once

#include <QImage>
#include <QWidget>

class Qv_ColorImageIF;

// The tab of one image in a collection window.
class Qv_Tarvik_ImageMatcher : public QWidget
{
    Q_OBJECT

public:
    // Every pixel whose map bit is set takes `colour`; nothing happens for a null map or one of
    // another size.
    static void applyGamutWarningMap(const QImage& map, QImage& image, const unsigned& colour);
    // One bit per pixel of `target` (MonoLSB): set where a channel of the target is clipped (0 or
    // its maximum) and the CIEDE2000 difference between the two 16-bit Lab images exceeds the
    // threshold. Null when the images do not fit together or the target is neither RGB nor CMYK.
    static QImage createGamutWarningMap(const Qv_ColorImageIF& labSource, const Qv_ColorImageIF& labTarget,
                                        const Qv_ColorImageIF& target, double threshold);
};
