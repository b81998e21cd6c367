/*
 * Puts the profile curve editor between a set-up dialog and the profile file. editProfileCurves
 * reads the file into the caller's buffer, runs the editor through runProfileCurveEditor and
 * empties the buffer afterwards. hasEditableCurves decides whether the editor is offered at all.
 */
#include "app/dialogs/Qv_Tarvik_CurveEditorLauncher.h"

#include "app/curves/Qv_Tarvik_EditProfileDialog.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/core/ProfileFile.h"

#include <QObject>
#include <QWidget>

#include <memory>

bool runProfileCurveEditor(QWidget* parent, const QString& profilePath, QByteArray& profileData,
                           QObject* receiver, const char* onEdited, QString* savedPath)
{
    // Copied, so the caller's path changes only through savedPath and only on acceptance.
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
    if (!path.isEmpty())
        ProfileFile::read(path, &bytes);
}

bool editProfileCurves(QWidget* dialog, QString* profilePath, QByteArray& profileData, const char* onEdited)
{
    readWholeFile(*profilePath, profileData);
    QString savedPath;
    const bool accepted =
        runProfileCurveEditor(dialog, *profilePath, profileData, dialog, onEdited, &savedPath);
    // Emptied whether or not the editor was accepted.
    profileData.clear();
    if (accepted)
        *profilePath = savedPath;
    return accepted;
}

bool hasEditableCurves(const QString& path, bool* opens)
{
    using CS = Qv_ColorProfileIF;
    QByteArray bytes;
    readWholeFile(path, bytes);
    const std::unique_ptr<CS> profile(CS::createProfile(bytes));
    *opens = profile != nullptr;
    if (!profile)
        return false;
    // Each curve reader is asked only whether the curves exist; every output pointer is null.
    return profile->isDCP()
               ? CS::dataDCPCurve(bytes, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
               : CS::dataA2BxCurve(bytes, CS::tagA2B0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
}
