#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTemporaryDir;
class OpenedFile;
class SpotListIF;

namespace Ui {
class Qv_Tarvik_SpotListDialog;
}

// Chooses the spot list of the spot outputs and the opacity of its first 16 spots, and manages
// the files of the spot-list folder (import, append, delete single spots, export). Files change
// on disk at once; Cancel puts back every file the dialog rewrote, as it was before its first
// change; where that fails it says which list it could not put back and stays open. A list is
// changed only once its copy for Cancel is kept. Imported and exported files stay. Work on a
// file that fails says why and leaves the file as it was; an export says where it wrote. What a
// rewritten list or an export holds of a spot is its rows as measured: the opacities shown are
// the caller's, and never reach a file.
class Qv_Tarvik_SpotListDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int cRows = 16;

    Qv_Tarvik_SpotListDialog(const QString& spotListName, const std::vector<double>& spotOpacities,
                             QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_SpotListDialog() override;

    const QString& spotListName() const { return _spotListName; }
    const std::vector<double>& spotOpacityList() const { return _opacities; }

public slots:
    void reject() override;

    void catchChangedSpotList(int index);
    void catchClickedImportSpotList();
    void catchClickedAppendList();
    void catchClickedExportAll();
    void catchClickedResetAll();
    void catchChangedOpac(int spotIndex);
    void catchClickedDelete(int spotIndex);
    void catchClickedExport(int spotIndex);
    void catchClickedReset(int spotIndex);

private:
    // Makes the list of that file name the chosen one: loads it and shows its spots with their
    // default opacities.
    void takeSpotList(const QString& name);
    // Why the spot list opened as source from `path` cannot serve (its reading fails, or it
    // holds no spot); empty when it can, with the file's bytes in *bytes.
    QString unusableListReason(OpenedFile& source, const QString& path, std::string* bytes);
    // Rewrites the chosen list's file with what `write` writes; false, saying why under `title`,
    // where the file was left as it was. The caller then loads what the file holds.
    bool rewriteSpotList(const QString& title, const std::function<short(const char*)>& write);
    // Writes what `write` writes to path, saying where it wrote or why it did not.
    void exportTo(const QString& title, const QString& path, const std::function<short(const char*)>& write);
    void tell(QMessageBox::Icon icon, const QString& title, const QString& text);
    void fillSpotListComboBox();
    // The combo's item of the chosen list's file; -1 for the built-in list or a file not listed.
    int listedIndex() const;
    void updateSpotListComboBox();
    void setupSpotList();
    void updateSpotList();
    // Append is offered only where there is a list file with spots to append to; else its tooltip
    // says why. Export All is offered only where a list loaded, with spots to write; else its
    // tooltip says why.
    void updateAppendList();
    void updateExportAll();
    void updateSpotOpacity(int i);
    void updateSpotOpacityDefault(int i);
    void applyOpacity(int i);
    // Keeps a copy of the list at path for Cancel, once; false, saying why under `title`, where
    // none can be kept: the list is then not to be changed.
    bool keepForCancel(const QString& title, const QString& path);
    // The copy itself: empty, or why it could not be made.
    QString rememberSpotListFileForRestauration(const QString& path);
    // Puts back every list kept; false, having said which could not be put back and why.
    bool restaurateSpotListFiles();

    Ui::Qv_Tarvik_SpotListDialog* _ui;
    QLabel* _nameLabels[cRows];
    QPushButton* _deleteButtons[cRows];
    QLineEdit* _opacityFields[cRows];
    QPushButton* _resetButtons[cRows];
    QLabel* _defaultLabels[cRows];
    QPushButton* _exportButtons[cRows];
    bool _isFilling = false;
    std::unique_ptr<SpotListIF> _spotList;
    QString _spotListName;
    std::vector<double> _opacities;
    std::vector<double> _defaultOpacities;
    bool _showOpacities;
    // Why the list chosen shows no spots, in the words an import of its file would give; empty
    // while it shows some.
    QString _noSpotsReason;
    QStringList _savedFiles;
    // The copies kept for Cancel: a private folder of this dialog, never a shared fixed name.
    std::unique_ptr<QTemporaryDir> _savedDir;
};
