/*
 * Wraps the gamut view in a window whose radio buttons set render types and whose buttons zoom.
 * Each button click is routed to a slot with a fixed value, and the slot forwards it to
 * ProfileViewWidget. After a change from outside, the update functions read the view's current
 * state back and check the matching buttons. Zoom moves in steps of a cube root of two and is
 * clamped to 0.5 to 2.0.
 */
#include "app/gamutview/Qv_Tarvik_ProfileViewWindow.h"

#include "app/gamutview/ProfileViewWidget.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "ui_Qv_Tarvik_ProfileViewWindow.h"

#include <QAbstractButton>
#include <QCloseEvent>

#include <cmath>

namespace {

// These bounds clamp every zoom and decide when the zoom buttons are disabled.
constexpr float kMinZoom = 0.5f;
constexpr float kMaxZoom = 2.0f;

// Render types of a hull group's buttons, and the button that shows a render type.
struct HullButtons
{
    QRadioButton* flat;
    QRadioButton* transparent;
    QRadioButton* wireframe;
    QRadioButton* hidden;

    void check(int renderType) const
    {
        // This maps 0 to flat, 1 to wireframe and 3 to transparent. Every other type, 2 and 4
        // included, checks Hidden.
        QRadioButton* button = renderType == 0 ? flat : renderType == 1 ? wireframe : renderType == 3 ? transparent : hidden;
        button->setChecked(true);
    }
};

double log2Of(float scale)
{
    // This is the base-2 logarithm taken as a ratio of natural logs. For example, 0.5 gives -1.
    // The scale must be above zero.
    return std::log(double(scale)) / std::log(2.0);
}

} // namespace

Qv_Tarvik_ProfileViewWindow::Qv_Tarvik_ProfileViewWindow(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), form(new Ui::Qv_Tarvik_ProfileViewWindow)
{
    // setupUi creates every widget that form points to, wgtProfileView included. Nothing below may
    // run before it.
    form->setupUi(this);

    // This connects a button's clicked signal to a lambda that calls the member slot with a value
    // fixed at connect time.
    const auto route = [this](QAbstractButton* button, void (Qv_Tarvik_ProfileViewWindow::*slot)(int), int value) {
        connect(button, &QAbstractButton::clicked, this, [this, slot, value] { (this->*slot)(value); });
    };
    // The cloud selection goes first, so "Original" and "Mapped" select the cloud and then show it.
    route(form->rdbImageOriginal, &Qv_Tarvik_ProfileViewWindow::catchMappedImageChanged, 0);
    route(form->rdbImageMapped, &Qv_Tarvik_ProfileViewWindow::catchMappedImageChanged, 1);
    // Qt calls slots in connection order, so this runs after the mapped-type slot connected above.
    // Both Original and Mapped set cloud render type 2.
    route(form->rdbImageOriginal, &Qv_Tarvik_ProfileViewWindow::catchRenderImageChanged, 2);
    route(form->rdbImageMapped, &Qv_Tarvik_ProfileViewWindow::catchRenderImageChanged, 2);
    // Hidden sets type 4 and leaves the mapped type as it was. updateRenderImage then checks
    // Hidden for any type other than 2.
    route(form->rdbImageHidden, &Qv_Tarvik_ProfileViewWindow::catchRenderImageChanged, 4);

    // The values 0, 3, 1 and 4 match HullButtons::check, so a clicked button stays checked when
    // its group is read back.
    const auto routeHull = [&route](const HullButtons& buttons, void (Qv_Tarvik_ProfileViewWindow::*slot)(int)) {
        route(buttons.flat, slot, 0);
        route(buttons.transparent, slot, 3);
        route(buttons.wireframe, slot, 1);
        route(buttons.hidden, slot, 4);
    };
    routeHull({form->rdbImageProfFlat, form->rdbImageProfTransparent, form->rdbImageProfWireframe,
               form->rdbImageProfHidden},
              &Qv_Tarvik_ProfileViewWindow::catchRenderImageProfChanged);
    routeHull({form->rdbWorkProfFlat, form->rdbWorkProfTransparent, form->rdbWorkProfWireframe,
               form->rdbWorkProfHidden},
              &Qv_Tarvik_ProfileViewWindow::catchRenderWorkProfChanged);
    routeHull({form->rdbOutputProfFlat, form->rdbOutputProfTransparent, form->rdbOutputProfWireframe,
               form->rdbOutputProfHidden},
              &Qv_Tarvik_ProfileViewWindow::catchRenderOutputProfChanged);
    routeHull({form->rdbMonitorProfFlat, form->rdbMonitorProfTransparent, form->rdbMonitorProfWireframe,
               form->rdbMonitorProfHidden},
              &Qv_Tarvik_ProfileViewWindow::catchRenderMonitorProfChanged);

    connect(form->pbnZoomIn, &QPushButton::clicked, this, &Qv_Tarvik_ProfileViewWindow::catchClickedZoomIn);
    connect(form->pbnZoomOut, &QPushButton::clicked, this, &Qv_Tarvik_ProfileViewWindow::catchClickedZoomOut);

    // This shows the view's current state. Before the GL context exists, the getters return the
    // view's stored defaults.
    updateRenderImage();
    updateRenderImageProf();
    updateRenderWorkProf();
    updateRenderOutputProf();
    updateRenderMonitorProf();
    updateZoomButtons();
    updateZoomPercent();
}

Qv_Tarvik_ProfileViewWindow::~Qv_Tarvik_ProfileViewWindow()
{
    // form is a raw owning pointer created in the constructor's initialiser.
    delete form;
}

ProfileViewWidget* Qv_Tarvik_ProfileViewWindow::profileView() const
{
    return form->wgtProfileView;
}

int Qv_Tarvik_ProfileViewWindow::originalCloudSize() const
{
    // These sizes come from the view's stored copies and hold whether or not its GL context
    // exists.
    return form->wgtProfileView->originalLabCloud().size();
}

int Qv_Tarvik_ProfileViewWindow::mappedCloudSize() const
{
    return form->wgtProfileView->mappedLabCloud().size();
}

const Qv_ColorProfileIF* Qv_Tarvik_ProfileViewWindow::hullProfile(int hull) const
{
    return form->wgtProfileView->hullProfile(hull);
}

int Qv_Tarvik_ProfileViewWindow::hullIntent(int hull) const
{
    return form->wgtProfileView->hullIntent(hull);
}

void Qv_Tarvik_ProfileViewWindow::setLabClouds(const QList<Qv_ColorimetryIF::LabColor>& original,
                                               const QList<Qv_ColorimetryIF::LabColor>& mapped)
{
    form->wgtProfileView->setLabClouds(original, mapped);
    // This reads back the cloud's current state so the image buttons match the view.
    updateRenderImage();
}

void Qv_Tarvik_ProfileViewWindow::setICCProfile(const Qv_ColorProfileIF* prof, int ri)
{
    form->wgtProfileView->setICCProfile(prof, ri);
    updateRenderImageProf();
}

void Qv_Tarvik_ProfileViewWindow::setICCProfileW(const Qv_ColorProfileIF* prof, int ri)
{
    form->wgtProfileView->setICCProfileW(prof, ri);
    updateRenderWorkProf();
}

void Qv_Tarvik_ProfileViewWindow::setICCProfile2(const Qv_ColorProfileIF* prof, int ri)
{
    form->wgtProfileView->setICCProfile2(prof, ri);
    updateRenderOutputProf();
}

void Qv_Tarvik_ProfileViewWindow::setICCMonitor(const Qv_ColorProfileIF* prof, int ri)
{
    form->wgtProfileView->setICCMonitor(prof, ri);
    updateRenderMonitorProf();
}

void Qv_Tarvik_ProfileViewWindow::setZoomFactor(float zoomFactor)
{
    // The requested factor is clamped first. For example, 3.0 becomes 2.0 and 0.1 becomes 0.5.
    const float zoom = zoomFactor < kMinZoom ? kMinZoom : zoomFactor > kMaxZoom ? kMaxZoom : zoomFactor;
    // An unchanged scale leaves the buttons and the label as they are. A view without an engine
    // keeps reporting 1.0, so before GL exists the window stays at 100 %.
    if (zoom == form->wgtProfileView->scaleFactor())
        return;
    form->wgtProfileView->setScaleFactor(zoom);
    updateZoomButtons();
    updateZoomPercent();
}

void Qv_Tarvik_ProfileViewWindow::catchMappedImageChanged(int mappedType)
{
    form->wgtProfileView->setCloudMappedType(mappedType);
}

void Qv_Tarvik_ProfileViewWindow::catchRenderImageChanged(int renderType)
{
    form->wgtProfileView->setCloudRenderType(renderType);
}

void Qv_Tarvik_ProfileViewWindow::catchRenderImageProfChanged(int renderType)
{
    form->wgtProfileView->setProfileRenderType(renderType);
}

void Qv_Tarvik_ProfileViewWindow::catchRenderWorkProfChanged(int renderType)
{
    form->wgtProfileView->setProfileWRenderType(renderType);
}

void Qv_Tarvik_ProfileViewWindow::catchRenderOutputProfChanged(int renderType)
{
    form->wgtProfileView->setProfile2RenderType(renderType);
}

void Qv_Tarvik_ProfileViewWindow::catchRenderMonitorProfChanged(int renderType)
{
    form->wgtProfileView->setMonitorRenderType(renderType);
}

void Qv_Tarvik_ProfileViewWindow::catchClickedZoomIn()
{
    // The epsilon makes a scale already on a step move to the next one. At 1.0, ceil(0.00001) is
    // 1, giving 2^(1/3), about 1.26. At 1.1, 3·log2 is about 0.41, so it snaps up to the same
    // 1.26.
    const double step = std::ceil(3.0 * log2Of(form->wgtProfileView->scaleFactor()) + 0.00001);
    setZoomFactor(float(std::pow(2.0, step / 3.0)));
}

void Qv_Tarvik_ProfileViewWindow::catchClickedZoomOut()
{
    // At 1.0, floor(-0.00001) is -1, giving about 0.794. Step -3 reaches 0.5 and step 3 reaches
    // 2.0, so the clamp catches any overshoot.
    const double step = std::floor(3.0 * log2Of(form->wgtProfileView->scaleFactor()) - 0.00001);
    setZoomFactor(float(std::pow(2.0, step / 3.0)));
}

void Qv_Tarvik_ProfileViewWindow::updateRenderImage()
{
    ProfileViewWidget* view = form->wgtProfileView;
    // Any cloud type other than 2 checks Hidden. Otherwise a nonzero mapped type checks Mapped,
    // and 0 checks Original.
    if (view->cloudRenderType() != 2)
        form->rdbImageHidden->setChecked(true);
    else if (view->cloudMappedType() != 0)
        form->rdbImageMapped->setChecked(true);
    else
        form->rdbImageOriginal->setChecked(true);
}

void Qv_Tarvik_ProfileViewWindow::updateRenderImageProf()
{
    // This group is built on the spot from the form's buttons and checks the button for the view's
    // current type.
    HullButtons{form->rdbImageProfFlat, form->rdbImageProfTransparent, form->rdbImageProfWireframe,
                form->rdbImageProfHidden}
        .check(form->wgtProfileView->profileRenderType());
}

void Qv_Tarvik_ProfileViewWindow::updateRenderWorkProf()
{
    HullButtons{form->rdbWorkProfFlat, form->rdbWorkProfTransparent, form->rdbWorkProfWireframe,
                form->rdbWorkProfHidden}
        .check(form->wgtProfileView->profileWRenderType());
}

void Qv_Tarvik_ProfileViewWindow::updateRenderOutputProf()
{
    HullButtons{form->rdbOutputProfFlat, form->rdbOutputProfTransparent, form->rdbOutputProfWireframe,
                form->rdbOutputProfHidden}
        .check(form->wgtProfileView->profile2RenderType());
}

void Qv_Tarvik_ProfileViewWindow::updateRenderMonitorProf()
{
    HullButtons{form->rdbMonitorProfFlat, form->rdbMonitorProfTransparent, form->rdbMonitorProfWireframe,
                form->rdbMonitorProfHidden}
        .check(form->wgtProfileView->monitorRenderType());
}

void Qv_Tarvik_ProfileViewWindow::updateZoomButtons()
{
    const float scale = form->wgtProfileView->scaleFactor();
    // The limits are compared exactly. Clamping and 2^(±3/3) land on 2.0 and 0.5, which disables
    // the button at each end.
    form->pbnZoomIn->setEnabled(scale < kMaxZoom);
    form->pbnZoomOut->setEnabled(scale > kMinZoom);
}

void Qv_Tarvik_ProfileViewWindow::updateZoomPercent()
{
    // This rounds to whole percent. For example, 1.26 shows "126 %".
    const long percent = std::lround(double(form->wgtProfileView->scaleFactor()) * 100.0);
    form->lblZoomPercent->setText(QString::number(percent) + QStringLiteral(" %"));
}

void Qv_Tarvik_ProfileViewWindow::closeEvent(QCloseEvent* event)
{
    // isClosing is emitted before the close is accepted. This window never refuses a close.
    emit isClosing();
    event->accept();
}
