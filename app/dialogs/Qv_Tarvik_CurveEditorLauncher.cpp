#include "app/dialogs/Qv_Tarvik_CurveEditorLauncher.h"

#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

bool runProfileCurveEditor(QWidget* parent, const QString& profilePath, QByteArray& profileData,
                           QObject* receiver, const char* onEdited, QString* savedPath)
{
    // The curve editor is not part of the program yet: it counts as one that could not load
    // the profile's curves, so it is not shown and nothing is saved.
    Q_UNUSED(parent)
    Q_UNUSED(profilePath)
    Q_UNUSED(profileData)
    Q_UNUSED(receiver)
    Q_UNUSED(onEdited)
    Q_UNUSED(savedPath)
    return false;
}

bool isProfileCurveEditor(const QObject* sender)
{
    return sender && qstrcmp(sender->metaObject()->className(), "Qv_Tarvik_EditProfileDialog") == 0;
}

void readWholeFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
}
