#pragma once

#include <QtGlobal>

// Whether ICC profile bytes are one of the maker's own: the notice text ("cprt") names the maker
// and the tag table holds the maker's private tag. Reads only inside the given bytes.
bool isMakerProfile(const char* data, quint64 size);
