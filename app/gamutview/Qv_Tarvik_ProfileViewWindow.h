#pragma once

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

#include <QList>
#include <QWidget>

class QCloseEvent;
class Qv_ColorProfileIF;
class ProfileViewWidget;

namespace Ui {
class Qv_Tarvik_ProfileViewWindow;
}

// The "Profiles" tool window: a large gamut view of the image cloud and the image,
// working-space, output and monitor profile hulls, with zoom buttons and one group of render
// buttons per drawn object. The view keeps its own copy of everything it is given.
class Qv_Tarvik_ProfileViewWindow : public QWidget
{
    Q_OBJECT

public:
    explicit Qv_Tarvik_ProfileViewWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_ProfileViewWindow() override;

    ProfileViewWidget* profileView() const;

    // What the view holds: hull 0 image, 1 working space, 2 output, 3 monitor.
    int originalCloudSize() const;
    int mappedCloudSize() const;
    const Qv_ColorProfileIF* hullProfile(int hull) const;
    int hullIntent(int hull) const;

    void updateRenderImage();
    void updateRenderImageProf();
    void updateRenderWorkProf();
    void updateRenderOutputProf();
    void updateRenderMonitorProf();
    void updateZoomButtons();
    void updateZoomPercent();

signals:
    void isClosing();

public slots:
    void setLabClouds(const QList<Qv_ColorimetryIF::LabColor>& original,
                      const QList<Qv_ColorimetryIF::LabColor>& mapped);
    void setICCProfile(const Qv_ColorProfileIF* prof, int ri);
    void setICCProfileW(const Qv_ColorProfileIF* prof, int ri);
    void setICCProfile2(const Qv_ColorProfileIF* prof, int ri);
    void setICCMonitor(const Qv_ColorProfileIF* prof, int ri);
    void setZoomFactor(float zoomFactor);

    void catchMappedImageChanged(int mappedType);
    void catchRenderImageChanged(int renderType);
    void catchRenderImageProfChanged(int renderType);
    void catchRenderWorkProfChanged(int renderType);
    void catchRenderOutputProfChanged(int renderType);
    void catchRenderMonitorProfChanged(int renderType);
    void catchClickedZoomIn();
    void catchClickedZoomOut();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Ui::Qv_Tarvik_ProfileViewWindow* form;
};
