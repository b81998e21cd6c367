#pragma once

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

#include <QList>
#include <QPoint>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;
class Qv_Tarvik_DensitometerWidget;

// The readouts of the fixed measuring points of one image tab: a scrolling column of readout
// panels, one per point, each in a group box of its own, in the order of the tab's points. On
// every readout update and every removal it rewrites the spectra file "NIRVAX_Colors.csv" in the
// user's shared folder with the spectra of all panels.
class Qv_Tarvik_FixedDensiListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit Qv_Tarvik_FixedDensiListWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    const QList<Qv_Tarvik_DensitometerWidget*>& itemWidgets() const { return _itemWidgets; }
    QScrollArea* scrollArea() const { return _scrollArea; }
    // Where exportItems() writes.
    static QString spectraFilePath();

signals:
    void itemCustomLabEdited(int index, double L, double a, double b);

public slots:
    void catchItemAdded(int imageColorSpace, int imageChannels, const QStringList& channelNames = {});
    void catchItemRemoved(int index);
    void catchCustomLabEdited(double lab_L, double lab_a, double lab_b);
    void catchItemCustomDeltaE(int index, double deltaE);
    void catchItemOutputDeltaE(int index, double deltaE);
    void catchItemWorkDeltaE(int index, double deltaE);
    void catchItemPixel(int index, QPoint imagePos, int orgSpace, QVector<double> orgPixel,
                        Qv_ColorimetryIF::LabColor orgLab, int workSpace, Qv_ColorimetryIF::rgbColor wrkRGB,
                        Qv_ColorimetryIF::LabColor wrkLab, int outSpace, QVector<double> outPixel,
                        Qv_ColorimetryIF::LabColor outLab);
    void catchSelectItem(int index);
    // Rewrites the spectra file; false when it could not be written.
    bool exportItems();
    void catchScrollDownToEnd();

private:
    QVBoxLayout* contentLayout() const;

    QScrollArea* _scrollArea = nullptr;
    QWidget* _contents = nullptr;
    QList<Qv_Tarvik_DensitometerWidget*> _itemWidgets;
    // The last added panel is kept in view while the layouts settle.
    bool _followEnd = false;
};
