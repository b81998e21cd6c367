/*
 * Skips a leading UTF-8 byte-order mark, then blanks and line ends; blanks alone give an empty
 * view.
 */
#include "colour/maths/files/FirstWord.h"

std::string_view fromFirstWord(std::string_view text)
{
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.compare(0, bom.size(), bom) == 0)
        text.remove_prefix(bom.size());
    const std::size_t at = text.find_first_not_of(" \t\r\n");
    return at == std::string_view::npos ? std::string_view() : text.substr(at);
}
