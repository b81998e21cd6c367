/*
 * Drives the image panel of the matcher: it builds the form, keeps a zoom factor and a view
 * centre, cuts the visible part of the shown raw image at that zoom, and draws the result picture
 * handed back for it. A zoom, pan or frame change passes through clampZoomCenter and then
 * scaleRawImage, which fills _view.scaled and _view.visibleRect and starts _result.timer. A
 * picture given to setResultImage or dropped on a failure is drawn by showResult, with the
 * gamut-warning map and the fixed points' marks laid over it. Viewer positions become raw-image
 * pixels through the device pixel ratio, the zoom and visibleRect, and fixed points are stored
 * relative to the image size. The _shown, _view, _fixed and _result groups each have their own
 * mutex, and the profile, light and mix failure texts decide which reason the viewer shows when
 * there is no picture.
 */
#include "app/collection/Qv_Tarvik_ImageMatcher.h"

#include "app/core/Qv_Tarvik_Settings.h"
#include "app/core/TypedNumbers.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/collection/Qv_Tarvik_ImageMatcherForm.h"
#include "app/pipeline/Qv_Tarvik_ConversionSteps.h"
#include "app/pipeline/Qv_Tarvik_ProfileInUse.h"
#include "app/pipeline/Qv_Tarvik_SetUpProfile.h"
#include "app/pipeline/Qv_Tarvik_SpectralSettings.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "app/densitometer/Qv_Tarvik_FixedDensiListWidget.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/maths/toolkit/RowBands.h"
#include "colour/profiles/lcms/Qv_LcmsImageRows.h"

#include <QEvent>
#include <QIcon>
#include <QLocale>
#include <QMutexLocker>
#include <QPainter>
#include <QSpacerItem>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

template <typename T>
QWidget* named(T* widget, const char* name)
{
    // Sets the object name and hands the same widget back as a QWidget*; every call here ignores
    // the return value.
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

void Qv_Tarvik_ImageMatcher::setupForm()
{
    setObjectName(QStringLiteral("Qv_Tarvik_ImageMatcher"));
    resize(1000, 750);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHorizontalStretch(1);
    policy.setVerticalStretch(1);
    setSizePolicy(policy);

    // Every widget is created with this widget as its parent, and the form only keeps pointers to
    // them.
    Form& f = *_ui;
    f.verticalLayout = new QVBoxLayout(this);
    f.verticalLayout->setSpacing(6);
    f.verticalLayout->setContentsMargins(11, 11, 11, 11);
    f.glyImageInfo = new QGridLayout;
    f.glyImageInfo->setSpacing(6);
    f.verticalLayout->addLayout(f.glyImageInfo);
    f.lblImagePath = new QLabel(tr("Image File:"), this);
    named(f.lblImagePath, "lblImagePath");
    f.ledImagePath = new QLineEdit(this);
    named(f.ledImagePath, "ledImagePath");
    f.pbnImagePath = new QPushButton(tr("Choose..."), this);
    named(f.pbnImagePath, "pbnImagePath");
    f.glyImageInfo->addWidget(f.lblImagePath, 0, 0);
    f.glyImageInfo->addWidget(f.ledImagePath, 0, 1);
    f.glyImageInfo->addWidget(f.pbnImagePath, 0, 2);
    f.lblProfileInfo = new QLabel(tr("Profile:"), this);
    named(f.lblProfileInfo, "lblProfileInfo");
    f.hlyProfileInfo = new QHBoxLayout;
    f.hlyProfileInfo->setSpacing(6);
    // The profile's description and the illuminant's name come from the image file.
    f.stxEmbeddedProfile = new Qv_Tarvik_ElidedLabel(this);
    f.stxEmbeddedProfile->setTextFormat(Qt::PlainText);
    f.stxEmbeddedProfile->setText(tr("<none>"));
    // A long description (or a profile's failure) is shortened with an ellipsis at the window's
    // edge, whole in its tooltip, rather than making the window's minimum wider than the screen.
    f.stxEmbeddedProfile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    named(f.stxEmbeddedProfile, "stxEmbeddedProfile");
    f.stxColorTemp = new QLabel(tr("5000 K"), this);
    named(f.stxColorTemp, "stxColorTemp");
    f.stxIlluminant = new QLabel(tr("Illuminant"), this);
    f.stxIlluminant->setTextFormat(Qt::PlainText);
    named(f.stxIlluminant, "stxIlluminant");
    f.hlyProfileInfo->addWidget(f.stxEmbeddedProfile, 1);
    f.hlyProfileInfo->addWidget(f.stxColorTemp);
    f.hlyProfileInfo->addWidget(f.stxIlluminant);
    f.hlyProfileInfo->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.pbnCreateProfile = new QPushButton(tr("Create Profile"), this);
    named(f.pbnCreateProfile, "pbnCreateProfile");
    f.glyImageInfo->addWidget(f.lblProfileInfo, 1, 0);
    f.glyImageInfo->addLayout(f.hlyProfileInfo, 1, 1);
    f.glyImageInfo->addWidget(f.pbnCreateProfile, 1, 2);
    f.stxPictureNote = new Qv_Tarvik_ElidedLabel(this);
    f.stxPictureNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    named(f.stxPictureNote, "stxPictureNote");
    f.stxPictureNote->hide();
    f.glyImageInfo->addWidget(f.stxPictureNote, 2, 1, 1, 2);

    f.frmImage = new QFrame(this);
    named(f.frmImage, "frmImage");
    f.frmImage->setFrameShape(QFrame::Box);
    f.frmImage->setFrameShadow(QFrame::Sunken);
    f.frmImage->setLineWidth(1);
    // With Ignored in both directions, the frame's size follows the window and not the picture
    // inside it, so a large scaled image cannot push the window wider.
    QSizePolicy ignored(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ignored.setHorizontalStretch(1);
    ignored.setVerticalStretch(1);
    f.frmImage->setSizePolicy(ignored);
    // Room for a picture however small the window is made.
    f.frmImage->setMinimumSize(120, 90);
    f.verticalLayout->addWidget(f.frmImage);
    f.gridLayout = new QGridLayout(f.frmImage);
    f.gridLayout->setSpacing(6);
    f.gridLayout->setContentsMargins(0, 0, 0, 0);
    f.lblImage = new Qv_Tarvik_ImageViewer(f.frmImage);
    named(f.lblImage, "lblImage");
    f.lblImage->setFrameShape(QFrame::NoFrame);
    f.lblImage->setAlignment(Qt::AlignCenter);
    f.lblImage->setMargin(0);
    f.lblImage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Spacers in the 3×3 grid keep the viewer centred in the frame when the scaled image is
    // smaller than the frame.
    f.gridLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    f.gridLayout->addWidget(f.lblImage, 1, 1);
    f.gridLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    f.gridLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    f.gridLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);

    f.hlyTools = new QHBoxLayout;
    f.hlyTools->setSpacing(6);
    f.verticalLayout->addLayout(f.hlyTools);
    f.pbnZoomFull = new QPushButton(tr("Full"), this);
    named(f.pbnZoomFull, "pbnZoomFull");
    f.pbnZoomOut = new QPushButton(tr("-"), this);
    named(f.pbnZoomOut, "pbnZoomOut");
    f.pbnZoomOut->setMinimumWidth(51);
    f.ledZoomPercent = new QLineEdit(this);
    named(f.ledZoomPercent, "ledZoomPercent");
    f.ledZoomPercent->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    f.ledZoomPercent->setFixedWidth(60);
    f.pbnZoomIn = new QPushButton(tr("+"), this);
    named(f.pbnZoomIn, "pbnZoomIn");
    f.pbnZoomIn->setMinimumWidth(51);
    f.pbnZoom100 = new QPushButton(tr("100 %"), this);
    named(f.pbnZoom100, "pbnZoom100");
    f.pbnExport = new QPushButton(tr("Export..."), this);
    named(f.pbnExport, "pbnExport");
    f.hlyTools->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The zoom controls sit between two expanding spacers, so they stay centred and Export stays
    // at the right edge.
    for (QWidget* w : {static_cast<QWidget*>(f.pbnZoomFull), static_cast<QWidget*>(f.pbnZoomOut),
                       static_cast<QWidget*>(f.ledZoomPercent), static_cast<QWidget*>(f.pbnZoomIn),
                       static_cast<QWidget*>(f.pbnZoom100)})
        f.hlyTools->addWidget(w);
    f.hlyTools->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.hlyTools->addWidget(f.pbnExport);
    // Below the tools, the whole width: where the export goes, or went.
    f.stxExported = new Qv_Tarvik_ElidedLabel(this);
    named(f.stxExported, "stxExported");
    f.stxExported->setElideMode(Qt::ElideMiddle);
    f.stxExported->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    f.verticalLayout->addWidget(f.stxExported);
}

double Qv_Tarvik_ImageMatcher::viewerDevicePixelRatio() const
{
    return _ui->lblImage->devicePixelRatio();
}

QSize Qv_Tarvik_ImageMatcher::frameCapacity() const
{
    // The result is in device pixels, the contents rect scaled by the frame's device pixel ratio,
    // because the scaled image is cut to this many pixels.
    const QRect contents = _ui->frmImage->contentsRect();
    const int d = _ui->frmImage->devicePixelRatio();
    return QSize(qRound(double(contents.width()) * d), qRound(double(contents.height()) * d));
}

QRectF Qv_Tarvik_ImageMatcher::visibleRect() const
{
    // The viewer reads this rectangle while scaleRawImage may be rebuilding it, so it is copied
    // under the view lock.
    QMutexLocker lock(&_view.mutex);
    return _view.visibleRect;
}

QSize Qv_Tarvik_ImageMatcher::scaledImageSize() const
{
    QMutexLocker lock(&_view.mutex);
    return _view.scaled ? QSize(int(_view.scaled->getWidth()), int(_view.scaled->getHeight())) : QSize(0, 0);
}

bool Qv_Tarvik_ImageMatcher::setZoomFactor(double zoomFactor)
{
    // The factor is clamped to the zoom limits, and false is returned when the clamped value is
    // the current zoom, so nothing is redrawn needlessly.
    const double f = std::max(cZoomFactorMin, std::min(zoomFactor, cZoomFactorMax));
    if (f == _view.zoom)
        return false;
    _view.zoom = f;
    // The last result was made at the old scale, so it is dropped before the new crop is built.
    _result.image = QImage();
    _result.map = QImage();
    updateZoomButtons();
    updateZoomPercent();
    // The centre is clamped first, because the clamp's allowed range depends on the new zoom and
    // scaleRawImage reads the centre.
    clampZoomCenter();
    scaleRawImage();
    return true;
}

bool Qv_Tarvik_ImageMatcher::setZoomToFullSize()
{
    double f = 0.0;
    {
        QMutexLocker lock(&_shown.mutex);
        const RawImage& raw = shownPixels();
        if (raw.getSampleType() != 0 && raw.getWidth() > 0 && raw.getHeight() > 0) {
            const QSize frame = frameCapacity();
            // The factor that fits the whole image is the smaller of the two ratios: a 4000×2000
            // image in an 800×600 frame gives min(0.2, 0.3) = 0.2.
            f = std::min(double(frame.width()) / raw.getWidth(), double(frame.height()) / raw.getHeight());
        }
    }
    // False means there was no image, or the fitting factor was already in use.
    return f > 0.0 ? setZoomFactor(f) : false;
}

void Qv_Tarvik_ImageMatcher::catchClickedZoomIn()
{
    if (_view.zoom > 0.0) {
        // Moves to the next power of two above the zoom; the small offset makes an exact power
        // move on (1 goes to 2, not 1), and 0.3 goes to 0.5.
        setZoomFactor(std::pow(2.0, std::ceil(std::log2(_view.zoom) + 0.00001)));
        _view.fullSize = false;
    }
}

void Qv_Tarvik_ImageMatcher::catchClickedZoomOut()
{
    if (_view.zoom > 0.0) {
        // Moves to the power of two below: 1 goes to 0.5 and 0.3 goes to 0.25.
        setZoomFactor(std::pow(2.0, std::floor(std::log2(_view.zoom) - 0.00001)));
        _view.fullSize = false;
    }
}

void Qv_Tarvik_ImageMatcher::catchClickedZoomFull()
{
    setZoomToFullSize();
    // The flag keeps the picture fitted to the frame on later resizes (see followFrame) until
    // another zoom button is used.
    _view.fullSize = true;
}

void Qv_Tarvik_ImageMatcher::catchClickedZoom100()
{
    setZoomFactor(1.0);
    _view.fullSize = false;
}

void Qv_Tarvik_ImageMatcher::catchEditedZoomPercent()
{
    QString text = _ui->ledZoomPercent->text();
    // Strips any trailing spaces and percent signs, so "150 %" is read as 150 and becomes a factor
    // of 1.5; a text that cannot be read leaves the zoom as it is.
    while (text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char('%')))
        text.chop(1);
    // The user's decimal separator, as the field shows it, or a point.
    double value = 0.0;
    if (TypedNumbers::read(text, value))
        setZoomFactor(value / 100.0);
}

void Qv_Tarvik_ImageMatcher::updateZoomButtons()
{
    bool hasImage;
    {
        QMutexLocker lock(&_shown.mutex);
        const RawImage& raw = shownPixels();
        hasImage = raw.getSampleType() != 0 && raw.getWidth() > 0 && raw.getHeight() > 0;
    }
    _ui->ledZoomPercent->setEnabled(hasImage);
    _ui->pbnZoomFull->setEnabled(hasImage);
    _ui->pbnZoom100->setEnabled(hasImage);
    // Each step button is disabled at its own limit, since setZoomFactor would only clamp back to
    // the same factor.
    _ui->pbnZoomIn->setEnabled(hasImage && _view.zoom < cZoomFactorMax);
    _ui->pbnZoomOut->setEnabled(hasImage && _view.zoom > cZoomFactorMin);
}

void Qv_Tarvik_ImageMatcher::updateZoomPercent()
{
    bool hasImage;
    {
        QMutexLocker lock(&_shown.mutex);
        const RawImage& raw = shownPixels();
        hasImage = raw.getSampleType() != 0 && raw.getWidth() > 0 && raw.getHeight() > 0;
    }
    if (!hasImage) {
        _ui->ledZoomPercent->clear();
        return;
    }
    const double p = _view.zoom * 100.0;
    // Fewer decimals are shown for larger percentages: 250 shows as "250 %", 25 as "25.0 %", 6.25
    // as "6.25 %" and 3.125 as "3.125 %".
    const int d = p > 100.0 ? 0 : p > 10.0 ? 1 : p > 5.0 ? 2 : 3;
    QLocale user;
    // Leaving out group separators keeps "1500 %" readable when catchEditedZoomPercent parses it
    // back.
    user.setNumberOptions(QLocale::OmitGroupSeparator);
    _ui->ledZoomPercent->setText(user.toString(p, 'f', d) + QStringLiteral(" %"));
}

void Qv_Tarvik_ImageMatcher::clampZoomCenter()
{
    int sw = -1, sh = -1;
    {
        QMutexLocker lock(&_shown.mutex);
        const RawImage& raw = shownPixels();
        if (raw.getSampleType() != 0) {
            sw = qRound(raw.getWidth() * _view.zoom);
            sh = qRound(raw.getHeight() * _view.zoom);
        }
    }
    if (sw < 1 || sh < 1)
        return;
    const QSize frame = frameCapacity();
    const double vw = std::min(frame.width(), sw);
    const double vh = std::min(frame.height(), sh);
    // The centre is kept as a fraction of the scaled image, and half the visible fraction is the
    // margin it must keep from each edge. Scaled width 2000 in an 800-pixel frame gives hx 0.2, so
    // x stays within 0.2 to 0.8; an image narrower than the frame gives hx 0.5 and is pinned at
    // the middle.
    const double hx = vw / (2.0 * sw);
    const double hy = vh / (2.0 * sh);
    _view.center.setX(std::max(hx, std::min(_view.center.x(), 1.0 - hx)));
    _view.center.setY(std::max(hy, std::min(_view.center.y(), 1.0 - hy)));
}

void Qv_Tarvik_ImageMatcher::scaleRawImage()
{
    {
        // Both locks are held together, the shown image's first, so the crop and visibleRect
        // always describe the same image and zoom.
        QMutexLocker imageLock(&_shown.mutex);
        QMutexLocker scaledLock(&_view.mutex);
        const RawImage& raw = shownPixels();
        const double z = _view.zoom;
        const int sw = raw.getSampleType() != 0 ? qRound(raw.getWidth() * z) : 0;
        const int sh = raw.getSampleType() != 0 ? qRound(raw.getHeight() * z) : 0;
        const QSize frame = frameCapacity();
        _scaledFrame = frame;
        const int vw = std::min(frame.width(), sw);
        const int vh = std::min(frame.height(), sh);
        bool scaled = false;
        // When there is no image or nothing would be visible, the code falls through to clearing
        // the scaled image and visibleRect below.
        if (raw.getSampleType() != 0 && z > 0.0 && sw > 0 && sh > 0 && vw > 0 && vh > 0) {
            const double cx = sw * _view.center.x();
            const double cy = sh * _view.center.y();
            auto region = std::make_shared<RawImage>();
            region->allocate(uint(vw), uint(vh), raw.getChannels(), raw.getBitsPerSample());
            // A region whose sample type differs from the source's was not allocated as asked, and
            // is dropped rather than written into.
            if (region->getSampleType() == raw.getSampleType()) {
                std::memcpy(region->_extra, raw._extra, RawImage::cExtraSize);
                // The top-left of the view in scaled pixels is centred on the view centre and kept
                // inside the scaled image, from 0 to sw - vw.
                const double left = std::max(0.0, std::min(cx - vw / 2.0, double(sw - vw)));
                const double top = std::max(0.0, std::min(cy - vh / 2.0, double(sh - vh)));
                const size_t pixelBytes = size_t(raw.getBytesPerSample()) * raw.getChannels();
                const uint maxX = raw.getWidth() - 1;
                const uint maxY = raw.getHeight() - 1;
                // The source column of each shown column, the same for every row.
                std::vector<size_t> columns(static_cast<size_t>(vw));
                for (int j = 0; j < vw; ++j)
                    columns[size_t(j)] = size_t(std::min(maxX, uint((left + j) / z))) * pixelBytes;
                // Rows in bands on every core: a new image's first picture waits for them.
                RawImage& into = *region;
                // Each band writes only its own rows of the region and only reads the raw image,
                // so the bands need no lock between them.
                inBands(vh, vw, [&](int first, int last) {
                    for (int i = first; i < last; ++i) {
                        const uint sy = std::min(maxY, uint((i + top) / z));
                        const uchar* from = raw.getRow8(sy);
                        uchar* to = into.getRow8(uint(i));
                        for (int j = 0; j < vw; ++j)
                            std::memcpy(to + size_t(j) * pixelBytes, from + columns[size_t(j)], pixelBytes);
                    }
                });
                // visibleRect is kept in raw-image pixels, so that viewer positions can be turned
                // back into image pixels without the scaled size.
                _view.visibleRect = QRectF(left / z, top / z, vw / z, vh / z);
                _view.scaled = std::move(region);
                scaled = true;
            }
        }
        if (!scaled) {
            _view.scaled.reset();
            _view.visibleRect = QRectF(0, 0, 0, 0);
        }
    }
    // Started after both locks are released; every rescale, including one with nothing to show,
    // restarts the result timer.
    _result.timer.start();
}

QPoint Qv_Tarvik_ImageMatcher::imagePosFromViewerPos(const QPoint& viewerPos) const
{
    if (_view.zoom <= 0.0)
        return QPoint(-1, -1);
    // s is the number of raw pixels per logical viewer pixel. With zoom 2, a device pixel ratio of
    // 1 and visibleRect.x 10, viewer x 3 gives 1.5 + 10 - 0.5 = 11, which rounds to raw column 11.
    const double s = viewerDevicePixelRatio() / _view.zoom;
    const QRectF visible = visibleRect();
    return QPoint(qRound(viewerPos.x() * s + visible.x() - 0.5), qRound(viewerPos.y() * s + visible.y() - 0.5));
}

QPoint Qv_Tarvik_ImageMatcher::pixelOfPoint(const QPointF& relPos, const QSize& size)
{
    // A point is kept as the place of its pixel's top left corner relative to the picture's size
    // (x / width), so that it keeps its place when the picture comes back at another scale (a
    // raw decoded at another size, the file replaced). On a picture of any size it stands on the
    // pixel that covers that place: pixel 1 of 300 is at 1/300, which pixel 0 of the half
    // picture covers (the full picture's 0 to 2), not pixel 1, whose centre is as near.
    // The product can come out a hair below a whole number that it is (110 / 300 × 150 is
    // 54.99999999999999): its error is a few units in its last place, and one part in 10^12
    // covers that while staying far below the distance of any other place from a whole pixel
    // (one pixel of the picture the point was set on). A stored point may lie anywhere: it is
    // held to the picture.
    if (size.isEmpty())
        return QPoint(0, 0);
    const auto place = [](double rel, int extent) {
        const double at = rel * extent;
        if (!std::isfinite(at))
            return 0;
        return int(std::clamp(std::floor(at + std::fabs(at) * 1e-12), 0.0, double(extent - 1)));
    };
    return QPoint(place(relPos.x(), size.width()), place(relPos.y(), size.height()));
}

QPointF Qv_Tarvik_ImageMatcher::pixmapPosFromRelPos(const QPointF& relPos) const
{
    const QPoint pixel = pixelOfPoint(relPos, shownImageSize());
    if (_view.zoom <= 0.0)
        return QPointF(0, 0);
    const double s = viewerDevicePixelRatio() / _view.zoom;
    const QRectF visible = visibleRect();
    // This is the inverse of imagePosFromViewerPos, aimed at the pixel's centre (the + 0.5), so a
    // mark sits in the middle of its pixel at any zoom.
    return QPointF((pixel.x() + 0.5 - visible.x()) / s, (pixel.y() + 0.5 - visible.y()) / s);
}

void Qv_Tarvik_ImageMatcher::catchMousePosImageViewer(const QPoint& mousePos)
{
    const QPoint pos = imagePosFromViewerPos(mousePos);
    // The readout looks at the light file with each pixel it reads: the picture goes with it.
    recheckLight();
    // pos may lie outside the image; rawPixelAtImagePos then gives an empty vector and the readout
    // is sent without values.
    emit imagePixel(pos, int(_shown.colorSpace), rawPixelAtImagePos(pos), _shown.whiteBalance);
}

void Qv_Tarvik_ImageMatcher::catchPressedImageViewer(const QPoint& pressedPos, Qt::KeyboardModifiers modifiers)
{
    const QPoint pos = imagePosFromViewerPos(pressedPos);
    const QSize size = shownImageSize();
    if (!size.isValid() || pos.x() < 0 || pos.y() < 0 || pos.x() >= size.width() || pos.y() >= size.height())
        return;
    // The relative point is the pixel's top-left corner over the size, the form pixelOfPoint
    // expects, so the point lands back on this same pixel.
    const QPointF r(double(pos.x()) / size.width(), double(pos.y()) / size.height());
    int nearest = -1;
    float best = 0.0f;
    // The nearest fixed point is chosen by distance in relative units, in which x and y scale
    // differently for a non-square image.
    for (int i = 0; i < _fixed.points.size(); ++i) {
        const float dx = float(_fixed.points[i].x() - r.x());
        const float dy = float(_fixed.points[i].y() - r.y());
        const float d = std::sqrt(dx * dx + dy * dy);
        if (nearest < 0 || d < best) {
            nearest = i;
            best = d;
        }
    }
    if (nearest >= 0) {
        const QPointF diff = pixmapPosFromRelPos(r) - pixmapPosFromRelPos(_fixed.points[nearest]);
        // A click counts as hitting that point only within 10 logical viewer pixels of its mark.
        if (std::sqrt(diff.x() * diff.x() + diff.y() * diff.y()) > 10.0)
            nearest = -1;
    }
    // Shift-click toggles: it adds a point where none is close and removes the one that is hit. A
    // plain click selects the hit point in the list.
    if (modifiers & Qt::ShiftModifier) {
        if (nearest < 0)
            addFixedDensiPt(r);
        else
            removeFixedDensiPt(nearest);
    } else if (nearest >= 0) {
        // The list is brought up only while this panel is visible and there are points to list.
        if (isVisible() && _fixed.listWidget && !_fixed.points.isEmpty()) {
            _fixed.listWidget->show();
            if (_collection)
                _collection->setWindowState(_collection->windowState() | Qt::WindowActive);
        }
        if (_fixed.listWidget)
            _fixed.listWidget->catchSelectItem(nearest);
    }
}

bool Qv_Tarvik_ImageMatcher::eventFilter(QObject* watched, QEvent* event)
{
    // A tab out of view has a frame of no real size when its image arrives: it is fitted when
    // it is shown, and again whenever the window changes its frame.
    if (watched == _ui->frmImage && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        followFrame();
    return QWidget::eventFilter(watched, event);
}

void Qv_Tarvik_ImageMatcher::followFrame()
{
    // A rescale is skipped while the frame is hidden or when its capacity is the one the current
    // crop was cut for.
    if (!_ui->frmImage->isVisible() || frameCapacity() == _scaledFrame)
        return;
    // In full-size mode the fit is redone; when that changes nothing (same factor or no image),
    // the crop is still rebuilt for the new frame.
    if (!_view.fullSize || !setZoomToFullSize())
        scaleRawImage();
}

void Qv_Tarvik_ImageMatcher::catchTrackedImageViewer(const QPoint& mouseDiff)
{
    int sw = -1, sh = -1;
    {
        QMutexLocker lock(&_shown.mutex);
        const RawImage& raw = shownPixels();
        if (raw.getSampleType() != 0) {
            sw = qRound(raw.getWidth() * _view.zoom);
            sh = qRound(raw.getHeight() * _view.zoom);
        }
    }
    if (sw <= 0 || sh <= 0)
        return;
    const double dpr = viewerDevicePixelRatio();
    // Mouse travel is in logical pixels: times the device pixel ratio it is in scaled pixels, and
    // over the scaled size it is a fraction of the centre. The sign is negated so the picture
    // follows the drag: 100 pixels right on a 2000-wide scaled image moves the centre 0.05 to the
    // left.
    _view.center.setX(_view.center.x() - mouseDiff.x() * dpr / sw);
    _view.center.setY(_view.center.y() - mouseDiff.y() * dpr / sh);
    clampZoomCenter();
    scaleRawImage();
}

QVector<double> Qv_Tarvik_ImageMatcher::rawPixelAtImagePos(const QPoint& imagePos) const
{
    // Without a settings instance the radius is 0, and a single pixel is read.
    const int r = Qv_Tarvik_Settings::instance() ? Qv_Tarvik_Settings::instance()->pickerRadius() : 0;
    QVector<double> pixel;
    QMutexLocker lock(&_shown.mutex);
    const RawImage& raw = shownPixels();
    if (raw.getSampleType() == 0)
        return pixel;
    const int w = int(raw.getWidth());
    const int h = int(raw.getHeight());
    const int x = imagePos.x();
    const int y = imagePos.y();
    if (x < 0 || y < 0 || x > w - 1 || y > h - 1)
        return pixel;
    const int channels = raw.getChannels();
    // The pixel stays empty when there is no image or the position is outside it; callers see no
    // values rather than zeros.
    pixel.fill(0.0, channels);
    const int type = raw.getSampleType();
    // Entries over their full scale; for 16-bit CIELab that is the version 2 encoding the
    // reader hands over (L* 100 at 65280), so that Lab reads alike at every depth.
    const double full8 = Qv_LcmsImageRows::entryScale(8, _shown.colorSpace);
    const double full16 = Qv_LcmsImageRows::entryScale(16, _shown.colorSpace);
    // Averages a square of (2r + 1)² samples. Positions past an edge are clamped, so edge pixels
    // count more than once and the divisor n is always the full count: r 1 gives 9 samples.
    for (int sy = y - r; sy <= y + r; ++sy)
        for (int sx = x - r; sx <= x + r; ++sx) {
            const uint cx = uint(std::max(0, std::min(sx, w - 1)));
            const uint cy = uint(std::max(0, std::min(sy, h - 1)));
            for (int c = 0; c < channels; ++c) {
                // 8- and 16-bit entries are scaled by their full scale, while other types (read as
                // 32-bit values) are summed as stored.
                if (type == 1)
                    pixel[c] += raw.getValue8(cx, cy, uint(c)) / full8;
                else if (type == 2)
                    pixel[c] += raw.getValue16(cx, cy, uint(c)) / full16;
                else
                    pixel[c] += double(raw.getValue32(cx, cy, uint(c)));
            }
        }
    const double n = double(2 * r + 1) * (2 * r + 1);
    for (double& v : pixel)
        v /= n;
    return pixel;
}

void Qv_Tarvik_ImageMatcher::autoWhiteBalance()
{
    // The balance is computed and stored under the shown image's lock, so it matches the pixels it
    // was taken from.
    QMutexLocker lock(&_shown.mutex);
    // The hot folders balance the same image the same way.
    _shown.whiteBalance = Qv_Tarvik_ConversionSteps::whiteBalance(shownPixels(), int(_shown.colorSpace));
}

QString Qv_Tarvik_ImageMatcher::profileInUseText() const
{
    using P = Qv_Tarvik_ImageParameter;
    const int t = _imageParameter.imageType();
    const bool shown = !_shown.path.isEmpty();
    // For these image types, a profile the set-up gives takes precedence; a DCP's description is
    // shown bare. For the other types, and when no profile is made, the file's own profile, its
    // failure, then an assumed default are tried in turn.
    if (t == P::imageTypeICCInput || t == P::imageTypeDCP || t == P::imageTypeRGBSpace || t == P::imageTypeCMYK ||
        t == P::imageTypeMultiCh || t == P::imageTypeDCPMono) {
        // The set-up's image profile is in use, whatever the file gives.
        const std::unique_ptr<Qv_ColorProfileIF> profile(
            Qv_Tarvik_SetUpProfile::imageProfileOf(_imageParameter, _shown.cameraMatrixProfile.get()));
        // With no image shown (empty path), the set-up's profile is not reported here; the text
        // falls to the lines below.
        if (profile && shown) {
            const QString name = profile->description();
            if (profile->isDCP())
                return name;
            if (_shown.embeddedProfile)
                return Qv_Tarvik_ProfileInUse::inPlaceOfOwn(name);
            if (Qv_Tarvik_ProfileInUse::isAssumedFor(_imageParameter.imageProfilePath(), _shown.colorSpace)) {
                // The file does name a colour space, one that cannot read its pixels: that is said
                // as under "Embedded / Default", not that it names none.
                if (!_shown.embeddedProfileFailure.isEmpty())
                    return tr("<not used: %1>", "refused embedded profile").arg(_shown.embeddedProfileFailure);
                return Qv_Tarvik_ProfileInUse::assumed(name);
            }
            return name;
        }
    }
    if (_shown.embeddedProfile)
        return Qv_Tarvik_FileProfile::name(*_shown.embeddedProfile, _shown.embeddedProfileOrigin);
    if (!_shown.embeddedProfileFailure.isEmpty())
        return tr("<not used: %1>", "refused embedded profile").arg(_shown.embeddedProfileFailure);
    // A file that names no colour space is drawn through the Preferences' default for its kind.
    const Qv_ColorProfileIF* assumed =
        !shown || t != P::imageTypeDefault || _shown.colorSpace == Qv_ColorProfileIF::csLab ? nullptr
                                                                                             : ownOrAssumedProfile();
    if (assumed)
        return Qv_Tarvik_ProfileInUse::assumed(assumed->description());
    // Said at once, not first when an export fails for it.
    const bool hasDefaultKind = _shown.colorSpace == Qv_ColorProfileIF::csRGB ||
                                _shown.colorSpace == Qv_ColorProfileIF::csCMYK ||
                                _shown.colorSpace == Qv_ColorProfileIF::csLab;
    // The reason text is given only for a shown image whose channel count is known and that is not
    // RGB, CMYK or Lab.
    if (shown && t == P::imageTypeDefault && !hasDefaultKind && _shown.channels > 0)
        return tr("<none: %1>", "missing embedded profile; %1 says why")
            .arg(Qv_Tarvik_ProfileInUse::noDefaultFor(_shown.channels));
    return tr("<none>", "missing embedded profile");
}

void Qv_Tarvik_ImageMatcher::updateProfileInfo()
{
    const int t = _imageParameter.imageType();
    bool twoIlluminant = false;
    // Only a DCP from the set-up is opened to find out whether it has two illuminants; its
    // temperature label is shown only then.
    if (t == Qv_Tarvik_ImageParameter::imageTypeDCP && !_imageParameter.imageProfilePath().isEmpty()) {
        std::unique_ptr<Qv_ColorProfileIF> dcp(Qv_ColorProfileIF::createProfile(_imageParameter.imageProfilePath()));
        twoIlluminant = dcp && dcp->isTwoIlluminant();
    }
    const bool spectral = t == Qv_Tarvik_ImageParameter::imageTypeSpectral;
    _ui->stxColorTemp->setVisible(twoIlluminant);
    _ui->stxIlluminant->setVisible(spectral);
    if (spectral) {
        _ui->lblProfileInfo->setText(tr("Illuminant:"));
        // A light file that cannot be weighed under is said with its name, shortened at the
        // window's edge: the picture, the clouds and the readouts are left empty for it.
        const bool refused = !_lightFailure.isEmpty();
        // In spectral mode the elided label is used only for a refused light file, and the
        // illuminant's name is hidden while it shows.
        _ui->stxEmbeddedProfile->setVisible(refused);
        _ui->stxIlluminant->setVisible(!refused);
        _ui->stxEmbeddedProfile->setText(
            refused ? _imageParameter.imageIlluminantName() + QLatin1Char(' ') +
                          tr("<not used: %1>", "refused light file").arg(_lightFailure)
                    : QString());
    } else {
        _ui->lblProfileInfo->setText(tr("Profile:"));
        _ui->stxEmbeddedProfile->show();
        // The line is narrow: shortened, the whole of it is read on hover.
        _ui->stxEmbeddedProfile->setText(profileInUseText());
    }
    _ui->stxColorTemp->setText(QString::number(qRound(_imageParameter.imageColorTemp())) + QStringLiteral(" K"));
    // The light the picture and the readouts are weighed under, and by which observer.
    _ui->stxIlluminant->setText(Qv_Tarvik_SpectralPixel::weighedLightName(_imageParameter.imageObserver(),
                                                                          _imageParameter.imageIlluminant(),
                                                                          _imageParameter.imageIlluminantName()));
}

void Qv_Tarvik_ImageMatcher::setLightFailure(const QString& failure)
{
    // An unchanged failure returns at once, so repeated reports do not rebuild the profile line.
    if (failure == _lightFailure)
        return;
    _lightFailure = failure;
    updateProfileInfo();
    _ui->lblImage->setNoPictureReason(noPictureReason());
}

QString Qv_Tarvik_ImageMatcher::noPictureReason() const
{
    // Order of precedence: a profile failure first, then a light failure, then the mix failure; an
    // empty result means nothing is wrong.
    if (!_profileFailure.isEmpty())
        return _profileFailure;
    return _lightFailure.isEmpty() ? _mixFailure : _lightFailure;
}

void Qv_Tarvik_ImageMatcher::takePictureMix(const QString& failure)
{
    if (failure == _mixFailure)
        return;
    _mixFailure = failure;
    _ui->lblImage->setNoPictureReason(noPictureReason());
}

void Qv_Tarvik_ImageMatcher::takePictureProfile(const QString& failure)
{
    const bool changed = failure != _profileFailure;
    if (changed) {
        _profileFailure = failure;
        _ui->lblImage->setNoPictureReason(noPictureReason());
        // The result clouds are recalculated here only when none are already pending.
        if (!_cloudsPending)
            calculateResultCloud();
    }
    // Any non-empty failure clears the shown result, even when it repeats the last one; the
    // readouts are rechecked only when the text changed.
    if (!failure.isEmpty()) {
        // What the viewer holds goes too: a change of zoom forgets the picture but leaves it up.
        _result.image = QImage();
        _result.map = QImage();
        showResult();
        emit resultChanged();
    }
    if (changed)
        recheckReadouts();
}

void Qv_Tarvik_ImageMatcher::recheckReadouts()
{
    {
        // Each densitometer is rechecked under the fixed points' lock, and the signal is sent
        // after the lock is released.
        QMutexLocker lock(&_fixed.mutex);
        for (Qv_Tarvik_Densitometer* model : qAsConst(_fixed.models))
            model->recheckFiles();
    }
    emit pictureFilesChanged();
}

void Qv_Tarvik_ImageMatcher::showResult()
{
    const double dpr = viewerDevicePixelRatio();
    _result.image.setDevicePixelRatio(dpr);
    // With no result, the viewer is cleared and given an empty rectangle.
    if (_result.image.isNull()) {
        _ui->lblImage->setImage(QImage(), QRect());
        return;
    }
    // The picture is drawn on only for a map or marks: else the viewer shares the result's
    // pixels, as each copy of a screenful costs a little of every first picture.
    QImage shown = _result.image;
    const bool withMap = _result.showGamutWarning && !_result.map.isNull();
    QMutexLocker lock(&_fixed.mutex);
    // The copy is made before any drawing, so the map and marks never land on _result.image
    // itself.
    if (withMap || !_fixed.points.isEmpty()) {
        shown = _result.image.copy();
        shown.setDevicePixelRatio(dpr);
    }
    if (withMap) {
        const unsigned colour = Qv_Tarvik_Settings::instance() ? Qv_Tarvik_Settings::instance()->gamutWarningColor()
                                                               : Qv_Tarvik_Settings::cDefaultGamutWarningColor;
        applyGamutWarningMap(_result.map, shown, colour);
    }
    if (!_fixed.points.isEmpty()) {
        QPainter painter(&shown);
        const QIcon icon(QStringLiteral(":/Icons/FixedDensi.png"));
        const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
        const QSize s = sizes.isEmpty() ? QSize(-1, -1) : sizes.first();
        // The area is in logical pixels (device size over the ratio), the units that
        // pixmapPosFromRelPos returns; a mark whose centre falls outside is not painted.
        const QRect area(QPoint(0, 0), shown.size() / dpr);
        for (const QPointF& point : _fixed.points) {
            const QPointF p = pixmapPosFromRelPos(point);
            const QPoint c(qRound(p.x()), qRound(p.y()));
            if (area.contains(c))
                icon.paint(&painter, QRect(c.x() - qRound(s.width() / 2.0), c.y() - qRound(s.height() / 2.0), s.width(),
                                           s.height()),
                           Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        }
    }
    // The fixed points are no longer read below, and shownImageSize and visibleRect take other
    // locks.
    lock.unlock();
    QRect full;
    const QSize size = shownImageSize();
    const QRectF visible = visibleRect();
    // full is the whole scaled image placed relative to the visible part, in scaled pixels:
    // visibleRect.x 100 at zoom 0.5 gives x -50. Without an image or a visible part, it stays an
    // empty rectangle.
    if (size.isValid() && visible.width() > 0 && visible.height() > 0)
        full = QRect(qRound(-visible.x() * _view.zoom), qRound(-visible.y() * _view.zoom),
                     qRound(size.width() * _view.zoom), qRound(size.height() * _view.zoom));
    _ui->lblImage->setImage(shown, full);
}

void Qv_Tarvik_ImageMatcher::setResultImage(const QImage& result, const QImage& gamutWarningMap)
{
    {
        QMutexLocker lock(&_result.mutex);
        // The request count is raised under the result lock before the new picture is taken.
        ++_result.request;
    }
    _result.hasMap = !gamutWarningMap.isNull();
    _result.image = result;
    _result.map = gamutWarningMap;
    showResult();
    emit resultChanged();
    // A null result restarts the timer, so another picture is asked for.
    if (_result.image.isNull())
        _result.timer.start();
}
