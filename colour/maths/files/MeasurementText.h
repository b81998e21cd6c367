#pragma once

#include <string>

class OpenedFile;

// Reads a measurement file whole, through one descriptor opened without blocking (a FIFO or a
// device is refused, not waited on). A file whose name is longer than 5 characters and ends in
// ".CIEX" (any case) is stored with every byte complemented; it is undone here.
// 0; -1 when the file cannot be opened, is no regular file, is empty or gives fewer bytes than
// its size; -108 out of memory (also for a file beyond 2 GB, more than the readers can walk).
short readMeasurementText(const char* path, std::string* text);
// The same over a file already opened (and perhaps sniffed) by the caller; name, as the user
// gave it, only says whether the text is stored complemented.
short readMeasurementText(OpenedFile& file, const char* name, std::string* text);

// True when the name marks the byte-complemented form.
bool isComplementedName(const char* path);
