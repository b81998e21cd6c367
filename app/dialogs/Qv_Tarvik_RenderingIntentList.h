#pragma once

class QComboBox;

// Fills a combo with the rendering intents in the order the profile dialogs show them, each
// entry carrying its Qv_ColorWorldIF::eRenderingIntent value; the texts are translated in the
// given context (the dialog's class name).
void fillRenderingIntentCombo(QComboBox* combo, const char* context);

// Makes current the entry whose intent equals `intent`; with none, the combo stays as it is.
void selectRenderingIntent(QComboBox* combo, int intent);
