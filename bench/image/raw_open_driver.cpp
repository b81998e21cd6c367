// Opening a camera raw to its first picture as a command, timed beside dcraw_emu and tificc by
// raw_open.sh (not a Google Benchmark: each run is one whole file).
//
//   raw_open_driver make-profile <file.icc>          linear ProPhoto RGB, tificc's input for
//                                                    dcraw_emu's linear ProPhoto TIFF
//   raw_open_driver open <raw> <camera.dcp> [WxH]    what a user waits for: an image tab of a
//                                                    collection window of WxH (default
//                                                    1920x1200, a screen's worth) opens the raw
//                                                    through the camera profile, from the
//                                                    request to its first picture in the tab;
//                                                    prints that span's wall and CPU seconds
//   raw_open_driver convert <raw> <camera.dcp>       the load, its white balance and the
//                                                    picture of the whole image through the
//                                                    camera profile to an sRGB screen
//   raw_open_driver load <raw>                       the load alone
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/core/Qv_Tarvik_WorkerThreads.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/collection/Qv_Tarvik_ImageMatcher.h"
#include "app/collection/Qv_Tarvik_ResultWorker.h"
#include "app/pipeline/Qv_Tarvik_ConversionSteps.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "image/core/Image.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <lcms2.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

bool makeProfile(const QString& path)
{
    const cmsCIExyY d50{0.3457, 0.3585, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE p = cmsCreateRGBProfile(&d50, &primaries, curves);
    cmsFreeToneCurve(linear);
    const bool ok = p && cmsSaveProfileToFile(p, path.toUtf8().constData());
    if (p)
        cmsCloseProfile(p);
    return ok;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The collection window is made and shown first, as it stands in the running program when a
// raw is opened; the span timed runs from the request to the tab's first picture.
bool open(const QString& raw, const QString& cameraPath, const QSize& size)
{
    Qv_Tarvik_Settings::instance()->setDefaultDCPProfilePath(cameraPath);
    bool ok = false;
    {
        Qv_Tarvik_CollectionWindow window;
        window.resize(size);
        window.show();
        QApplication::processEvents();
        const QElapsedTimer clock = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        const double cpu = cpuSeconds();
        window.catchAddTab(raw, true);
        Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
        if (!tab)
            return false;
        QObject::connect(tab, &Qv_Tarvik_ImageMatcher::resultChanged, qApp, [&] {
            if (!ok && !tab->resultImage().isNull()) {
                ok = true;
                std::printf("%.4f %.4f %dx%d\n", double(clock.nsecsElapsed()) * 1e-9, cpuSeconds() - cpu,
                            tab->resultImage().width(), tab->resultImage().height());
                QApplication::quit();
            }
        });
        QObject::connect(tab, &Qv_Tarvik_ImageMatcher::imageLoadFailed, qApp, [](const QString&, const QString& why) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(why));
            QApplication::quit();
        });
        QTimer::singleShot(120000, qApp, [] { QApplication::quit(); });
        QApplication::exec();
    }
    Qv_Tarvik_WorkerThreads::stopAll();
    return ok;
}

bool convert(const QString& raw, const QString& cameraPath)
{
    Image image;
    if (image.loadImage(raw) != Image::cLoadOk)
        return false;
    const std::unique_ptr<Qv_ColorProfileIF> camera(Qv_ColorProfileIF::createProfile(cameraPath));
    const std::unique_ptr<Qv_ColorProfileIF> screen(Qv_ColorProfileIF::createSRGBProfile());
    if (!camera || !screen)
        return false;
    Qv_Tarvik_ImageParameter parameter;
    parameter.setImageType(Qv_Tarvik_ImageParameter::imageTypeDCP);
    parameter.setImageProfilePath(cameraPath);
    parameter.setUseWorkProfile(false);
    parameter.setUseOutputProfile(false);
    const QVector<double> balance =
        Qv_Tarvik_ConversionSteps::whiteBalance(image.pixels(), int(Qv_ColorProfileIF::csRGB));
    Qv_Tarvik_ResultWorker worker(image.pixels(), Qv_ColorProfileIF::csRGB, parameter, nullptr, screen.get(),
                                  nullptr, camera.get(), balance, nullptr, nullptr, QString(), false);
    worker.makeResult();
    return !worker.resultImage().isNull();
}

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    // No camera profile of the system's is taken for the raw: the one named on the command line
    // is the default, and no folder holds one made for the raw's camera.
    QTemporaryDir noProfiles;
    qputenv("XDG_DATA_DIRS", QFile::encodeName(noProfiles.path()));
    // Only the image tab needs the widgets; the other commands start as little as before.
    const bool tab = argc >= 2 && std::strcmp(argv[1], "open") == 0;
    if (tab && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app(tab ? new QApplication(argc, argv)
                                                    : new QCoreApplication(argc, argv));
    const QStringList a = QCoreApplication::arguments();
    if (a.size() == 3 && a[1] == QLatin1String("make-profile"))
        return makeProfile(a[2]) ? 0 : 1;
    if (a.size() == 3 && a[1] == QLatin1String("load")) {
        Image image;
        return image.loadImage(a[2]) == Image::cLoadOk ? 0 : 1;
    }
    if ((a.size() == 4 || a.size() == 5) && a[1] == QLatin1String("open")) {
        const QStringList size = a.size() == 5 ? a[4].split(QLatin1Char('x')) : QStringList{"1920", "1200"};
        const int w = size.size() == 2 ? size[0].toInt() : 0, h = size.size() == 2 ? size[1].toInt() : 0;
        if (w < 100 || h < 100 || w > 16384 || h > 16384) {
            std::fprintf(stderr, "window size WxH, each 100 to 16384\n");
            return 2;
        }
        return open(a[2], a[3], QSize(w, h)) ? 0 : 1;
    }
    if (a.size() == 4 && a[1] == QLatin1String("convert"))
        return convert(a[2], a[3]) ? 0 : 1;
    if (a.size() == 1)
        return 0; // started with nothing to do
    std::fprintf(stderr, "usage: raw_open_driver make-profile <file.icc> | open <raw> <camera.dcp> [WxH] | convert <raw> "
                         "<camera.dcp> | load <raw>\n");
    return 2;
}
