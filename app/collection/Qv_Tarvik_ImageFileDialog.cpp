#include "app/collection/Qv_Tarvik_ImageFileDialog.h"

#include "image/core/FileKinds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

namespace {

QString tr(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("Qv_Tarvik_ImageFileDialog", text, comment);
}

// The names in the dialog's name field: one name, or several each in double quotes.
QStringList typedNames(const QString& text)
{
    if (!text.contains(QLatin1Char('"')))
        return text.trimmed().isEmpty() ? QStringList() : QStringList{text.trimmed()};
    QStringList names;
    const QStringList parts = text.split(QLatin1Char('"'));
    for (int i = 1; i < parts.size(); i += 2)
        if (!parts.at(i).isEmpty())
            names << parts.at(i);
    return names;
}

QStringList run(QWidget* parent, const QString& caption, const QString& startFolder, QFileDialog::FileMode mode)
{
    QFileDialog dialog(parent, caption, startFolder);
    dialog.setFileMode(mode);
    dialog.setNameFilters(Qv_Tarvik_ImageFileDialog::nameFilters());
    // The kinds' patterns would fill the filter box many times over.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList files = dialog.selectedFiles();
    // The dialog takes only the names its filter shows when several are typed and some match:
    // the others would be left out without a word.
    if (mode == QFileDialog::ExistingFiles)
        if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            for (const QString& name : typedNames(field->text())) {
                const QString path = QDir::cleanPath(dialog.directory().absoluteFilePath(name));
                if (!files.contains(path))
                    files << path;
            }
    return files;
}

} // namespace

QStringList Qv_Tarvik_ImageFileDialog::nameFilters()
{
    QStringList patterns;
    for (const QString& suffix : FileKinds::openedSuffixes())
        patterns << QStringLiteral("*.") + suffix;
    // The box shows the names alone (HideNameFilterDetails).
    return {tr("Image files", "File dialog filter") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                QLatin1Char(')'),
            tr("All files", "File dialog filter") + QStringLiteral(" (*)")};
}

QStringList Qv_Tarvik_ImageFileDialog::chooseFiles(QWidget* parent, const QString& caption, const QString& startFolder)
{
    return run(parent, caption, startFolder, QFileDialog::ExistingFiles);
}

QString Qv_Tarvik_ImageFileDialog::chooseFile(QWidget* parent, const QString& caption, const QString& startFolder)
{
    const QStringList files = run(parent, caption, startFolder, QFileDialog::ExistingFile);
    return files.isEmpty() ? QString() : files.first();
}
