#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QWidget;

// The dialog that asks where a file is to be saved. The name typed is completed with the file
// kind's suffix before anything is asked, and the question about replacing a file names the
// completed name: the file that will be written, whatever the folders above it are called.
namespace Qv_Tarvik_SaveFileDialog {

// How a suffix typed in another case than the kind's is written: as typed, or in the kind's
// spelling where the program reads files of the kind only by that spelling (camera profiles).
enum class SuffixCase { AsTyped, AsKind };

// The name written for a typed name: the name itself where its file name ends in one of
// `suffixes` (without their dots, compared without regard to case; with AsKind, that suffix
// then takes the kind's spelling), else the name with the first of them added. A name ending
// in a dot takes the suffix after that dot ("x." gives "x.tif"): the user began a suffix and
// left it for the dialog to fill in.
QString completed(const QString& typed, const QStringList& suffixes, SuffixCase suffixCase = SuffixCase::AsTyped);

// Lets a caller offer a name or add a note to the dialog before it is shown.
using Prepare = std::function<void(QFileDialog&)>;

// The path to write, completed as above; empty when the dialog was cancelled. `start` is a
// folder or a proposed path, `filter` the dialog's name filter (may be empty). Where the
// completed name is taken, the user is asked about replacing it while the dialog is still open:
// no leaves the dialog open for another name; a folder there is said to be one, and the dialog
// stays open. The caller writes exactly the path returned.
QString choosePath(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                   const QStringList& suffixes, const Prepare& prepare = Prepare(),
                   SuffixCase suffixCase = SuffixCase::AsTyped);

} // namespace Qv_Tarvik_SaveFileDialog
