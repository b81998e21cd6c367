#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// Copies text into a fixed-size, NUL-terminated character field, cutting it to fit.
// Returns false when the text had to be cut.
template <std::size_t N> bool copyFixedText(char (&field)[N], std::string_view text)
{
    static_assert(N > 0, "a text field holds at least its terminator");
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    if (n > 0)
        std::memcpy(field, text.data(), n);
    field[n] = '\0';
    return n == text.size();
}
