// Opening a camera raw to its first picture as a command, timed beside dcraw_emu and tificc by
// raw_open.sh (not a Google Benchmark: each run is one whole file).
//
//   raw_open_driver make-profile <file.icc>          linear ProPhoto RGB, tificc's input for
//                                                    dcraw_emu's linear ProPhoto TIFF
//   raw_open_driver open <raw> <camera.dcp>          the program's way: the image tab's load,
//                                                    its white balance, and the picture of the
//                                                    whole image through the camera profile to
//                                                    an sRGB screen, on every usable core
//   raw_open_driver load <raw>                       the load alone
#include "app/Qv_Tarvik_ImageParameter.h"
#include "app/collection/Qv_Tarvik_ResultWorker.h"
#include "app/pipeline/Qv_Tarvik_ConversionSteps.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "image/core/Image.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <lcms2.h>

#include <cstdio>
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

bool open(const QString& raw, const QString& cameraPath)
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
        Qv_Tarvik_ConversionSteps::whiteBalance(image._rawImage, int(Qv_ColorProfileIF::csRGB));
    Qv_Tarvik_ResultWorker worker(image._rawImage, Qv_ColorProfileIF::csRGB, parameter, nullptr, screen.get(),
                                  nullptr, camera.get(), balance, nullptr, nullptr, QString(), false);
    worker.makeResult();
    return !worker.resultImage().isNull();
}

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 3 && a[1] == QLatin1String("make-profile"))
        return makeProfile(a[2]) ? 0 : 1;
    if (a.size() == 3 && a[1] == QLatin1String("load")) {
        Image image;
        return image.loadImage(a[2]) == Image::cLoadOk ? 0 : 1;
    }
    if (a.size() == 4 && a[1] == QLatin1String("open"))
        return open(a[2], a[3]) ? 0 : 1;
    if (a.size() == 1)
        return 0; // started with nothing to do
    std::fprintf(stderr, "usage: raw_open_driver make-profile <file.icc> | open <raw> <camera.dcp> | load <raw>\n");
    return 2;
}
