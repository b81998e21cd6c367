#pragma once

#include <string_view>

// Where a text file's first word begins: past a UTF-8 byte-order mark an editor may have put
// first, and past the blanks and blank lines before the word. Every reader that knows a file by
// its first word (a measurement file's type, a curve file's header) looks there, so that a copy
// an editor saved reads as the file it was.
std::string_view fromFirstWord(std::string_view text);
