#include "app/collection/Qv_Tarvik_ImageMatcher.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"

#include <QFileSystemWatcher>
#include <QStringList>

#include <algorithm>

// The light a tab's spectral picture is weighed under, held between pictures as the readouts
// hold theirs: read again where the illuminants folder or the file changed, and followed by the
// picture, the clouds and the readouts.

bool Qv_Tarvik_ImageMatcher::takeLight()
{
    if (_imageParameter.imageType() == Qv_Tarvik_ImageParameter::imageTypeSpectral)
        _light->update(_imageParameter.imageObserver(), _imageParameter.imageIlluminant(),
                       _imageParameter.imageIlluminantName());
    else
        _light->clear();
    watchLight();
    // Another set-up under the same light, or a file read again to the same spectrum, leaves
    // the picture as it is; a set-up of another observer or table light is drawn again anyway.
    // A readout of this tab's pixels may have read the file again first.
    if (_light->changes() == _lightSeen)
        return false;
    _lightSeen = _light->changes();
    ++_lightTaken;
    return true;
}

void Qv_Tarvik_ImageMatcher::watchLight()
{
    // Only a set-up weighed under a file holds a spectrum or a reason: one of a table light holds
    // neither, and reads no file.
    QStringList wanted;
    if (_light->spectrum() || !_light->failure().isEmpty()) {
        const QString folder = Qv_Tarvik_ApplicationPaths::illuminantsDirPath();
        // The folder tells of a file added, removed or renamed (a light put back among them);
        // the file of one rewritten in place or whose rights changed.
        if (!folder.isEmpty())
            wanted.append(folder);
        if (!_light->path().isEmpty())
            wanted.append(_light->path());
    }
    if (wanted.isEmpty()) {
        // Perhaps in the middle of telling of a change.
        if (_lightWatch)
            _lightWatch->deleteLater();
        _lightWatch = nullptr;
        return;
    }
    if (!_lightWatch) {
        _lightWatch = new QFileSystemWatcher(this);
        connect(_lightWatch, &QFileSystemWatcher::directoryChanged, this, &Qv_Tarvik_ImageMatcher::recheckLight);
        connect(_lightWatch, &QFileSystemWatcher::fileChanged, this, &Qv_Tarvik_ImageMatcher::recheckLight);
    }
    // A file removed or replaced drops out of the watch: it is watched again as it is now.
    const QStringList watched = _lightWatch->directories() + _lightWatch->files();
    if (watched.size() == wanted.size() && std::all_of(wanted.cbegin(), wanted.cend(), [&watched](const QString& p) {
            return watched.contains(p);
        }))
        return;
    if (!watched.isEmpty())
        _lightWatch->removePaths(watched);
    _lightWatch->addPaths(wanted);
}

void Qv_Tarvik_ImageMatcher::recheckLight()
{
    takeLight();
    // The picture shows the light it was weighed under until it is drawn again; the clouds and
    // the readouts follow it when it comes (takePictureLight).
    if (_pictureLight != _lightTaken && !_result.timer.isActive())
        _result.timer.start();
}

void Qv_Tarvik_ImageMatcher::takePictureLight(const QString& failure, quint64 light)
{
    if (failure == _lightFailure && light == _cloudsLight)
        return;
    setLightFailure(failure);
    // The light file changed on disk since the clouds and the fixed points were worked out
    // (deleted, rewritten, replaced, made unreadable): they follow the picture.
    if (!_cloudsPending) {
        calculateRawCloud();
        calculateImageCloud();
        calculateResultCloud();
    }
    recheckReadouts();
    // Changed again while the picture was drawn: it is drawn once more.
    recheckLight();
}
