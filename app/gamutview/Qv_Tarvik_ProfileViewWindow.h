#pragma once

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

#include <QList>
#include <QWidget>

#include <memory>

class QCloseEvent;
class QLabel;
class Qv_ColorProfileIF;

// The "Profiles" tool window: the gamuts of the image, working-space, output and monitor
// profiles and the Lab clouds of the current image. It keeps its own copy of every profile it
// is given, because the sender's pointers live only during the call.
class Qv_Tarvik_ProfileViewWindow : public QWidget
{
    Q_OBJECT

public:
    explicit Qv_Tarvik_ProfileViewWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_ProfileViewWindow() override;

    void setLabClouds(const QList<Qv_ColorimetryIF::LabColor>& original,
                      const QList<Qv_ColorimetryIF::LabColor>& mapped);
    void setICCProfile(const Qv_ColorProfileIF* profile, int intent);
    void setICCProfileW(const Qv_ColorProfileIF* profile, int intent);
    void setICCProfile2(const Qv_ColorProfileIF* profile, int intent);
    void setICCMonitor(const Qv_ColorProfileIF* profile, int intent);

    int originalCloudSize() const { return m_original.size(); }
    int mappedCloudSize() const { return m_mapped.size(); }
    // Hull 0 image, 1 working space, 2 output, 3 monitor.
    const Qv_ColorProfileIF* hullProfile(int hull) const;
    int hullIntent(int hull) const;

signals:
    void isClosing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Hull
    {
        std::unique_ptr<Qv_ColorProfileIF> profile;
        int intent = 1;
    };

    void setHull(int hull, const Qv_ColorProfileIF* profile, int intent);
    void updateSummary();

    Hull m_hulls[4];
    QList<Qv_ColorimetryIF::LabColor> m_original;
    QList<Qv_ColorimetryIF::LabColor> m_mapped;
    QLabel* m_summary;
};
