#pragma once

#include <functional>

#include <dirent.h>

// The entries of a folder held open, read through a descriptor of their own, opened from the one
// held: the folder's path may lead elsewhere by now, and the listing's position is its own.
namespace FolderEntries {

// Calls visit(listed, entry) for every entry of the folder open as `folder` ("." and ".."
// included), `listed` being the descriptor the entries are read through, for the calls that take
// a name within it; a visit that answers false ends the listing. False when the folder cannot be
// read, or its listing ended with an error (an I/O error, a share's handle gone stale) before its
// last entry: the entries visited then are a part of the folder, never the whole. *error, when
// given, is set to the system's error then (errno), else to 0.
bool forEach(int folder, const std::function<bool(int listed, const dirent& entry)>& visit, int* error = nullptr);

} // namespace FolderEntries
