/*
 * Builds the translated sentences a collection uses when it refuses an image. refusal() puts the
 * file's kind, named in the singular by one(), beside the collection's kind, named in the plural
 * by many(); unshowable() covers a channel count that fits no colour space. one() and many()
 * choose a phrase by the kind's source first (camera raw, PDF, chart) and, for pictures, by its
 * colour space. Every count goes through Qt's %n plural forms.
 */
#include "app/collection/Qv_Tarvik_ImageKindNames.h"

using Space = Qv_ColorProfileIF::eColorSpace;

QString Qv_Tarvik_ImageKindNames::refusal(const Kind& image, const Kind& collection)
{
    // arg(one(image), many(collection)) fills both markers at once, so %1 is always the file and
    // %2 always the collection, whatever order a translation puts them in.
    return tr("it is %1; this collection holds %2; to view it, open it in a new collection (Collection > New)",
              "Reason a file could not be opened; %1 is what the file is, %2 what the collection holds")
        .arg(one(image), many(collection));
}

QString Qv_Tarvik_ImageKindNames::unshowable(int channels)
{
    // The count is passed as tr()'s plural argument, so %n takes both the number and the matching
    // plural form, e.g. 5 gives "5 channels".
    return tr("it holds %n channels in no colour space that a collection can show",
              "Reason a file could not be opened", channels);
}

QString Qv_Tarvik_ImageKindNames::one(const Kind& kind)
{
    // Only a picture breaks out of this switch; every other handled source returns inside it, and
    // the chart cases return from their inner switch, so none of them reaches the colour-space
    // switch below.
    switch (kind.source) {
    case Source::CameraRaw:
        // A one-channel raw is named apart; any other channel count is described as read through a
        // camera profile, with no count given.
        return kind.channels == 1 ? tr("a camera raw file of one channel", "What a refused file is")
                                  : tr("a camera raw file, read through a camera profile", "What a refused file is");
    case Source::Pdf:
        return tr("a PDF document of %n separations", "What a refused file is", kind.channels);
    case Source::Chart:
        switch (kind.space) {
        case Space::csGRAY: return tr("a measurement chart of grey values", "What a refused file is");
        case Space::csRGB: return tr("a measurement chart of RGB values", "What a refused file is");
        case Space::csCMYK: return tr("a measurement chart of CMYK values", "What a refused file is");
        // A chart drawn from its measurements leaves out the device values it may hold beside
        // them (a measured RGB or CMYK target): the refusal says which columns were read.
        case Space::csLab:
            return tr("a measurement chart of Lab values, drawn from its measured columns (Lab or XYZ), not from "
                      "device values beside them",
                      "What a refused file is");
        case Space::csNAME:
            return tr("a measurement chart of spectra in %n bands, drawn from its spectral columns, not from device "
                      "values beside them",
                      "What a refused file is", kind.channels);
        // Spaces not named above, csNone among them, are told by their channel count alone.
        default: return tr("a measurement chart of %n colour channels", "What a refused file is", kind.channels);
        }
    case Source::Picture:
        break;
    }
    // Reached for pictures: the colour space alone names the kind.
    switch (kind.space) {
    case Space::csGRAY: return tr("a greyscale image", "What a refused file is");
    case Space::csRGB: return tr("an RGB image", "What a refused file is");
    case Space::csCMYK: return tr("a CMYK image", "What a refused file is");
    case Space::csLab: return tr("a Lab image", "What a refused file is");
    // For csNAME the channel count is the number of spectral bands.
    case Space::csNAME: return tr("a spectral image of %n bands", "What a refused file is", kind.channels);
    default: return tr("an image of %n colour channels", "What a refused file is", kind.channels);
    }
}

QString Qv_Tarvik_ImageKindNames::many(const Kind& kind)
{
    // The same choice as one(), in the plural, so that the two halves of a refusal describe kinds
    // alike.
    switch (kind.source) {
    case Source::CameraRaw:
        return kind.channels == 1 ? tr("camera raw files of one channel", "What a collection holds")
                                  : tr("camera raw files, read through a camera profile", "What a collection holds");
    case Source::Pdf:
        return tr("PDF documents of %n separations", "What a collection holds", kind.channels);
    case Source::Chart:
        switch (kind.space) {
        case Space::csGRAY: return tr("measurement charts of grey values", "What a collection holds");
        case Space::csRGB: return tr("measurement charts of RGB values", "What a collection holds");
        case Space::csCMYK: return tr("measurement charts of CMYK values", "What a collection holds");
        // Unlike one(), the plural does not say which measured columns the chart was drawn from.
        case Space::csLab: return tr("measurement charts of Lab values", "What a collection holds");
        case Space::csNAME:
            return tr("measurement charts of spectra in %n bands", "What a collection holds", kind.channels);
        default: return tr("measurement charts of %n colour channels", "What a collection holds", kind.channels);
        }
    case Source::Picture:
        break;
    }
    switch (kind.space) {
    case Space::csGRAY: return tr("greyscale images", "What a collection holds");
    case Space::csRGB: return tr("RGB images", "What a collection holds");
    case Space::csCMYK: return tr("CMYK images", "What a collection holds");
    case Space::csLab: return tr("Lab images", "What a collection holds");
    case Space::csNAME: return tr("spectral images of %n bands", "What a collection holds", kind.channels);
    default: return tr("images of %n colour channels", "What a collection holds", kind.channels);
    }
}
