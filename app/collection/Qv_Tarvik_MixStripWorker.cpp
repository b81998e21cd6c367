/*
 * Mixes one horizontal strip of a raw multichannel image into RGB colours through a spot list,
 * writing only this strip's rows of a result image held by reference. process() resets the
 * progress state, runs mixStrip and then emits finished. progress carries the strip's first row,
 * its row count, a permille and a done flag. A cancel request, checked before each row, or a
 * nonzero mix status stops the strip early.
 */
#include "app/collection/Qv_Tarvik_MixStripWorker.h"

#include "colour/spots/SpotListIF.h"
#include "image/core/RawImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The active-channel copy is owned and freed by the worker; it has at least one element,
// zero-initialised, so a channel count of 0 still allocates.
Qv_Tarvik_MixStripWorker::Qv_Tarvik_MixStripWorker(const RawImage& image, QImage& result, int channels, int startY,
                                                   int countY, SpotListIF* spotList,
                                                   const bool* activeChannels)
    : QObject(nullptr), m_image(image), m_result(result), m_channels(std::max(0, channels)), m_startY(startY),
      m_countY(countY), m_spotList(spotList), m_activeChannels(new bool[std::max(1, m_channels)]())
{
    // With no array given, every channel stays inactive and all tints are 0.
    if (activeChannels)
        std::copy(activeChannels, activeChannels + m_channels, m_activeChannels);
}

Qv_Tarvik_MixStripWorker::~Qv_Tarvik_MixStripWorker()
{
    delete[] m_activeChannels;
}

void Qv_Tarvik_MixStripWorker::requestCancel()
{
    m_cancel.request();
}

bool Qv_Tarvik_MixStripWorker::isCancelled()
{
    // The program's stop reaches the strips directly: they run in threads it does not track.
    return m_cancel.isSet();
}

void Qv_Tarvik_MixStripWorker::process()
{
    // Both are reset so that a second run reports its own progress and status.
    m_permille = 0;
    m_mixStatus = 0;
    emit progress(m_startY, m_countY, 0, false);
    mixStrip();
    // Every strip reports its end exactly once: a strip that did all its rows did so with
    // 1000 in its last row.
    if (m_permille <= 999)
        emit progress(m_startY, m_countY, m_permille, true);
    emit finished();
}

void Qv_Tarvik_MixStripWorker::mixStrip()
{
    if (!m_spotList || m_image.getSampleType() == 0 || m_image.getChannels() < m_channels || m_countY <= 0 ||
        m_channels <= 0)
        return;
    const int width = int(m_image.getWidth());
    const bool wide = m_image.getBitsPerSample() > 8;
    const int imageChannels = m_image.getChannels();
    // Rows outside the result (a result of another size) are never written.
    const int lastRow = std::min(m_startY + m_countY, std::min(int(m_image.getHeight()), m_result.height()));
    if (m_result.width() < width || m_image.getSampleType() == 3)
        return;
    for (int y = 0; m_startY + y < lastRow; ++y) {
        if (isCancelled())
            return;
        const int row = m_startY + y;
        // Tints are pixel-major: pixel x's channel c sits at x * m_channels + c.
        std::vector<float> tints(size_t(m_channels) * size_t(width));
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < m_channels; ++c) {
                float tint = 0.0f;
                if (m_activeChannels[c]) {
                    const size_t index = size_t(x) * imageChannels + c;
                    // Samples become percent: 8-bit 255 gives 100, 16-bit 32768 gives 128 and then
                    // about 50.2.
                    const int v = wide ? m_image.getRow16(row)[index] / 256 : m_image.getRow8(row)[index];
                    tint = float(v / 2.55);
                }
                tints[size_t(x) * m_channels + c] = tint;
            }
        std::vector<RGBCol> triples(size_t(width), RGBCol{0.0f, 0.0f, 0.0f});
        // A row that was not mixed is never drawn as colours: the strip stops, and says why.
        m_mixStatus = m_spotList->mMixSpots(short(m_channels), tints.data(), 3, triples);
        if (m_mixStatus != 0)
            return;
        QRgb* out = reinterpret_cast<QRgb*>(m_result.scanLine(row));
        // Rounds halves up and clamps to 0..255; NaN gives 0, so 254.6 becomes 255 and -3 becomes
        // 0.
        auto byte = [](float v) {
            const double r = std::floor(double(v) + 0.5);
            return unsigned(r < 0.0 || std::isnan(r) ? 0.0 : r > 255.0 ? 255.0 : r);
        };
        for (int x = 0; x < width; ++x)
            out[x] = 0xFF000000u | byte(triples[size_t(x)].R) << 16 | byte(triples[size_t(x)].G) << 8 |
                     byte(triples[size_t(x)].B);
        // Counts finished rows: with 4 rows, y=0 gives 250 and y=3 gives 1000. Rows cut off by a
        // smaller image never reach 1000, so process() then reports the end.
        const int permille = (y * 1000 + 1000) / m_countY;
        if (permille != m_permille) {
            m_permille = permille;
            emit progress(m_startY, m_countY, m_permille, false);
        }
    }
}
