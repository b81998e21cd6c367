#pragma once

#include <QString>

class QComboBox;

// Fills a combo with the rendering intents in the order the profile dialogs show them, each
// entry carrying its Qv_ColorWorldIF::eRenderingIntent value; the texts are translated in the
// one context the dialogs share (Qv_Tarvik_Dialogs), where the catalogue holds them.
void fillRenderingIntentCombo(QComboBox* combo);

// Makes current the entry whose intent equals `intent`; with none, the combo stays as it is.
void selectRenderingIntent(QComboBox* combo, int intent);

// The name the combo shows for the intent; empty for a value it does not offer.
QString renderingIntentName(int intent);

// The intent of entry `index` into *intent; false when the entry carries none or *intent
// already holds it (nothing changed).
bool takeRenderingIntent(const QComboBox* combo, int index, int* intent);
