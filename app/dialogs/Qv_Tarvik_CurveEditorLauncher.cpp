#include "app/dialogs/Qv_Tarvik_CurveEditorLauncher.h"

#include "app/curves/Qv_Tarvik_EditProfileDialog.h"

#include <QFile>
#include <QObject>
#include <QWidget>

bool runProfileCurveEditor(QWidget* parent, const QString& profilePath, QByteArray& profileData,
                           QObject* receiver, const char* onEdited, QString* savedPath)
{
    QString path = profilePath;
    const bool accepted = Qv_Tarvik_EditProfileDialog::editProfileCurve(parent, &path, profileData, receiver, onEdited);
    if (accepted && savedPath)
        *savedPath = path;
    return accepted;
}

bool isProfileCurveEditor(const QObject* sender)
{
    return qobject_cast<const Qv_Tarvik_EditProfileDialog*>(sender) != nullptr;
}

void readWholeFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
}
