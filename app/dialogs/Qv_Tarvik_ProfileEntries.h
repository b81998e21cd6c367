#pragma once

#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QString>

class QComboBox;

// The profile lists of the colour set-up dialogs share their filling and selection rules.

// Appends the listed profiles (description shown, path as the item's data), only the maker's
// own with `makerOnly`; a separator goes first when `separatorFirst` and anything follows it.
void appendProfileEntries(QComboBox* box, const Qv_ColorProfileIF::ProfileList& list, bool makerOnly,
                          bool separatorFirst);

// Enables the box when it holds entries and makes the entry of `path` current when it is listed.
void selectProfileEntry(QComboBox* box, const QString& path);
