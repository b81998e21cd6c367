#pragma once

#include <QString>

// The program's log file: what the program did that nobody may have been watching (a hot folder's
// failures and stops), one line each with its time. Written from any thread.
namespace Qv_Tarvik_ProgramLog {

// Starts a new log at path with the welcome line; the log of the run before is kept beside it as
// "<path>.1" (one generation: the one before that goes). Only a regular file of the user's own,
// of that one name, is written. False when no log can be kept: that is said once, on stderr, and
// failure() tells why.
bool start(const QString& path);
// Why the last start() keeps no log, in words for the user; empty while a log is kept, and before
// any start.
QString failure();
// Appends a line; nothing while no log is started.
void write(const QString& line);
// Closes the log.
void stop();

} // namespace Qv_Tarvik_ProgramLog
