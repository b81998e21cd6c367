#include "app/gamutview/Qv_Tarvik_ProfileViewWindow.h"

#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

Qv_Tarvik_ProfileViewWindow::Qv_Tarvik_ProfileViewWindow(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_summary(new QLabel)
{
    auto* layout = new QVBoxLayout(this);
    m_summary->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_summary);
    updateSummary();
}

Qv_Tarvik_ProfileViewWindow::~Qv_Tarvik_ProfileViewWindow() = default;

void Qv_Tarvik_ProfileViewWindow::setLabClouds(const QList<Qv_ColorimetryIF::LabColor>& original,
                                               const QList<Qv_ColorimetryIF::LabColor>& mapped)
{
    m_original = original;
    m_mapped = mapped;
    updateSummary();
}

void Qv_Tarvik_ProfileViewWindow::setICCProfile(const Qv_ColorProfileIF* profile, int intent)
{
    setHull(0, profile, intent);
}

void Qv_Tarvik_ProfileViewWindow::setICCProfileW(const Qv_ColorProfileIF* profile, int intent)
{
    setHull(1, profile, intent);
}

void Qv_Tarvik_ProfileViewWindow::setICCProfile2(const Qv_ColorProfileIF* profile, int intent)
{
    setHull(2, profile, intent);
}

void Qv_Tarvik_ProfileViewWindow::setICCMonitor(const Qv_ColorProfileIF* profile, int intent)
{
    setHull(3, profile, intent);
}

const Qv_ColorProfileIF* Qv_Tarvik_ProfileViewWindow::hullProfile(int hull) const
{
    return hull >= 0 && hull < 4 ? m_hulls[hull].profile.get() : nullptr;
}

int Qv_Tarvik_ProfileViewWindow::hullIntent(int hull) const
{
    return hull >= 0 && hull < 4 ? m_hulls[hull].intent : -1;
}

void Qv_Tarvik_ProfileViewWindow::setHull(int hull, const Qv_ColorProfileIF* profile, int intent)
{
    m_hulls[hull].profile.reset(profile ? Qv_ColorProfileIF::createProfile(*profile) : nullptr);
    m_hulls[hull].intent = intent;
    updateSummary();
}

void Qv_Tarvik_ProfileViewWindow::updateSummary()
{
    int hulls = 0;
    for (const Hull& hull : m_hulls)
        hulls += hull.profile ? 1 : 0;
    m_summary->setText(tr("%1 profiles, %2 colours", "Profiles window").arg(hulls).arg(m_original.size()));
}

void Qv_Tarvik_ProfileViewWindow::closeEvent(QCloseEvent* event)
{
    emit isClosing();
    event->accept();
}
