#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The dialog that chooses image files to open. It lists the files whose names say they are of a
// kind the program reads, with all files one choice away: a file read by its first bytes may
// have any name, or none.
namespace Qv_Tarvik_ImageFileDialog {

// The name filters it offers: the kinds the program reads, then all files.
QStringList nameFilters();

// The files chosen, in the dialog's order; empty when it was cancelled. A name typed among
// several that the current filter hides is chosen all the same.
QStringList chooseFiles(QWidget* parent, const QString& caption, const QString& startFolder);

// One file, or an empty path when the dialog was cancelled.
QString chooseFile(QWidget* parent, const QString& caption, const QString& startFolder);

} // namespace Qv_Tarvik_ImageFileDialog
