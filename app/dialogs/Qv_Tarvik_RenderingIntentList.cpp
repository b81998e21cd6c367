/*
 * Keeps one table that pairs each intent's untranslated text with its value, so filling, naming
 * and selecting agree on order and text. QT_TRANSLATE_NOOP only marks the texts; translate looks
 * them up at run time in the same context.
 */
#include "app/dialogs/Qv_Tarvik_RenderingIntentList.h"

#include "colour/profiles/match/Qv_ColorWorldIF.h"

#include <QComboBox>
#include <QCoreApplication>

namespace {

struct Entry
{
    const char* text;
    int intent;
};

const Entry entries[] = {
    {QT_TRANSLATE_NOOP("Qv_Tarvik_Dialogs", "Perceptual"),
     Qv_ColorWorldIF::perceptual},
    {QT_TRANSLATE_NOOP("Qv_Tarvik_Dialogs", "Relative Colorimetric"),
     Qv_ColorWorldIF::relativeColorimetric},
    {QT_TRANSLATE_NOOP("Qv_Tarvik_Dialogs", "Rel. Colorimetric with Blackcomp."),
     Qv_ColorWorldIF::relativeColorimetricBPC},
    {QT_TRANSLATE_NOOP("Qv_Tarvik_Dialogs", "Saturation"),
     Qv_ColorWorldIF::saturation},
    {QT_TRANSLATE_NOOP("Qv_Tarvik_Dialogs", "Absolute Colorimetric"),
     Qv_ColorWorldIF::absoluteColorimetric},
};

} // namespace

void fillRenderingIntentCombo(QComboBox* combo)
{
    for (const Entry& e : entries)
        combo->addItem(QCoreApplication::translate("Qv_Tarvik_Dialogs", e.text), e.intent);
}

void selectRenderingIntent(QComboBox* combo, int intent)
{
    // findData's default role is the one addItem stored the intent under.
    const int index = combo->findData(intent);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

QString renderingIntentName(int intent)
{
    for (const Entry& e : entries)
        if (e.intent == intent)
            return QCoreApplication::translate("Qv_Tarvik_Dialogs", e.text);
    return QString();
}

bool takeRenderingIntent(const QComboBox* combo, int index, int* intent)
{
    bool ok = false;
    const int chosen = combo->itemData(index).toInt(&ok);
    // An index out of range, such as -1 on an emptied combo, gives invalid data, so ok stays false
    // and *intent is left unchanged.
    if (!ok || chosen == *intent)
        return false;
    *intent = chosen;
    return true;
}
