#include "app/batch/Qv_Tarvik_HotfolderWorker.h"

#include "app/pipeline/Qv_Tarvik_SetUpProfile.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QFileInfo>

using IP = Qv_Tarvik_ImageParameter;

void Qv_Tarvik_HotfolderWorker::refreshSetUp()
{
    // A file that stayed as it was is not read again: a running hot folder pays a look at each
    // file per converted file, no more.
    _heldImage.update(_setUp.imageProfilePath());
    _heldWork.update(_setUp.useWorkProfile() ? _setUp.workProfilePath() : QString());
    _heldOutput.update(_setUp.outputProfilePath());
    _imageProfile = _heldImage.profile();
    _workProfile = _heldWork.profile();
    _outputProfile = _heldOutput.profile();
    _heldLab.update(_labPath);
    _heldRgb.update(_rgbPath);
    _heldCmyk.update(_cmykPath);
    _labProfile = _heldLab.profile() ? _heldLab.profile() : _builtInLab.get();
    _rgbProfile = _heldRgb.profile();
    _cmykProfile = _heldCmyk.profile();
    if (_imageType == IP::imageTypeSpectral)
        _light.update(_imageObserver, _imageIlluminant, _setUp.imageIlluminantName());
}

bool Qv_Tarvik_HotfolderWorker::takeSetUp()
{
    refreshSetUp();
    // Said as the collection window says it of a picture it cannot draw: the file and why. Nothing
    // stands in for a profile or a light that cannot serve, and none is kept from before.
    QString why = Qv_Tarvik_SetUpProfile::unusableProfile(_setUp, _workProfile, _outputProfile);
    if (why.isEmpty())
        why = Qv_Tarvik_SetUpProfile::unusableImageProfile(_setUp, _imageProfile);
    if (why.isEmpty() && _imageType == IP::imageTypeSpectral)
        why = _light.failure();
    return why.isEmpty() || fail(why);
}

QString Qv_Tarvik_HotfolderWorker::convertedInto() const
{
    // The profile the pixels were converted into, as chainSetup() chooses it.
    const Qv_ColorProfileIF* into = _useOutputProfile ? _outputProfile : _workProfile;
    if (!into)
        return QString();
    const QString description = into->description();
    return !description.isEmpty() ? description
                                  : QFileInfo(_useOutputProfile ? _setUp.outputProfilePath() : _setUp.workProfilePath())
                                        .fileName();
}
