/*
 * Builds an Image's preview pictures from its raw samples. createPixmapFromRawImage draws every
 * pixel into an RGB32 picture, mixing inks through nColor2RGB for separated images and scaling
 * channels to 8 bits for RGB ones. For 16-bit camera raw data it also draws a second picture,
 * stretched between each channel's minimum and maximum with a 1/2.2 gamma. convertToPrettyColor
 * applies the same stretch to values given as fractions, and answers false unless prettyValid was
 * set.
 */
#include "image/core/Image.h"

#include "image/preview/nColor2RGB.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

namespace {

// Sample c of pixel (x, y) as a fraction 0..1 of its type's full scale; a channel the image
// does not have reads as 0.
double fraction(const RawImage& raw, uint x, uint y, uint c)
{
    if (c >= raw.getChannels())
        return 0.0;
    // Type 1 is divided by 255 and type 2 by 65535; type 3 values are taken as fractions already
    // and are only clamped.
    switch (raw.getSampleType()) {
    case 1: return raw.getValue8(x, y, c) / 255.0;
    case 2: return raw.getValue16(x, y, c) / 65535.0;
    case 3: {
        const double v = raw.getValue32(x, y, c);
        return v > 0.0 ? std::min(v, 1.0) : 0.0;  // also for a value that is not a number
    }
    default: return 0.0;
    }
}

int to8(double v)
{
    // The negated test also catches a value that is not a number. Rounding is to the nearest step:
    // 0.5 gives floor(128.0) = 128.
    if (!(v > 0.0))
        return 0;
    return v >= 1.0 ? 255 : int(std::floor(v * 255.0 + 0.5));
}

} // namespace

void Image::createPixmapFromRawImage()
{
    const RawImage& raw = m_pixels;
    ImagePreviews& p = m_previews;
    // Sample type 0 gives a 0 by 0 picture, so the row loop never runs.
    const uint width = raw.getSampleType() ? raw.getWidth() : 0;
    const uint height = raw.getSampleType() ? raw.getHeight() : 0;
    QImage first(int(width), int(height), QImage::Format_RGB32);
    QImage second;

    int minimum[3] = {0, 0, 0};
    int maximum[3] = {0, 0, 0};
    // The stretch is set up only when getMinMax succeeds for all three channels; otherwise second
    // stays null and no stretched line is drawn.
    if (m_header.cameraRaw && raw.getSampleType() == 2 && raw.getMinMax(minimum, maximum, 3)) {
        for (int c = 0; c < 3; ++c) {
            p.prettyBlack[c] = minimum[c];
            p.prettyWhite[c] = maximum[c];
            // A flat channel has no range to stretch: it stays at its black level.
            p.prettyScale[c] = maximum[c] > minimum[c] ? 1.0 / double(maximum[c] - minimum[c]) : 0.0;
        }
        p.prettyGamma = 1.0 / 2.2;
        p.prettyValid = true;
        second = QImage(int(width), int(height), QImage::Format_RGB32);
    }

    // Four inks given as 8-bit RGB, one for each of the first four channels of a separated image,
    // in order.
    nColor2RGB inks(4);
    inks.setPrimary(0, 0, 255, 255);
    inks.setPrimary(1, 255, 0, 255);
    inks.setPrimary(2, 255, 255, 0);
    inks.setPrimary(3, 40, 40, 40);
    const uint channels = raw.getChannels();
    bool reported = false;

    for (uint y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(first.scanLine(int(y)));
        QRgb* prettyLine = second.isNull() ? nullptr : reinterpret_cast<QRgb*>(second.scanLine(int(y)));
        for (uint x = 0; x < width; ++x) {
            if (m_header.kind == ImageKind::Separated) {
                double coverage[4];
                for (uint c = 0; c < 4; ++c)
                    coverage[c] = fraction(raw, x, y, c);
                int r = 0, g = 0, b = 0;
                inks.convert(coverage, r, g, b);
                line[x] = qRgb(r, g, b);
            } else if (m_header.kind == ImageKind::Rgb) {
                // A channel the image lacks repeats its last one (grey).
                const uint c1 = std::min(1u, channels - 1), c2 = std::min(2u, channels - 1);
                if (raw.getSampleType() == 1) {
                    line[x] = qRgb(raw.getValue8(x, y, 0), raw.getValue8(x, y, c1), raw.getValue8(x, y, c2));
                } else if (raw.getSampleType() == 2) {
                    // Shifting right by 8 keeps the high byte, so 0xABCD shows as 0xAB.
                    line[x] = qRgb(raw.getValue16(x, y, 0) >> 8, raw.getValue16(x, y, c1) >> 8,
                                   raw.getValue16(x, y, c2) >> 8);
                    // The stretch reads channels 0 to 2 directly, so it needs all three.
                    if (prettyLine && channels >= 3) {
                        int v[3];
                        for (uint c = 0; c < 3; ++c) {
                            const double base = (raw.getValue16(x, y, c) - p.prettyBlack[c]) * p.prettyScale[c];
                            v[c] = to8(std::pow(std::max(0.0, base), p.prettyGamma));
                        }
                        prettyLine[x] = qRgb(v[0], v[1], v[2]);
                    }
                } else {
                    line[x] = qRgb(to8(fraction(raw, x, y, 0)), to8(fraction(raw, x, y, c1)),
                                   to8(fraction(raw, x, y, c2)));
                }
            } else {
                // reported limits the debug message to one per call.
                if (!reported)
                    qDebug("an image of a kind the preview does not draw");
                reported = true;
                line[x] = qRgb(0, 0, 0);
            }
        }
        // Progress runs linearly from m_progressScale to m_progressEnd. With 0.5 and 1.0 and 100
        // rows, finishing row 49 reports 0.75.
        m_hooks.report(m_progressScale + double(y + 1) / double(height) * (m_progressEnd - m_progressScale));
        if (m_hooks.cancelRequested())
            return;
    }
    p.pixmap = first;
    p.prettyPixmap = second;
}

bool Image::convertToPrettyColor(double* values, int count) const
{
    const ImagePreviews& p = m_previews;
    // count must lie in 0..3 and not exceed the channel count. A count of 0 returns true and
    // changes nothing.
    if (count > 3 || count < 0 || !values || !p.prettyValid || m_pixels.getChannels() < count)
        return false;
    // A value below the black level gives 0, not the power of a negative number.
    for (int c = 0; c < count; ++c)
        values[c] = std::pow(std::max(0.0, (values[c] * 65535.0 - p.prettyBlack[c]) * p.prettyScale[c]), p.prettyGamma);
    return true;
}
