/*
 * Keeps its own copies of up to three 16-bit lookup tables and draws each as a polyline across the
 * contents rectangle. setLut replaces a channel's copy, and clearLut, clearLuts and the destructor
 * free it; each change schedules a repaint. paintEvent samples each table once per pixel column
 * and scales entries so that the table's range lands on the top row.
 */
#include "app/collection/Qv_Tarvik_CurveEditor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
bool validChannel(int channel)
{
    return channel >= 0 && channel < Qv_Tarvik_CurveEditor::cChannels;
}

// Nearest integer, halves upward.
int roundHalfUp(double v)
{
    return static_cast<int>(std::floor(v + 0.5));
}
} // namespace

Qv_Tarvik_CurveEditor::Qv_Tarvik_CurveEditor(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

Qv_Tarvik_CurveEditor::~Qv_Tarvik_CurveEditor()
{
    clearLuts();
}

const quint16* Qv_Tarvik_CurveEditor::lut(int channel) const
{
    return validChannel(channel) ? _luts[channel] : nullptr;
}

size_t Qv_Tarvik_CurveEditor::lutSize(int channel) const
{
    return validChannel(channel) ? _lutSizes[channel] : 0;
}

size_t Qv_Tarvik_CurveEditor::lutRange(int channel) const
{
    return validChannel(channel) ? _lutRanges[channel] : 0;
}

void Qv_Tarvik_CurveEditor::setLut(int channel, const quint16* lut, size_t lutSize, size_t lutRange)
{
    if (!validChannel(channel))
        return;
    if (lut == nullptr)
        lutSize = 0;
    // For example, a table {0, 512, 1023} gets range 1023; an all-zero table keeps range 0, and
    // paintEvent then skips it.
    if (lutRange == 0 && lutSize != 0)
        lutRange = *std::max_element(lut, lut + lutSize);
    delete[] _luts[channel];
    _luts[channel] = nullptr;
    if (lutSize != 0) {
        _luts[channel] = new quint16[lutSize];
        std::copy(lut, lut + lutSize, _luts[channel]);
    }
    _lutSizes[channel] = lutSize;
    _lutRanges[channel] = lutRange;
    update();
}

void Qv_Tarvik_CurveEditor::clearLut(int channel)
{
    if (!validChannel(channel))
        return;
    delete[] _luts[channel];
    _luts[channel] = nullptr;
    _lutSizes[channel] = 0;
    _lutRanges[channel] = 0;
    update();
}

void Qv_Tarvik_CurveEditor::clearLuts()
{
    for (int c = 0; c < cChannels; ++c)
        clearLut(c);
}

void Qv_Tarvik_CurveEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect contents = contentsRect();
    // W and H are one less than the width and height, so x runs from 0 to W-1 and y spans 0 to H.
    const int W = contents.right() - contents.left();
    const int H = contents.bottom() - contents.top();
    if (contents.width() < 2)
        return;
    for (int c = 0; c < cChannels; ++c) {
        const quint16* table = _luts[c];
        const size_t size = _lutSizes[c];
        const size_t range = _lutRanges[c];
        if (table == nullptr || size == 0 || range == 0)
            continue;
        // An entry equal to range gives H, which the flip in drawLine puts on the top row.
        auto yOf = [&](quint16 e) { return roundHalfUp(double(e) * H / double(range)); };
        int previous = yOf(table[0]);
        for (int x = 0; x < W; ++x) {
            // Each column ends at the entry for x+1. With size 256 and W 100, x=0 gives
            // round(2.55)=3 and x=99 gives 255.
            size_t index = size_t(roundHalfUp(double(size - 1) * (x + 1) / W));
            index = std::min(index, size - 1);
            const int current = yOf(table[index]);
            // Subtracting from H puts 0 on the bottom row.
            painter.drawLine(x, H - previous, x + 1, H - current);
            previous = current;
        }
    }
}
