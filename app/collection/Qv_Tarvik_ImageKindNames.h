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
    // The kind of an image as a collection tells them apart.
    struct Kind
    {
        int channels = 0;
        Qv_ColorProfileIF::eColorSpace space = Qv_ColorProfileIF::csNone;
        bool raw = false; // a camera raw, read through a camera profile
    };

    // Why an image of kind `image` cannot join a collection of kind `collection`, and how it can
    // be seen after all.
    static QString refusal(const Kind& image, const Kind& collection);
    // Why an image of that many channels, in a colour space no collection shows, cannot start
    // one.
    static QString unshowable(int channels);

    // "a greyscale image", "an RGB image", ...
    static QString one(const Kind& kind);
    // "greyscale images", "RGB images", ...
    static QString many(const Kind& kind);
};
