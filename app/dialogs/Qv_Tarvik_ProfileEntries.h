#pragma once

#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QString>
#include <QStringList>

class QComboBox;

// The profile lists of the colour set-up dialogs share their filling and selection rules.

// The installed profiles of the classes and spaces together with the program's own (those of
// its resources folder). The profile at `inUse`, when it is of that kind but lies elsewhere, is
// listed too, so that a dialog always shows the profile in use as the chosen one. Profiles that
// share a description are named with their file name after it, and with the folders that set
// them apart where their file names agree too.
Qv_ColorProfileIF::ProfileList kindProfileList(const Qv_ColorProfileIF::ProfileClassSet& classes,
                                               const Qv_ColorProfileIF::ColorSpaceSet& spaces,
                                               const QString& inUse = QString());

// Appends the default entries of a kind, each path that opens as a profile whose colour space
// has `channels` channels and is not in the box yet, with the profile's description as text;
// true when any was added.
bool appendDefaultEntries(QComboBox* box, const QStringList& paths, int channels);

// Appends the listed profiles (description shown, path as the item's data), only the maker's
// own with `makerOnly`, each path once; a separator goes first when `separatorFirst` and
// anything follows it.
void appendProfileEntries(QComboBox* box, const Qv_ColorProfileIF::ProfileList& list, bool makerOnly,
                          bool separatorFirst);

// Enables the box when it holds entries and makes the entry of `path` current when it is listed.
void selectProfileEntry(QComboBox* box, const QString& path);
