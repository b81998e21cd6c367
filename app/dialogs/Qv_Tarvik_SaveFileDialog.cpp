#include "app/dialogs/Qv_Tarvik_SaveFileDialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// A name there as a file, a folder or a link (also one that leads nowhere).
bool isTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Completes the name itself and asks about the completed name. Qt's own completion looks for a
// dot anywhere in the path ("2024.06 Wedding/raw_export" would stay as typed), and its question
// names the file as typed: both are left out.
class SaveDialog final : public QFileDialog
{
public:
    SaveDialog(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
               const QStringList& suffixes, Qv_Tarvik_SaveFileDialog::SuffixCase suffixCase)
        : QFileDialog(parent, caption, start, filter), m_suffixes(suffixes), m_suffixCase(suffixCase)
    {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setOption(QFileDialog::DontConfirmOverwrite);
        // A platform's dialog closes before it could be asked about the completed name.
        setOption(QFileDialog::DontUseNativeDialog);
    }

    const QString& path() const { return m_path; }

protected:
    void accept() override
    {
        const QStringList files = selectedFiles();
        const QString typed = files.isEmpty() ? QString() : files.constFirst();
        // A folder is opened, as the dialog does: nothing is written there.
        if (typed.isEmpty() || QFileInfo(typed).isDir()) {
            QFileDialog::accept();
            return;
        }
        const QString path = Qv_Tarvik_SaveFileDialog::completed(typed, m_suffixes, m_suffixCase);
        // A folder under the completed name (or a link to one) is never replaced by a file.
        if (QFileInfo(path).isDir()) {
            sayFolder(path);
            return;  // open for another name
        }
        if (isTaken(path) && !mayReplace(path))
            return;  // open for another name
        m_path = path;
        QFileDialog::accept();
    }

private:
    void sayFolder(const QString& path)
    {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        QCoreApplication::translate("Qv_Tarvik_SaveFileDialog",
                                                    "%1 is a folder: a file cannot be saved in its place.\n"
                                                    "Please choose another name.",
                                                    "Save dialog message")
                            .arg(QFileInfo(path).fileName()),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);  // a file name, shown as it is
        box.exec();
    }

    bool mayReplace(const QString& path)
    {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        QCoreApplication::translate("Qv_Tarvik_SaveFileDialog",
                                                    "%1 already exists.\nDo you want to replace it?",
                                                    "Save dialog question")
                            .arg(QFileInfo(path).fileName()),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        box.setTextFormat(Qt::PlainText);  // a file name, shown as it is
        return box.exec() == QMessageBox::Yes;
    }

    QStringList m_suffixes;
    Qv_Tarvik_SaveFileDialog::SuffixCase m_suffixCase;
    QString m_path;
};

} // namespace

QString Qv_Tarvik_SaveFileDialog::completed(const QString& typed, const QStringList& suffixes, SuffixCase suffixCase)
{
    if (typed.isEmpty() || suffixes.isEmpty())
        return typed;
    // The file's own name alone: a dot in a folder's name says nothing of the file's suffix.
    const QString name = typed.mid(typed.lastIndexOf(QLatin1Char('/')) + 1);
    for (const QString& suffix : suffixes)
        if (name.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
            return suffixCase == SuffixCase::AsTyped ? typed : typed.left(typed.size() - suffix.size()) + suffix;
    return name.endsWith(QLatin1Char('.')) ? typed + suffixes.constFirst()
                                           : typed + QLatin1Char('.') + suffixes.constFirst();
}

QString Qv_Tarvik_SaveFileDialog::choosePath(QWidget* parent, const QString& caption, const QString& start,
                                             const QString& filter, const QStringList& suffixes,
                                             const Prepare& prepare, SuffixCase suffixCase)
{
    SaveDialog dialog(parent, caption, start, filter, suffixes, suffixCase);
    if (prepare)
        prepare(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.path();
}
