#pragma once

#include <string>

// Reads a measurement file whole. A file whose name is longer than 5 characters and ends in
// ".CIEX" (any case) is stored with every byte complemented; it is undone here.
// 0; -1 when the file cannot be opened, sized or read, or is empty; -108 out of memory.
short readMeasurementText(const char* path, std::string* text);

// True when the name marks the byte-complemented form.
bool isComplementedName(const char* path);
