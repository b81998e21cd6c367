#include "app/batch/Qv_Tarvik_HotfolderItemWidget.h"

#include "app/collection/Qv_Tarvik_ElidedLabel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

Qv_Tarvik_HotfolderItemWidget::Qv_Tarvik_HotfolderItemWidget(QWidget* parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
{
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Sunken);
    setObjectName(QStringLiteral("Qv_Tarvik_HotfolderItemWidget"));
    resize(499, 124);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);

    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    QSizePolicy ignored(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ignored.setHorizontalStretch(1);
    QFont italic = font();
    italic.setItalic(true);

    cbxIsActive = new QCheckBox(this);
    named(cbxIsActive, "cbxIsActive");
    grid->addWidget(cbxIsActive, 0, 0);
    lblName = new QLabel(this);
    named(lblName, "lblName");
    grid->addWidget(lblName, 0, 1);
    // A folder's name, of any length: shortened rather than widening every line of the window.
    stxName = new Qv_Tarvik_ElidedLabel(this);
    named(stxName, "stxName");
    stxName->setSizePolicy(ignored);
    grid->addWidget(stxName, 0, 2);
    lblPath = new QLabel(this);
    named(lblPath, "lblPath");
    grid->addWidget(lblPath, 1, 1);
    stxPath = new Qv_Tarvik_ElidedLabel(this);
    named(stxPath, "stxPath");
    stxPath->setSizePolicy(ignored);
    grid->addWidget(stxPath, 1, 2);
    // The operator looks into these folders: the panel names them.
    lblFolders = new QLabel(this);
    named(lblFolders, "lblFolders");
    grid->addWidget(lblFolders, 2, 1);
    stxFolders = new Qv_Tarvik_ElidedLabel(this);
    named(stxFolders, "stxFolders");
    stxFolders->setSizePolicy(ignored);
    grid->addWidget(stxFolders, 2, 2);
    // A file of the other kind goes to the error folder: the panel says which kind it takes.
    lblKind = new QLabel(this);
    named(lblKind, "lblKind");
    grid->addWidget(lblKind, 3, 1, Qt::AlignTop);
    stxKind = new Qv_Tarvik_ElidedLabel(this);
    named(stxKind, "stxKind");
    stxKind->setSizePolicy(ignored);
    grid->addWidget(stxKind, 3, 2);
    lblUntagged = new QLabel(this);
    named(lblUntagged, "lblUntagged");
    grid->addWidget(lblUntagged, 4, 1, Qt::AlignTop);
    stxUntagged = new Qv_Tarvik_ElidedLabel(this);
    named(stxUntagged, "stxUntagged");
    stxUntagged->setSizePolicy(ignored);
    grid->addWidget(stxUntagged, 4, 2);
    lblOutput = new QLabel(this);
    named(lblOutput, "lblOutput");
    grid->addWidget(lblOutput, 5, 1);
    stxOutput = new Qv_Tarvik_ElidedLabel(this);
    named(stxOutput, "stxOutput");
    stxOutput->setSizePolicy(ignored);
    grid->addWidget(stxOutput, 5, 2);
    lblStatus = new QLabel(this);
    named(lblStatus, "lblStatus");
    lblStatus->setFont(italic);
    grid->addWidget(lblStatus, 6, 1, Qt::AlignTop);
    stxStatus = new Qv_Tarvik_ElidedLabel(this);
    named(stxStatus, "stxStatus");
    stxStatus->setSizePolicy(ignored);
    stxStatus->setFont(italic);
    grid->addWidget(stxStatus, 6, 2);
    lblFiles = new QLabel(this);
    named(lblFiles, "lblFiles");
    grid->addWidget(lblFiles, 7, 1);
    stxFiles = new QLabel(this);
    named(stxFiles, "stxFiles");
    grid->addWidget(stxFiles, 7, 2);
    // Failures are otherwise seen only in the error folder.
    lblErrors = new QLabel(this);
    named(lblErrors, "lblErrors");
    grid->addWidget(lblErrors, 8, 1, Qt::AlignTop);
    stxErrors = new Qv_Tarvik_ElidedLabel(this);
    named(stxErrors, "stxErrors");
    stxErrors->setSizePolicy(ignored);
    grid->addWidget(stxErrors, 8, 2);
    lblErrors->hide();
    stxErrors->hide();
    tbnDelete = new QToolButton(this);
    named(tbnDelete, "tbnDelete");
    grid->addWidget(tbnDelete, 9, 0, 1, 2);
    progressBar = new QProgressBar(this);
    named(progressBar, "progressBar");
    QSizePolicy bar(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar.setHorizontalStretch(1);
    progressBar->setSizePolicy(bar);
    grid->addWidget(progressBar, 9, 2);

    cbxIsActive->setText(tr("Active"));
    cbxIsActive->setToolTip(tr("Converts the files that arrive in the folder while checked"));
    lblName->setText(tr("Name:"));
    lblPath->setText(tr("Folder:"));
    lblFolders->setText(tr("Results:", "HotFolder panel: where results and sources go"));
    lblKind->setText(tr("Takes:", "HotFolder panel: the kind of file it converts"));
    lblUntagged->setText(tr("Untagged files:", "HotFolder panel: the profile of files without one"));
    lblOutput->setText(tr("Output:"));
    lblFiles->setText(tr("Files:"));
    lblStatus->setText(tr("Status:"));
    lblErrors->setText(tr("Errors:"));
    tbnDelete->setText(tr("Delete"));

    stxName->setElideMode(Qt::ElideMiddle);
    stxPath->setElideMode(Qt::ElideMiddle);
    stxOutput->setElideMode(Qt::ElideRight);
    stxFolders->setElideMode(Qt::ElideMiddle);
    // The file name and the cause both matter: the whole text, wrapped, and on hover as well
    // for a name too long for a line. So do the kind of file the folder takes (the other kind
    // goes to the error folder) and the profile of untagged files, at any width of the window.
    for (Qv_Tarvik_ElidedLabel* whole : {stxStatus, stxErrors, stxKind, stxUntagged}) {
        whole->setElideMode(Qt::ElideNone);
        whole->setWordWrap(true);
    }
    setCounts(0, 0);
    setProgress(0.0);
    // File names and reasons come from others: shown as they are, never as markup.
    stxStatus->setTextFormat(Qt::PlainText);
    stxFolders->setTextFormat(Qt::PlainText);
    stxUntagged->setTextFormat(Qt::PlainText);
    stxKind->setTextFormat(Qt::PlainText);
    stxErrors->setTextFormat(Qt::PlainText);
    connect(cbxIsActive, &QCheckBox::clicked, this, &Qv_Tarvik_HotfolderItemWidget::isActiveClicked);
    connect(tbnDelete, &QToolButton::clicked, this, [this] { emit deleteClicked(); });
}

bool Qv_Tarvik_HotfolderItemWidget::isActive() const
{
    return cbxIsActive->isChecked();
}

void Qv_Tarvik_HotfolderItemWidget::showActiveState(bool active)
{
    // A hot folder that stopped on its own, or could not start, is unticked: one tick restarts it.
    cbxIsActive->setChecked(active);
    setStyleSheet(active ? QStringLiteral("background-color: white;") : QStringLiteral("background-color: none;"));
    tbnDelete->setEnabled(!active);
}

void Qv_Tarvik_HotfolderItemWidget::setName(QString name)
{
    stxName->setText(name.isEmpty() ? QStringLiteral("---") : name);
    stxName->setToolTip(name);
}

void Qv_Tarvik_HotfolderItemWidget::setPath(QString path)
{
    stxPath->setText(path.isEmpty() ? QStringLiteral("---") : path);
    stxPath->setToolTip(path);
}

void Qv_Tarvik_HotfolderItemWidget::setFolders(QString folders)
{
    stxFolders->setText(folders);
    stxFolders->setToolTip(folders);
}

void Qv_Tarvik_HotfolderItemWidget::setKind(QString kind)
{
    stxKind->setText(kind);
    stxKind->setToolTip(kind);
}

void Qv_Tarvik_HotfolderItemWidget::setUntagged(QString untagged)
{
    stxUntagged->setText(untagged);
    stxUntagged->setToolTip(untagged);
}

void Qv_Tarvik_HotfolderItemWidget::setOutput(QString output)
{
    stxOutput->setText(output);
    stxOutput->setToolTip(output);
}

void Qv_Tarvik_HotfolderItemWidget::setCounts(int done, int failed)
{
    stxFiles->setText(tr("%1 done, %2 failed").arg(done).arg(failed));
}

void Qv_Tarvik_HotfolderItemWidget::setProgress(double progressFraction)
{
    // Idle (between files, or not active) the bar is empty and says nothing, rather than "0%".
    if (progressFraction <= 0.0)
        progressBar->reset();
    else
        progressBar->setValue(int(std::lround(std::min(progressFraction, 1.0) * 100.0)));
}

void Qv_Tarvik_HotfolderItemWidget::setStatus(QString status)
{
    stxStatus->setText(status);
    stxStatus->setToolTip(status);
}

void Qv_Tarvik_HotfolderItemWidget::setErrors(int count, QString lastError, int inErrorFolder)
{
    const bool shown = count > 0 || inErrorFolder > 0;
    lblErrors->setVisible(shown);
    stxErrors->setVisible(shown);
    QStringList lines;
    if (count > 0)
        lines << tr("%n file(s) failed; last: %1", nullptr, count).arg(lastError);
    // After a restart the failures of before are known only by what their folder holds.
    if (inErrorFolder > 0)
        lines << tr("%n file(s) in the error folder.", "HotFolder panel", inErrorFolder);
    const QString text = lines.join(QLatin1Char('\n'));
    stxErrors->setText(text);
    stxErrors->setToolTip(text);
}
