#pragma once

#include <QWidget>

#include <cstddef>

class QPaintEvent;

// Draws up to three 16-bit lookup tables (the transfer curves of an image) as polylines across
// the widget; the value of a table's range lies on the top row, 0 on the bottom row. It only
// draws and keeps its own copies of the tables.
class Qv_Tarvik_CurveEditor : public QWidget
{
    Q_OBJECT

public:
    explicit Qv_Tarvik_CurveEditor(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_CurveEditor() override;

    static constexpr int cChannels = 3;

    const quint16* lut(int channel) const;
    size_t lutSize(int channel) const;
    size_t lutRange(int channel) const;

public slots:
    // A range of 0 takes the table's largest entry. Channels outside 0..2 are ignored.
    void setLut(int channel, const quint16* lut, size_t lutSize, size_t lutRange = 0);
    void clearLut(int channel);
    void clearLuts();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    quint16* _luts[cChannels] = {nullptr, nullptr, nullptr};
    size_t _lutSizes[cChannels] = {0, 0, 0};
    size_t _lutRanges[cChannels] = {0, 0, 0};
};
