#pragma once

#include <QString>

#include <functional>

class QWidget;

// The dialog that asks where a file is to be saved. A name typed without a suffix takes the file
// kind's suffix before the dialog asks about replacing a file, so that the question names the
// file that will be written, not the name as typed.
namespace Qv_Tarvik_SaveFileDialog {

// Gives the name that is written for the name the dialog returned: the name itself where it
// already ends in a suffix of the kind, else the name with the kind's suffix added.
using Completion = std::function<QString(const QString&)>;

// The path to write, complete with its suffix; empty when the dialog was cancelled or the user
// would not replace a file. `start` is a folder or a proposed path, `filter` the dialog's name
// filter (may be empty), `suffix` the kind's suffix without its dot. A name that has another
// suffix comes back through `complete`; when that gives a name of a file that is there, the
// user is asked about replacing it, as the dialog asks for the names it completes itself.
QString choosePath(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                   const QString& suffix, const Completion& complete);

} // namespace Qv_Tarvik_SaveFileDialog
