#pragma once

#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QCoreApplication>
#include <QString>

// What a collection says when it refuses an image: what the file is and what the collection
// holds, so that the user sees what differs.
class Qv_Tarvik_ImageKindNames
{
    Q_DECLARE_TR_FUNCTIONS(Qv_Tarvik_ImageKindNames)

public:
    // Where an image's values come from. Only a camera raw is read through a camera profile;
    // the others are pictures of device values, Lab or spectra, named for what their files are.
    enum class Source
    {
        Picture,
        CameraRaw,
        Chart, // a measurement file, drawn as a chart picture
        Pdf,   // a PDF document, drawn as its separations
    };

    // The kind of an image as a collection tells them apart.
    struct Kind
    {
        int channels = 0;
        Qv_ColorProfileIF::eColorSpace space = Qv_ColorProfileIF::csNone;
        Source source = Source::Picture;
    };

    // Why an image of kind `image` cannot join a collection of kind `collection`, and how it can
    // be seen after all.
    static QString refusal(const Kind& image, const Kind& collection);
    // Why an image of that many channels, in a colour space no collection shows, cannot start
    // one.
    static QString unshowable(int channels);

    // "a greyscale image", "an RGB image", "a measurement chart of RGB values", ...
    static QString one(const Kind& kind);
    // "greyscale images", "RGB images", "measurement charts of RGB values", ...
    static QString many(const Kind& kind);
};
