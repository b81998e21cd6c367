#pragma once

#include <QByteArray>
#include <QString>

class QObject;
class QWidget;

// Runs the profile curve editor on a profile and its bytes (read by the caller) for the image and
// working-space dialogs, the one place where they meet the editor. The editor's edits are passed
// on to `onEdited` (a slot signature of `receiver`, as given to SLOT()) while it runs; an editor
// that cannot load the profile's curves is not shown. Returns true when the editor was accepted;
// *savedPath is then the profile it saved.
bool runProfileCurveEditor(QWidget* parent, const QString& profilePath, QByteArray& profileData,
                           QObject* receiver, const char* onEdited, QString* savedPath);

// True when `sender` is a profile curve editor.
bool isProfileCurveEditor(const QObject* sender);

// The whole content of the file at `path` into `bytes`; `bytes` stays as it was when the file
// does not open for reading.
void readWholeFile(const QString& path, QByteArray& bytes);

// The editor run for a set-up dialog on the profile at *profilePath: the file's bytes go into
// profileData while it runs (the dialog's caller previews them) and are emptied after; when the
// editor is accepted, *profilePath becomes the profile it saved. True when accepted.
bool editProfileCurves(QWidget* dialog, QString* profilePath, QByteArray& profileData, const char* onEdited);

// Whether the profile at `path` has curves the editor edits (a camera profile's tone curve);
// *opens tells whether it opened as a profile at all.
bool hasEditableCurves(const QString& path, bool* opens);
