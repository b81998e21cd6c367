#include "app/dialogs/Qv_Tarvik_SaveFileDialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

QString tr(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("Qv_Tarvik_SaveFileDialog", text, comment);
}

// A name there as a file, a folder or a link (also one that leads nowhere).
bool isTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString Qv_Tarvik_SaveFileDialog::choosePath(QWidget* parent, const QString& caption, const QString& start,
                                             const QString& filter, const QString& suffix,
                                             const Completion& complete)
{
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog adds this to a name typed without a suffix before it asks about replacing.
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().constFirst();
    const QString path = complete ? complete(chosen) : chosen;
    if (path.isEmpty() || path == chosen || !isTaken(path))
        return path;
    // A name with another suffix that the kind's suffix still goes onto: the dialog asked about
    // the name as typed, not about this one.
    QMessageBox box(QMessageBox::Warning, caption,
                    tr("%1 already exists.\nDo you want to replace it?", "Save dialog question")
                        .arg(QFileInfo(path).fileName()),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setTextFormat(Qt::PlainText);  // a file name, shown as it is
    return box.exec() == QMessageBox::Yes ? path : QString();
}
