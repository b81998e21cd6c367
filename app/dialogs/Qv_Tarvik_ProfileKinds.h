#pragma once

#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/dcp/DcpProfileFolder.h"

#include <QList>

#include <QString>
#include <QStringList>

#include <vector>

class QRadioButton;
class QWidget;
class Qv_Tarvik_Settings;

// The kinds of profile the colour set-up dialogs offer, one row each. A dialog lists, offers
// and stores a kind only through its row, and finds the radio button that chooses it by the
// row's button name, so a new kind is one more row and its button.
struct ProfileKind
{
    // The set-up dialogs whose radio buttons choose a kind.
    enum Dialog
    {
        noDialog, // offered by the preferences alone
        imageDialog,
        workDialog,
        outputDialog,
    };

    enum Id
    {
        imageInput,                // camera and scanner ICC profiles of an RGB image
        imageColorSpace,           // RGB colour spaces of an image
        imageCMYK,                 // CMYK profiles of an image
        imageMultiChannel,         // profiles of a multichannel image's own colour space
        camera,                    // DNG camera profiles of an RGB raw
        cameraMono,                // DNG camera profiles of a monochrome raw
        cameraAny,                 // every DNG camera profile
        workDisplay,               // display profiles as working space
        workRGB,                   // RGB colour spaces as working space
        workLab,                   // Lab spaces as working space
        outputRGBPrinter,          // RGB printers
        outputCMYKPrinter,         // CMYK printers
        outputMultiChannelPrinter, // printers of 4 to 8 inks
        outputMonitor,             // displays as output
    };

    Id id;
    Dialog dialog;                                 // the dialog that offers the kind
    const char* button;                            // the object name of its radio button there
    bool isCamera;                                 // DNG camera profiles rather than ICC profiles
    Qv_ColorProfileIF::ProfileClassSet classes;    // the ICC classes listed (none for camera profiles)
    Qv_ColorProfileIF::ColorSpaceSet spaces;       // the colour spaces listed; none: every one
    bool ownSpace;                                 // lists the image's own colour space instead of `spaces`
    QString (Qv_Tarvik_Settings::*stored)() const; // the setting of the user's default; null: none
    void (Qv_Tarvik_Settings::*store)(const QString&); // its setter
    Qv_ColorProfileIF::eColorSpace shipped; // the colour space of the program's default; csNone: none

    static const ProfileKind& of(Id id);

    // A kind a dialog offers and the radio button of the dialog's form that chooses it (null
    // when the form has no button of the row's name).
    struct Choice
    {
        QRadioButton* button;
        const ProfileKind* kind;
    };
    // The kinds `dialog` offers, in the table's order, with their buttons under `form`: looked
    // up once, when the dialog is made.
    static std::vector<Choice> choices(Dialog dialog, const QWidget& form);
    // The kind whose button is checked; null when none is (a choice that takes no profile).
    static const ProfileKind* checked(const std::vector<Choice>& choices);
    // The first kind of ICC profiles `dialog` offers whose program default is of `space`: the
    // kind whose defaults a profile of that space starts from; null when there is none.
    static const ProfileKind* shippedAs(Dialog dialog, Qv_ColorProfileIF::eColorSpace space);

    // The installed profiles of the kind, sorted by name, for an image of `imageSpace` (asked
    // only of the kinds of the image's own space). For ICC kinds the profile `inUse` comes too
    // when it is of the kind but lies elsewhere.
    Qv_ColorProfileIF::ProfileList
    list(const QString& inUse = QString(),
         Qv_ColorProfileIF::eColorSpace imageSpace = Qv_ColorProfileIF::csNone) const;

    // The installed profiles of a camera kind, sorted by name, with what the list read of each
    // (camera, maker), for an image of `imageSpace`; empty for ICC kinds.
    QList<DcpProfileFolder::Entry>
    cameraProfiles(Qv_ColorProfileIF::eColorSpace imageSpace = Qv_ColorProfileIF::csNone) const;

    // The user's default of the kind (the stored one, else the program's default of the shipped
    // space), then the shipped one; empty paths are left out.
    QStringList defaultPaths() const;
    // The stored default; empty when the kind stores none or nothing is stored.
    QString storedDefault() const;
    // The default in use when none is stored: the program's default of the shipped space.
    QString unsetDefault() const;
    void storeDefault(const QString& path) const;
};
