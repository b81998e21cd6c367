#pragma once

#include <cstddef>
#include <string_view>

// The line and token walk shared by every reader of measurement text. A cursor moves through
// the text together with the count of bytes that remain; each function updates both and
// returns true once the text is exhausted. Nothing is read beyond the remaining count.

// To the start of the next line: past the line end (CR, LF, CR LF or LF LF count as one), past
// one further line end if one follows, and past the spaces and tabs that open the line.
bool GetNextLine(char** cursor, long* remaining);
// Past the current token (a run of characters other than space, tab, CR and LF) and the
// spaces and tabs after it.
bool GetNextToken(char** cursor, long* remaining);
// Past spaces and tabs.
bool SkipWhiteSpace(char** cursor, long* remaining);

// The value a keyword's line gives, from the text after the keyword's name and its separator up
// to the line's end, read as Little CMS and Argyll read it: past the blanks that open it, a value
// in double or single quotes runs to the same quote closing it (or the line's end), any other
// to the next blank or '#'; what follows it (a comment) is no part of it. Blanks around it,
// inside the quotes too, are dropped.
std::string_view keywordValueText(std::string_view rest);

// 1 when the NUL-terminated line begins with keyword, and then the value in out as one length
// byte followed by the characters (no terminating NUL). The value starts one character after
// the keyword and is read as keywordValueText reads it. At most outSize - 1 (and 255)
// characters are stored. 0 when the line does not begin with the keyword; a zero-length keyword
// never matches.
short GetKeywordValue(const char* line, const char* keyword, unsigned char* out, std::size_t outSize = 64);

// The block and keyword names the readers look for, in this order.
constexpr int kCgatsKeywordCount = 11;
constexpr int kCgatsKeywordSize = 64;
extern const char cgats_keywords[kCgatsKeywordCount][kCgatsKeywordSize];
