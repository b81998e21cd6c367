#include "app/dialogs/Qv_Tarvik_ProfileEntries.h"

#include "app/dialogs/Qv_Tarvik_MakerProfileFilter.h"

#include <QComboBox>

void appendProfileEntries(QComboBox* box, const Qv_ColorProfileIF::ProfileList& list, bool makerOnly,
                          bool separatorFirst)
{
    bool separatorDue = separatorFirst;
    for (const auto& entry : list) {
        if (makerOnly && !isMakerProfilePath(entry.second))
            continue;
        if (separatorDue) {
            box->insertSeparator(box->count());
            separatorDue = false;
        }
        box->addItem(entry.first, entry.second);
    }
}

void selectProfileEntry(QComboBox* box, const QString& path)
{
    box->setEnabled(box->count() > 0);
    if (path.isEmpty())
        return;
    const int index = box->findData(path, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
}
