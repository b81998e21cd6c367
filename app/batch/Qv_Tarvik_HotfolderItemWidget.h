#pragma once

#include <QFrame>
#include <QString>

class QCheckBox;
class QLabel;
class QProgressBar;
class QToolButton;
class Qv_Tarvik_ElidedLabel;

// The panel of one hot folder in the "Hot Folders" window: an on/off check box, name, the folder,
// the folders its results and sources go to, the profile of files without one, what its files
// become, last status, the files done and failed so far with the last failure and the files in
// its error folder, a Delete button and a progress bar (empty while no file is converted).
// Status, failures, the kind of file it takes and the profile of untagged files are shown whole,
// wrapped; every line that may be shortened has its whole text as its tooltip.
class Qv_Tarvik_HotfolderItemWidget : public QFrame
{
    Q_OBJECT

public:
    explicit Qv_Tarvik_HotfolderItemWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    bool isActive() const;
    // White and checked while the hot folder runs; Delete is offered only while it does not.
    void showActiveState(bool active);

signals:
    void isActiveClicked(bool checked);
    void deleteClicked();

public slots:
    void setName(QString name);
    void setPath(QString path);
    void setFolders(QString folders);
    void setKind(QString kind);
    void setUntagged(QString untagged);
    void setOutput(QString output);
    void setCounts(int done, int failed);
    void setProgress(double progressFraction);
    void setStatus(QString status);
    // How many files failed and why the last one did, and how many files lie in the error
    // folder; nothing is shown while there are none of either.
    void setErrors(int count, QString lastError, int inErrorFolder = 0);

private:
    QCheckBox* cbxIsActive;
    QLabel* lblName;
    Qv_Tarvik_ElidedLabel* stxName;
    QLabel* lblPath;
    Qv_Tarvik_ElidedLabel* stxPath;
    QLabel* lblOutput;
    Qv_Tarvik_ElidedLabel* stxOutput;
    QLabel* lblFolders;
    Qv_Tarvik_ElidedLabel* stxFolders;
    QLabel* lblKind;
    Qv_Tarvik_ElidedLabel* stxKind;
    QLabel* lblUntagged;
    Qv_Tarvik_ElidedLabel* stxUntagged;
    QLabel* lblFiles;
    QLabel* stxFiles;
    QLabel* lblStatus;
    Qv_Tarvik_ElidedLabel* stxStatus;
    QLabel* lblErrors;
    Qv_Tarvik_ElidedLabel* stxErrors;
    QToolButton* tbnDelete;
    QProgressBar* progressBar;
};
