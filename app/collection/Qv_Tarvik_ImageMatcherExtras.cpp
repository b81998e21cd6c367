/*
 * Gathers an image tab's side features: fixed densitometer points with their list window, the
 * gamut clouds, TIFF export in a worker thread, starting a companion profiling program, choosing
 * the image file and refreshing the gamut warning. Fixed points live in two parallel lists,
 * _fixedDensiPts and _fixedDensis, which are changed together under _fixedDensiMutex so that equal
 * indices belong together. Each model reports through queued signals, and these are routed to a
 * list row by the index of the sending model. calculateRawCloud fills _sampledImage, which the
 * image and result cloud methods then turn into Lab. Export takes _imageMutex before _exportMutex
 * and runs only one worker at a time.
 */
#include "app/collection/Qv_Tarvik_ImageMatcher.h"

#include "app/Qv_Tarvik_ApplicationPaths.h"
#include "app/Qv_Tarvik_Settings.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/collection/Qv_Tarvik_ImageMatcherForm.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "app/densitometer/Qv_Tarvik_ExportWorker.h"
#include "app/densitometer/Qv_Tarvik_FixedDensiListWidget.h"
#include "app/densitometer/Qv_Tarvik_SpectralPixel.h"
#include "app/Qv_Tarvik_WorkerThreads.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>
#include <QThread>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using Space = Qv_ColorProfileIF::eColorSpace;
using Parameter = Qv_Tarvik_ImageParameter;
using Profile = std::unique_ptr<Qv_ColorProfileIF>;

namespace {

// D50 white as literal XYZ, with Y normalised to 1.
const Qv_ColorimetryIF::xyzColor kD50 = {0.96422, 1.0, 0.82521};

// An empty path yields no profile without any open attempt; callers here hold what is returned in
// a Profile.
Qv_ColorProfileIF* openProfile(const QString& path)
{
    return path.isEmpty() ? nullptr : Qv_ColorProfileIF::createProfile(path);
}

// Reads channel k of pixel column in row 0 through memcpy, copying the two bytes without treating
// the sample address as a quint16 object.
quint16 word(const Qv_ColorImageIF& image, int column, int k)
{
    quint16 v;
    std::memcpy(&v, image.data(0, column, k), 2);
    return v;
}

// Lab of every pixel of a 16-bit XYZ image (1.0 at 0x8000) against D50.
QList<Qv_ColorimetryIF::LabColor> labOfXYZ(const Qv_ColorImageIF& xyz)
{
    QList<Qv_ColorimetryIF::LabColor> cloud;
    for (int x = 0; x < xyz.width(); ++x) {
        // A word of 32768 is 1.0, so Y at 32768 gives L 100 against kD50.
        const Qv_ColorimetryIF::xyzColor c = {word(xyz, x, 0) / 32768.0, word(xyz, x, 1) / 32768.0,
                                              word(xyz, x, 2) / 32768.0};
        cloud.append(c.toLab(kD50));
    }
    return cloud;
}

// The sampled pixels as a one-row image in the source profile's terms: a multichannel image
// read through a CMYK profile, or through one of no more channels, takes the profile's space.
Qv_ColorImageIF* sampleRow(Qv_ColorImageIF& sampled, Space imageSpace, const Qv_ColorProfileIF& source)
{
    Space space = sampled.colorSpace();
    const Space p = source.dataColorSpace();
    // A multichannel image takes the profile's space when read through CMYK, or through a
    // multichannel profile with no more channels than the image.
    if (Qv_ColorProfileIF::isMultiChannelSpace(imageSpace) &&
        (p == Qv_ColorProfileIF::csCMYK ||
         (Qv_ColorProfileIF::isMultiChannelSpace(p) &&
          Qv_ColorProfileIF::colorChannelsFromSpace(p) <= Qv_ColorProfileIF::colorChannelsFromSpace(imageSpace))))
        space = p;
    // The row is made from the sample's data pointer, width, depth and channel count; only the
    // space label may differ.
    return Qv_ColorImageIF::createColorImage(sampled.data(0), sampled.width(), 1, space, sampled.bitsPerChannel(),
                                             sampled.channels(), 0, false);
}

} // namespace

void Qv_Tarvik_ImageMatcher::addFixedDensiPt(const QPointF& relPos)
{
    // Declared outside the locked block so the pixel can be handed to the model after the lock is
    // released.
    Qv_Tarvik_Densitometer* model = nullptr;
    {
        QMutexLocker lock(&_fixedDensiMutex);
        model = new Qv_Tarvik_Densitometer;
        // The point and the model are appended together, so their indices stay equal. Removal, the
        // Lab edit handler and fixedDensiIndexOfSender rely on this.
        _fixedDensiPts.append(relPos);
        model->setEmbeddedProfile(_embeddedProfile);
        model->setImageParameter(_imageParameter);
        _fixedDensis.append(model);
        // Queued connections deliver the model's results through the event loop of the thread this
        // tab lives in.
        connect(model, &Qv_Tarvik_Densitometer::customDeltaE, this, &Qv_Tarvik_ImageMatcher::catchFixedDensiCustomDeltaE,
                Qt::QueuedConnection);
        connect(model, &Qv_Tarvik_Densitometer::outputDeltaE, this, &Qv_Tarvik_ImageMatcher::catchFixedDensiOutputDeltaE,
                Qt::QueuedConnection);
        connect(model, &Qv_Tarvik_Densitometer::workDeltaE, this, &Qv_Tarvik_ImageMatcher::catchFixedDensiWorkDeltaE,
                Qt::QueuedConnection);
        connect(model, &Qv_Tarvik_Densitometer::imagePixel, this, &Qv_Tarvik_ImageMatcher::catchFixedDensiPixel,
                Qt::QueuedConnection);
        // The list window is made once, for the first point, as a tool window titled with the
        // image's file name.
        if (!_fixedDensiListWidget) {
            _fixedDensiListWidget = new Qv_Tarvik_FixedDensiListWidget(this, Qt::Tool);
            _fixedDensiListWidget->setMinimumSize(500, 300);
            QString title = tr("Infos", "Window title");
            if (!_imagePath.isEmpty())
                title += QStringLiteral(": %1").arg(QFileInfo(_imagePath).fileName());
            _fixedDensiListWidget->setWindowTitle(title);
            connect(_fixedDensiListWidget, &Qv_Tarvik_FixedDensiListWidget::itemCustomLabEdited, this,
                    &Qv_Tarvik_ImageMatcher::catchFixedDensiCustomLabEdited);
        }
        // The window is shown only while this tab is visible, and the collection window is then
        // kept marked active.
        if (isVisible() && !_fixedDensiPts.isEmpty()) {
            _fixedDensiListWidget->show();
            if (_collection)
                _collection->setWindowState(_collection->windowState() | Qt::WindowActive);
        }
        _fixedDensiListWidget->catchItemAdded(int(_imageColorSpace), _imageChannels, channelNames());
        // The row just added becomes the selected one.
        _fixedDensiListWidget->catchSelectItem(_fixedDensiPts.size() - 1);
    }
    const QSize size = shownImageSize();
    // The relative position scales to pixels: (0.25, 0.5) in an 800 by 600 picture gives (200,
    // 300). Without a valid size, the point reads pixel (0, 0).
    const QPoint pos = size.isValid() ? QPoint(qRound(relPos.x() * size.width()), qRound(relPos.y() * size.height()))
                                      : QPoint(0, 0);
    // The model receives the raw pixel at that position together with the tab's white balance,
    // outside the list lock.
    model->setImagePixel(pos, int(_imageColorSpace), rawPixelAtImagePos(pos), _whiteBalance);
    showResult();
}

void Qv_Tarvik_ImageMatcher::removeFixedDensiPt(int index)
{
    {
        QMutexLocker lock(&_fixedDensiMutex);
        // An index out of range changes nothing and skips the refresh.
        if (index < 0 || index >= _fixedDensiPts.size())
            return;
        _fixedDensiPts.removeAt(index);
        Qv_Tarvik_Densitometer* model = _fixedDensis.takeAt(index);
        // Every connection from the model to this tab is cut before the model is deleted.
        model->disconnect(this);
        delete model;
        if (_fixedDensiListWidget) {
            _fixedDensiListWidget->catchItemRemoved(index);
            // The list window hides once its last point is gone.
            if (_fixedDensiPts.isEmpty())
                _fixedDensiListWidget->hide();
        }
    }
    showResult();
}

void Qv_Tarvik_ImageMatcher::setFixedDensiPts(const QList<QPointF>& points)
{
    // Removing from the back leaves the lower indices unchanged, so each call's index still
    // matches the list widget's row. Each removal and addition refreshes the result.
    for (int i = _fixedDensiPts.size() - 1; i >= 0; --i)
        removeFixedDensiPt(i);
    for (const QPointF& point : points)
        addFixedDensiPt(point);
    // After the rebuild, the first row is selected.
    if (_fixedDensiListWidget)
        _fixedDensiListWidget->catchSelectItem(0);
}

int Qv_Tarvik_ImageMatcher::fixedDensiIndexOfSender() const
{
    // Returns -1 when the sender is not a densitometer or its model has already been removed, so
    // the catch slots below drop late results.
    auto* model = qobject_cast<Qv_Tarvik_Densitometer*>(sender());
    if (!model)
        return -1;
    QMutexLocker lock(&_fixedDensiMutex);
    return _fixedDensis.indexOf(model);
}

void Qv_Tarvik_ImageMatcher::catchFixedDensiCustomDeltaE(double deltaE)
{
    const int index = fixedDensiIndexOfSender();
    // Forwards the delta to the row of the model that sent it.
    if (index >= 0 && _fixedDensiListWidget)
        _fixedDensiListWidget->catchItemCustomDeltaE(index, deltaE);
}

void Qv_Tarvik_ImageMatcher::catchFixedDensiOutputDeltaE(double deltaE)
{
    const int index = fixedDensiIndexOfSender();
    if (index >= 0 && _fixedDensiListWidget)
        _fixedDensiListWidget->catchItemOutputDeltaE(index, deltaE);
}

void Qv_Tarvik_ImageMatcher::catchFixedDensiWorkDeltaE(double deltaE)
{
    const int index = fixedDensiIndexOfSender();
    if (index >= 0 && _fixedDensiListWidget)
        _fixedDensiListWidget->catchItemWorkDeltaE(index, deltaE);
}

void Qv_Tarvik_ImageMatcher::catchFixedDensiPixel(QPoint imagePos, int orgSpace, QVector<double> orgPixel,
                                                  Qv_ColorimetryIF::LabColor orgLab, int workSpace,
                                                  Qv_ColorimetryIF::rgbColor wrkRGB, Qv_ColorimetryIF::LabColor wrkLab,
                                                  int outSpace, QVector<double> outPixel,
                                                  Qv_ColorimetryIF::LabColor outLab)
{
    const int index = fixedDensiIndexOfSender();
    if (index >= 0 && _fixedDensiListWidget)
        _fixedDensiListWidget->catchItemPixel(index, imagePos, orgSpace, orgPixel, orgLab, workSpace, wrkRGB, wrkLab,
                                              outSpace, outPixel, outLab);
}

void Qv_Tarvik_ImageMatcher::catchActiveFixedDensiParent(QWidget* parent)
{
    if (!_fixedDensiListWidget)
        return;
    // The list window follows the active tab: it hides when another tab becomes active and shows
    // again only for this tab while it has points.
    if (parent != this) {
        _fixedDensiListWidget->hide();
    } else if (isVisible() && !_fixedDensiPts.isEmpty()) {
        _fixedDensiListWidget->show();
        if (_collection)
            _collection->setWindowState(_collection->windowState() | Qt::WindowActive);
    }
}

void Qv_Tarvik_ImageMatcher::catchFixedDensiCustomLabEdited(int index, double L, double a, double b)
{
    QMutexLocker lock(&_fixedDensiMutex);
    // The widget's row index is the model index because both lists are kept parallel.
    if (index >= 0 && index < _fixedDensis.size())
        _fixedDensis[index]->setCustomLab(L, a, b);
}

void Qv_Tarvik_ImageMatcher::calculateRawCloud()
{
    // The old sample is freed first, so every early return leaves no sample and the other clouds
    // come out empty.
    delete _sampledImage;
    _sampledImage = nullptr;
    QMutexLocker lock(&_imageMutex);
    const RawImage& raw = shownPixels();
    const int w = int(raw.getWidth());
    const int h = int(raw.getHeight());
    if (raw.getSampleType() == 0 || w == 0 || h == 0)
        return;
    // Type 3 is 32 bits, type 1 is 8 bits, and any other nonzero type is 16 bits.
    const int bits = raw.getSampleType() == 3 ? 32 : raw.getSampleType() == 1 ? 8 : 16;
    const int channels = raw.getChannels();
    std::unique_ptr<Qv_ColorImageIF> wrapper(
        Qv_ColorImageIF::createColorImage(raw._data, w, h, _imageColorSpace, bits, channels, 0, false));
    if (!wrapper)
        return;
    // Example: 2000 by 1500 gives q of about 17.32 and g of 17, with x0 = 11 / 2 = 5 and y0 = 4 /
    // 2 = 2. That gives 118 columns by 89 rows, or 10502 samples; small pictures use g of 1.
    const double q = std::sqrt(double(w) * h / 10000.0);
    int g = 1, x0 = 0, y0 = 0;
    if (q > 1.0) {
        g = qRound(q);
        x0 = (w % g) / 2;
        y0 = (h % g) / 2;
    }
    // These ceiling divisions match the number of positions the loops below visit.
    const int columns = (w - x0 + g - 1) / g;
    const int rows = (h - y0 + g - 1) / g;
    const bool spectral = _imageParameter.imageType() == Parameter::imageTypeSpectral;
    // A spectral sample row holds three 16-bit Lab channels; other rows copy the raw pixel format.
    _sampledImage = spectral ? Qv_ColorImageIF::createColorImage(columns * rows, 1, Qv_ColorProfileIF::csLab, 16, 3, 0,
                                                                 false)
                             : Qv_ColorImageIF::createColorImage(columns * rows, 1, _imageColorSpace, bits, channels, 0,
                                                                 false);
    if (!_sampledImage)
        return;
    // Bytes per pixel, used for copying and for the repeat check.
    const size_t pixelBytes = size_t(raw.getBytesPerSample()) * channels;
    if (!spectral) {
        int i = 0;
        for (int y = y0; y < h; y += g)
            for (int x = x0; x < w; x += g)
                std::memcpy(_sampledImage->data(0, i++, 0), raw.getPixel8(uint(x), uint(y)), pixelBytes);
        return;
    }

    // Illuminant spectrum loaded by name; it may be null, in which case the default illuminant is
    // used below.
    const std::unique_ptr<SPECTRUM> illuminantFile(
        Qv_Tarvik_SpectralPixel::loadIlluminantSpectrum(_imageParameter.imageIlluminantName()));
    const SPECTRUM* illuminant = illuminantFile.get();
    // The default observer comes from the settings, or 0 without them.
    const int observer = Qv_Tarvik_Settings::instance() ? Qv_Tarvik_Settings::instance()->defaultObserver() : 0;
    const int weight =
        Qv_ColorimetryIF::spectralWeightID(Qv_ColorimetryIF::eIlluminant(_imageParameter.imageIlluminant()));
    // Bands are spread evenly from 400 with an integer step. Example: 31 channels give step 10 and
    // end at 700, while 8 channels give step 42 and end at 694.
    const int step = channels > 1 ? 300 / (channels - 1) : 0;
    // Only two to kSpectrumSamples channels can be weighed; any other pixel keeps Lab 0, 0, 0.
    const bool weighable = channels > 1 && channels <= kSpectrumSamples;
    // Only the last distinct pixel is cached, so runs of equal samples are weighed once.
    std::vector<uchar> previous;
    quint16 previousLab[3] = {0, 0, 0};
    int i = 0;
    for (int y = y0; y < h; y += g)
        for (int x = x0; x < w; x += g, ++i) {
            const uchar* p = raw.getPixel8(uint(x), uint(y));
            quint16 lab16[3] = {0, 32768, 32768};
            if (!previous.empty() && std::memcmp(previous.data(), p, pixelBytes) == 0) {
                std::memcpy(lab16, previousLab, sizeof lab16);
            } else {
                LABCol lab = {0.0f, 0.0f, 0.0f};
                if (weighable) {
                    SPECTRUM s = {};
                    s.start = 400;
                    s.step = step;
                    s.end = 400 + step * (channels - 1);
                    // Samples scale to 0 to 100: 8-bit 255 and 16-bit 65535 both give 100, and
                    // 32-bit values are multiplied by 100.
                    for (int c = 0; c < channels; ++c)
                        s.values[c] = bits == 8    ? raw.getValue8(uint(x), uint(y), uint(c)) * 100.0 / 255.0
                                      : bits == 16 ? raw.getValue16(uint(x), uint(y), uint(c)) * 100.0 / 65535.0
                                                   : double(raw.getValue32(uint(x), uint(y), uint(c))) * 100.0;
                    XYZCol xyz = {0.0f, 0.0f, 0.0f};
                    // A negative observer or weighting id falls back to Spectral2XYZLAB, with the
                    // loaded illuminant spectrum when there is one. Otherwise the tabulated
                    // illuminant and observer weights give XYZ, which XYZ2Lab then converts.
                    if (observer < 0 || weight < 0) {
                        if (illuminant)
                            Spectral2XYZLAB(&s, &xyz, &lab, illuminant);
                        else
                            Spectral2XYZLAB(&s, &xyz, &lab);
                    } else {
                        Spectral2XYZ(&s, &xyz, Illuminants, short(weight), Observers, short(observer));
                        XYZ2Lab(&xyz, &lab);
                    }
                }
                // Encoded as in the raw cloud: L 100 is 65535, and a of 64 is 49152.
                lab16[0] = quint16(std::max(0, std::min(65535, qRound(lab.L * 65535.0 / 100.0))));
                lab16[1] = quint16(std::max(0, std::min(65535, qRound(lab.a * 32767.0 / 128.0) + 32768)));
                lab16[2] = quint16(std::max(0, std::min(65535, qRound(lab.b * 32767.0 / 128.0) + 32768)));
                previous.assign(p, p + pixelBytes);
                std::memcpy(previousLab, lab16, sizeof lab16);
            }
            for (int k = 0; k < 3; ++k)
                std::memcpy(_sampledImage->data(0, i, k), &lab16[k], 2);
        }
}

void Qv_Tarvik_ImageMatcher::calculateImageCloud()
{
    _imageCloud.clear();
    if (!_sampledImage || _sampledImage->width() < 1 || _sampledImage->height() < 1)
        return;
    // Profile data held in the parameter is preferred to its path.
    Profile parameterProfile(!_imageParameter.imageProfileData().isEmpty()
                                 ? Qv_ColorProfileIF::createProfile(_imageParameter.imageProfileData())
                                 : openProfile(_imageParameter.imageProfilePath()));
    Profile labProfile(openProfile(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csLab, false)));
    Profile xyzProfile(Qv_ColorProfileIF::createXYZProfile());
    const int t = _imageParameter.imageType();
    // The source depends on the type. Spectral images read through the default Lab profile, any
    // other nonzero type through the parameter's profile, and type 0 through the embedded profile
    // or the default CMYK or RGB profile. Any other space gets no source and therefore no cloud.
    const Qv_ColorProfileIF* source = t == Parameter::imageTypeSpectral ? labProfile.get()
                                      : t != 0                          ? parameterProfile.get()
                                      : _embeddedProfile                ? _embeddedProfile
                                      : _imageColorSpace == Qv_ColorProfileIF::csCMYK ? _defaultCmykProfile
                                      : _imageColorSpace == Qv_ColorProfileIF::csRGB  ? _defaultRgbProfile
                                                                                      : nullptr;
    if (!xyzProfile || !source)
        return;
    if (t == Parameter::imageTypeSpectral) {
        // Inverts the Lab encoding of calculateRawCloud, for example 49152 back to a of 64.
        for (int x = 0; x < _sampledImage->width(); ++x)
            _imageCloud.append({word(*_sampledImage, x, 0) / 65535.0 * 100.0,
                                (word(*_sampledImage, x, 1) / 32768.0 - 1.0) * 128.0,
                                (word(*_sampledImage, x, 2) / 32768.0 - 1.0) * 128.0});
        return;
    }
    std::unique_ptr<Qv_ColorImageIF> wrapper(sampleRow(*_sampledImage, _imageColorSpace, *source));
    std::unique_ptr<Qv_ColorImageIF> xyz(
        Qv_ColorImageIF::createColorImage(_sampledImage->width(), 1, Qv_ColorProfileIF::csXYZ, 16, 3, 0, false));
    std::unique_ptr<Qv_ColorMatchIF> match(Qv_ColorMatchIF::createColorMatch(
        *source, *xyzProfile, Qv_ColorWorldIF::eRenderingIntent(1), Qv_ColorMatchIF::c_blackPointComp_auto,
        Qv_ColorMatchIF::c_blackPointComp_auto));
    // Non-spectral pixels are matched to XYZ with intent 1 and the tab's white balance; any
    // failure leaves the cloud empty.
    if (wrapper && xyz && match && match->matchImage(*wrapper, *xyz, _whiteBalance.constData()))
        _imageCloud = labOfXYZ(*xyz);
}

void Qv_Tarvik_ImageMatcher::calculateResultCloud()
{
    _resultCloud.clear();
    if (!_sampledImage || _sampledImage->width() < 1 || _sampledImage->height() < 1)
        return;
    const int t = _imageParameter.imageType();
    const int outputType = _imageParameter.outputType();
    Profile parameterProfile(!_imageParameter.imageProfileData().isEmpty()
                                 ? Qv_ColorProfileIF::createProfile(_imageParameter.imageProfileData())
                                 : openProfile(_imageParameter.imageProfilePath()));
    Profile workProfile(_imageParameter.useWorkProfile() ? openProfile(_imageParameter.workProfilePath()) : nullptr);
    Profile labProfile(openProfile(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csLab, false)));
    Profile xyzProfile(Qv_ColorProfileIF::createXYZProfile());
    // The output profile applies only when it is active, the type is neither of the spot types and
    // the type is not above the monitor type.
    Profile outputProfile(_imageParameter.useOutputProfile() &&
                                  outputType != Parameter::outputTypeCMYKandSpots &&
                                  outputType != Parameter::outputTypeSpotsOnly && outputType <= Parameter::outputTypeMonitor
                              ? openProfile(_imageParameter.outputProfilePath())
                              : nullptr);
    const Qv_ColorProfileIF* source = t == Parameter::imageTypeSpectral ? labProfile.get()
                                      : t != 0                          ? parameterProfile.get()
                                      : _embeddedProfile                ? _embeddedProfile
                                      : _imageColorSpace == Qv_ColorProfileIF::csCMYK ? _defaultCmykProfile
                                      : _imageColorSpace == Qv_ColorProfileIF::csRGB  ? _defaultRgbProfile
                                                                                      : nullptr;
    if (!xyzProfile || !source)
        return;
    std::unique_ptr<Qv_ColorImageIF> wrapper(sampleRow(*_sampledImage, _imageColorSpace, *source));
    std::unique_ptr<Qv_ColorImageIF> xyz(
        Qv_ColorImageIF::createColorImage(_sampledImage->width(), 1, Qv_ColorProfileIF::csXYZ, 16, 3, 0, false));
    if (!wrapper || !xyz)
        return;
    // The row carries the source profile for the conversions that follow.
    wrapper->setColorProfile(source);
    std::unique_ptr<Qv_ColorImageIF> worked;
    std::unique_ptr<Qv_ColorImageIF> output;
    // last follows source, then work, then output. A conversion that fails leaves it null, which
    // ends the cloud.
    const Qv_ColorImageIF* last = wrapper.get();
    if (workProfile) {
        worked.reset(wrapper->createMatched(*workProfile, Qv_ColorWorldIF::eRenderingIntent(_imageParameter.workRenderIntent()),
                                            nullptr));
        last = worked.get();
    }
    if (outputProfile && last) {
        const int intent = _imageParameter.outputRenderIntent();
        // Intent 3 passes no D50 white to the output conversion.
        output.reset(last->createMatched(*outputProfile, Qv_ColorWorldIF::eRenderingIntent(intent),
                                         intent == 3 ? nullptr : &kD50));
        last = output.get();
    }
    if (!last || !last->colorProfile())
        return;
    // With no output profile, the final match uses intent 1.
    const int intent = outputProfile ? _imageParameter.outputRenderIntent() : 1;
    std::unique_ptr<Qv_ColorMatchIF> match(Qv_ColorMatchIF::createColorMatch(
        *last->colorProfile(), *xyzProfile, Qv_ColorWorldIF::eRenderingIntent(intent),
        Qv_ColorMatchIF::c_blackPointComp_auto, Qv_ColorMatchIF::c_blackPointComp_auto));
    if (!match)
        return;
    // Outside intent 3, D50 becomes the input media white, matching the white of labOfXYZ.
    if (intent != 3)
        match->setInputXYZTag(Qv_ColorProfileIF::tagMediaWhitePoint, kD50);
    if (match->matchImage(*last, *xyz, _whiteBalance.constData()))
        _resultCloud = labOfXYZ(*xyz);
}

void Qv_Tarvik_ImageMatcher::catchClickedExport()
{
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    QString start = settings ? settings->lastExportParent() : QString();
    if (start.isEmpty())
        start = Qv_Tarvik_ApplicationPaths::picturesDirPath();
    // The dialog offers a TIFF name beside the source image, or opens in the last export folder
    // when the tab has no image yet. The dialog appends the suffix to a name typed without one
    // before it asks about replacing a file, so that it asks about the file that is written.
    QFileDialog dialog(this, tr("Choose image file to save"), start, tr("Image files (*.tif *.tiff)"));
    // A save dialog whose default suffix lets a name typed without one get tif before it is
    // checked.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("tif"));
    const QString source = _shownImagePath.isEmpty() ? _imagePath : _shownImagePath;
    if (!source.isEmpty())
        dialog.selectFile(Qv_Tarvik_ExportWorker::suggestedPath(source));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The chosen name passes through withTiffSuffix, and an empty result cancels the export.
    const QString path = Qv_Tarvik_ExportWorker::withTiffSuffix(dialog.selectedFiles().constFirst());
    if (path.isEmpty())
        return;
    // The folder is remembered as the next starting point.
    if (settings)
        settings->setLastExportParent(QFileInfo(path).absolutePath());
    // Neither the file of the shown pixels nor the one asked for (and perhaps being read) is written over.
    if (Qv_Tarvik_ExportWorker::isSameFile(path, _shownImagePath) ||
        Qv_Tarvik_ExportWorker::isSameFile(path, _imagePath))
        showWarning(tr("Cannot overwrite source image file!", "Error message dialog text"));
    else
        startExportWorker(path);
}

void Qv_Tarvik_ImageMatcher::startExportWorker(const QString& exportImagePath)
{
    // The image mutex is always taken before the export mutex here, and both are held while the
    // worker is handed the pixels.
    QMutexLocker imageLock(&_imageMutex);
    if (!hasImageToExport()) {
        showWarning(tr("There is no image to export.", "Error message dialog text"));
        return;
    }
    QMutexLocker lock(&_exportMutex);
    // Only one export per tab may run; a second request only warns.
    if (_exportWorker) {
        showWarning(tr("An export of this image is still running.", "Error message dialog text"));
        return;
    }
    Profile imageProfile(!_imageParameter.imageProfileData().isEmpty()
                             ? Qv_ColorProfileIF::createProfile(_imageParameter.imageProfileData())
                             : openProfile(_imageParameter.imageProfilePath()));
    Profile workProfile(_imageParameter.useWorkProfile() ? openProfile(_imageParameter.workProfilePath()) : nullptr);
    Profile outputProfile(_imageParameter.useOutputProfile() ? openProfile(_imageParameter.outputProfilePath())
                                                             : nullptr);
    // The source is the embedded profile, or else the default CMYK or RGB profile for the image's
    // space.
    const Qv_ColorProfileIF* source = _embeddedProfile                                 ? _embeddedProfile
                                      : _imageColorSpace == Qv_ColorProfileIF::csCMYK ? _defaultCmykProfile
                                      : _imageColorSpace == Qv_ColorProfileIF::csRGB  ? _defaultRgbProfile
                                                                                      : nullptr;
    const QString spotFile = Qv_Tarvik_ApplicationPaths::spotListFilePath(_imageParameter.spotListName());
    // A named spot list that does not exist falls back to the bundled one.
    const QString spotListPath = !spotFile.isEmpty() && QFileInfo::exists(spotFile)
                                     ? spotFile
                                     : Qv_Tarvik_ApplicationPaths::resourceSpotListPath();
    // The worker shares the pixels and copies the profiles it keeps, here in the GUI thread.
    _exportWorker = new Qv_Tarvik_ExportWorker(exportImagePath, _shownPixels, _imageColorSpace,
                                               _imageParameter, source, _spectralProfile, imageProfile.get(),
                                               workProfile.get(), outputProfile.get(), spotListPath);
    // A camera image leaves as the tab shows it: balanced by the tab's factors.
    _exportWorker->setWhiteBalance(_whiteBalance);
    auto* thread = new QThread;
    _exportThread = thread;
    _exportWorker->moveToThread(thread);
    // The worker's process runs when the thread starts, and its progress reaches this tab queued.
    connect(thread, &QThread::started, _exportWorker, &Qv_Tarvik_ExportWorker::process);
    connect(_exportWorker, &Qv_Tarvik_ExportWorker::finished, this, &Qv_Tarvik_ImageMatcher::catchExportWorkerFinished);
    // The direct connection quits the thread's loop from the worker's own thread as soon as the
    // worker finishes, and the thread then deletes itself.
    connect(_exportWorker, &Qv_Tarvik_ExportWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(_exportWorker, &Qv_Tarvik_ExportWorker::progress, this, &Qv_Tarvik_ImageMatcher::catchExportWorkerProgress,
            Qt::QueuedConnection);
    // The thread is registered with Qv_Tarvik_WorkerThreads before it starts.
    Qv_Tarvik_WorkerThreads::track(thread);
    thread->start(QThread::LowPriority);
}

void Qv_Tarvik_ImageMatcher::catchClickedCreateProfile()
{
    // Without an image path there is nothing to build a profile from.
    if (_imagePath.isEmpty())
        return;
    const QString program = Qv_Tarvik_Settings::instance() ? Qv_Tarvik_Settings::instance()->appPathQvPellam() : QString();
    if (program.isEmpty()) {
        showWarning(tr("No application Quorvel Pellam - specify it in Preferences dialog, please!",
                       "Error message dialog text"));
        return;
    }
    // The companion program's own path from the settings, started directly with an argument
    // list: no shell sees the image path.
    const QFileInfo info(program);
    // The program is started only if it is an executable file, and it is started detached. A
    // missing file and a failed start give the same warning.
    const bool started = info.isFile() && info.isExecutable() &&
                         QProcess::startDetached(info.absoluteFilePath(),
                                                 {QStringLiteral("-useLastJob"), QStringLiteral("-chartImage"),
                                                  QDir::toNativeSeparators(_imagePath)});
    if (!started)
        showWarning(tr("Cannot start application - correct it in Preferences dialog, please!",
                       "Error message dialog text"));
}

void Qv_Tarvik_ImageMatcher::catchEditedImagePath()
{
    // The typed path is applied when editing finishes.
    setImagePath(_ui->ledImagePath->text(), true);
}

void Qv_Tarvik_ImageMatcher::catchChooseImagePath()
{
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    QString start = settings ? settings->lastImageParent() : QString();
    if (start.isEmpty())
        start = Qv_Tarvik_ApplicationPaths::picturesDirPath();
    // The dialog starts in the last image folder, or in the pictures folder.
    const QString path = QFileDialog::getOpenFileName(this, tr("Choose image file to open"), start,
                                                      tr("Image files (*.*)", "File dialog filter"));
    if (path.isEmpty())
        return;
    // The folder of the chosen file becomes the next starting point.
    if (settings)
        settings->setLastImageParent(QFileInfo(path).absolutePath());
    setImagePath(path, true);
}

void Qv_Tarvik_ImageMatcher::setShowGamutWarning(bool show)
{
    // Setting the same value again does nothing.
    if (show == _showGamutWarning)
        return;
    _showGamutWarning = show;
    // The map is made only while it is shown: a result made without it is made again.
    if (show && !_resultHasMap && !_resultImage.isNull())
        _resultTimer.start();
    showResult();
}

void Qv_Tarvik_ImageMatcher::updateGamutWarning()
{
    // A refresh is needed only while the warning is shown.
    if (_showGamutWarning)
        showResult();
}

void Qv_Tarvik_ImageMatcher::catchMonitorProfileChanged()
{
    // When setZoomToFullSize returns false, the result is rebuilt through the result timer.
    if (!setZoomToFullSize())
        _resultTimer.start();
}
