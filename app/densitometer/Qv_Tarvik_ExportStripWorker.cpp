/*
 * Converts one band of image rows into Lab and writes it, three 16-bit words a pixel, into a
 * buffer that covers the whole image. process() reports a start, runs convertToLab() and then
 * sends a final report and finished(). Each row's active channels are read as percentages and
 * handed to the spot list to mix. A nonzero mix status stops the band and stays in _mixStatus, and
 * cancellation is checked before each row.
 */
#include "app/densitometer/Qv_Tarvik_ExportStripWorker.h"

#include "colour/spots/SpotListIF.h"
#include "image/core/RawImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

Qv_Tarvik_ExportStripWorker::Qv_Tarvik_ExportStripWorker(const RawImage& image, void* buffer, int channels, int firstRow,
                                                         int rows, SpotListIF* spotList, const bool* channelActive)
    : _image(image),
      _buffer(buffer),
      _channels(std::max(0, channels)),
      startY(firstRow),
      countY(rows),
      _spotList(spotList),
      _channelActive(new bool[size_t(std::max(1, _channels))])
{
    // A null flag array leaves every channel inactive, so those channels go to the mix as 0.
    for (int c = 0; c < _channels; ++c)
        _channelActive[c] = channelActive != nullptr && channelActive[c];
}

Qv_Tarvik_ExportStripWorker::~Qv_Tarvik_ExportStripWorker()
{
    delete[] _channelActive;
}

void Qv_Tarvik_ExportStripWorker::process()
{
    permille = 0;
    _mixStatus = 0;
    emit progress(startY, countY, 0, false);
    convertToLab();
    // permille is 1000 only when the last row reported it, so this final report is sent only for a
    // band that stopped early or had no rows.
    if (permille <= 999)
        emit progress(startY, countY, permille, true);
    emit finished();
}

void Qv_Tarvik_ExportStripWorker::requestCancel()
{
    _cancel.request();
}

bool Qv_Tarvik_ExportStripWorker::cancelled()
{
    // The program's stop reaches the bands directly: they run in threads it does not track.
    return _cancel.isSet();
}

namespace {
quint16 clampWord(int v, int low, int high)
{
    return quint16(std::min(high, std::max(low, v)));
}

// Nearest integer, halves upward; not-a-number gives 0, and the value is held to +-2^20 so the
// rounding cannot overflow.
int roundFinite(float v)
{
    if (!std::isfinite(v))
        return 0;
    return qRound(std::min(1048576.0f, std::max(-1048576.0f, v)));
}
} // namespace

void Qv_Tarvik_ExportStripWorker::convertToLab()
{
    // Returns without writing when the image has fewer channels than the band reads or the band
    // has no rows.
    if (!_buffer || !_spotList || _image.getSampleType() == 0 || _image.getChannels() < _channels || _channels < 1
        || countY <= 0)
        return;
    const int W = int(_image.getWidth());
    const int stride = _image.getChannels();
    const int type = _image.getSampleType();
    std::vector<float> values(size_t(W) * size_t(_channels));
    std::vector<LABCol> out(static_cast<size_t>(W));
    for (int y = 0; y < countY; ++y) {
        if (cancelled())
            break;
        const uint row = uint(startY + y);
        for (int x = 0; x < W; ++x) {
            for (int c = 0; c < _channels; ++c) {
                float v = 0.0f;
                if (_channelActive[c]) {
                    const size_t i = size_t(x) * size_t(stride) + size_t(c);
                    // The tints are taken at 8-bit precision.
                    int byte = 0;
                    if (type == 1)
                        byte = _image.getRow8(row)[i];
                    else if (type == 2)
                        byte = _image.getRow16(row)[i] >> 8;
                    else {
                        const float f = _image.getRow32(row)[i];
                        // Floats are held to 0..1 before scaling; 0.5 gives 128 and NaN gives 0.
                        byte = std::isnan(f) ? 0 : int(std::floor(std::min(1.0f, std::max(0.0f, f)) * 255.0f + 0.5f));
                    }
                    // Bytes become percentages: 255 gives 100, and 128 gives about 50.2.
                    v = float(byte) / 2.55f;
                }
                values[size_t(x) * size_t(_channels) + size_t(c)] = v;
            }
        }
        std::fill(out.begin(), out.end(), LABCol{0.0f, 0.0f, 0.0f});
        // A row that was not mixed is never written as colours: the band stops, and says why.
        _mixStatus = _spotList->mMixSpots(short(_channels), values.data(), 3, out);
        if (_mixStatus != 0)
            break;
        // Rows are addressed from the buffer's start, so bands working on different rows never
        // write to the same words.
        quint16* dst = static_cast<quint16*>(_buffer) + size_t(row) * size_t(W) * 3;
        for (int x = 0; x < W; ++x) {
            const LABCol& lab = out[size_t(x)];
            dst[3 * x] = clampWord(roundFinite(lab.L * 655.35f), 0, 65535);
            // a and b are stored as signed words in steps of 1/256. For example, an a of -10 gives
            // -2560, which is stored as 62976. Values beyond about +-128 are clamped.
            dst[3 * x + 1] = quint16(qint16(clampWord(roundFinite(lab.a * 256.0f) + 32768, 0, 65535) - 32768));
            dst[3 * x + 2] = quint16(qint16(clampWord(roundFinite(lab.b * 256.0f) + 32768, 0, 65535) - 32768));
        }
        // With 3 rows, progress goes 333, 666, 1000, and a report is sent only when the value
        // changes.
        const int p = ((y + 1) * 1000) / countY;
        if (p != permille) {
            permille = p;
            emit progress(startY, countY, p, false);
        }
    }
}
