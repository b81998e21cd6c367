#pragma once

#include <QString>

// The program's log file: what the program did that nobody may have been watching (a hot folder's
// failures and stops), one line each with its time. Written from any thread.
namespace Qv_Tarvik_ProgramLog {

// Starts a new log at path with the welcome line; the log of the run before is kept beside it as
// "<path>.1" (one generation: the one before that goes). False when it cannot be written.
bool start(const QString& path);
// Appends a line; nothing while no log is started.
void write(const QString& line);
// Closes the log.
void stop();

} // namespace Qv_Tarvik_ProgramLog
