#pragma once

#include "app/pipeline/Qv_Tarvik_FileProfile.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "image/core/FileKinds.h"
#include "image/core/Image.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <memory>

class Qv_ColorImageIF;
class Qv_Tarvik_Densitometer;
class Qv_Tarvik_ExportWorker;
class Qv_Tarvik_FixedDensiListWidget;
class Qv_Tarvik_LoadImageWorker;
class Qv_Tarvik_ResultWorker;

// The parts of an image tab's state, one value each, all owned by the tab. The GUI thread alone
// changes them, but for the image a load worker fills. A part that other threads also see has a
// mutex of its own, and its comment says which of its fields are changed only with that mutex
// held and read with it from other threads; the rest of the part is the GUI thread's alone. Where two are held at once, they are taken in the order
// loading, fixed points, shown, view, export, result. No signal is emitted while a part's mutex is
// held: a slot may ask the tab (isLoading(), isExporting()), which takes that mutex again.
namespace Qv_Tarvik_ImageMatcherState {

// The image the tab shows, from the load that ended last. `mutex` guards image, pixels, path and
// whiteBalance.
struct Shown
{
    mutable QMutex mutex;
    // The file the shown pixels came from; empty while no image is shown.
    QString path;
    // The header and metadata; the pixels moved out into `pixels`.
    Image image;
    // Never changed once set, so that an export shares them instead of copying them and keeps
    // them while another image is shown. Null while no image is shown.
    std::shared_ptr<const RawImage> pixels;
    // The camera image's balance factors, from its pixels.
    QVector<double> whiteBalance = QVector<double>(3, 1.0);
    // What the image was accepted as.
    int channels = 0;
    Qv_ColorProfileIF::eColorSpace colorSpace = Qv_ColorProfileIF::csNone;
    // The file's own profile, embedded or declared (owned), where it came from, and why it is
    // not used when the image has one that is not.
    Qv_ColorProfileIF* embeddedProfile = nullptr;
    Qv_Tarvik_FileProfile::Origin embeddedProfileOrigin = Qv_Tarvik_FileProfile::Origin::None;
    QString embeddedProfileFailure;
    // A camera raw's profile made from its camera's standard matrix, which a camera-profile
    // set-up naming no profile reads it through; null for other images and for a raw whose
    // camera's matrix is not known.
    std::unique_ptr<const Qv_ColorProfileIF> cameraMatrixProfile;
};

// The load of the file asked for. `mutex` guards worker, image, which the worker fills in its
// thread, and the image that waits; the timer gathers a burst of paths into one load.
struct Loading
{
    mutable QMutex mutex;
    // The file of the running (or last) load.
    QString path;
    Image image;
    // The reader the loaded file went to, as the load found it: what the image is, never asked
    // of the file's name again.
    FileReader reader = FileReader::ByFirstBytes;
    // What the load found the user must know of its picture (a chart's Lab it clips); empty for
    // most.
    QString note;
    // A loaded image that waits for a file chosen before it to fix the collection's kind, its
    // file (empty while none waits), the reader it went to and its note.
    Image waiting;
    QString waitingPath;
    FileReader waitingReader = FileReader::ByFirstBytes;
    QString waitingNote;
    QTimer timer;
    Qv_Tarvik_LoadImageWorker* worker = nullptr;
    QPointer<QThread> thread;
};

// The visible region of the shown image, scaled for the screen. `mutex` guards scaled and
// visibleRect. A scaled region is never changed once made (the picture's worker shares it): a
// new region is a new image, null while there is none.
struct View
{
    bool fullSize = false;
    QPointF center = QPointF(0.5, 0.5);
    double zoom = 0.0;
    mutable QMutex mutex;
    std::shared_ptr<const RawImage> scaled;
    QRectF visibleRect;
};

// The converted picture of the view and its gamut-warning map. `mutex` guards worker. Every
// start, cancel and replacement moves request on: a result of any other request is stale and
// dropped.
struct Result
{
    mutable QMutex mutex;
    QTimer timer;
    Qv_Tarvik_ResultWorker* worker = nullptr;
    QPointer<QThread> thread;
    quint64 request = 0;
    QImage image;
    // Asked for by the user; hasMap says whether the shown result was made with it.
    bool showGamutWarning = false;
    QImage map;
    bool hasMap = false;
};

// The Lab clouds of the image and of the result, and the sampled image the first is made of.
struct Clouds
{
    QList<Qv_ColorimetryIF::LabColor> image;
    QList<Qv_ColorimetryIF::LabColor> result;
    // Owned.
    Qv_ColorImageIF* sampledImage = nullptr;
};

// The fixed measuring points, each with its readout model, and the list that shows them.
// `mutex` guards points and models.
struct FixedPoints
{
    mutable QMutex mutex;
    QList<QPointF> points;
    // Owned, one per point.
    QList<Qv_Tarvik_Densitometer*> models;
    Qv_Tarvik_FixedDensiListWidget* listWidget = nullptr;
};

// The export of the shown pixels. `mutex` guards worker.
struct Export
{
    mutable QMutex mutex;
    Qv_Tarvik_ExportWorker* worker = nullptr;
    QPointer<QThread> thread;
    // The file the running (or last) export writes, and the file of the image it was made of.
    QString path;
    QString imagePath;
};

} // namespace Qv_Tarvik_ImageMatcherState
