/*
 * Cuts measurement text into lines, tells block markers, data rows and comments apart, and splits
 * rows into values. It also reads numbers and wavelengths from those values. lineAt yields the
 * view that the line tests take. splitValues yields the strings that parseNumber and
 * hasDecimalComma then judge.
 */
#include "colour/maths/files/CgatsValues.h"

#include "colour/maths/files/CgatsColumns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace CgatsRead {

using CgatsColumns::prefixMatch;

std::string_view lineAt(const char* cursor, long remaining)
{
    long n = 0;
    // The view stops at the first CR or LF, or at the remaining count, so a last line with no line
    // end is still whole.
    while (n < remaining && cursor[n] != '\r' && cursor[n] != '\n')
        ++n;
    return {cursor, static_cast<std::size_t>(n)};
}

bool beginsDataBlock(std::string_view line)
{
    // BEGIN_DATA is a prefix of BEGIN_DATA_FORMAT, so the longer name is ruled out here;
    // endsDataBlock does the same for END_DATA.
    return startsWith(line, keyword(kBeginData)) && !startsWith(line, keyword(kBeginDataFormat));
}

bool endsDataBlock(std::string_view line)
{
    return startsWith(line, keyword(kEndData)) && !startsWith(line, keyword(kEndDataFormat));
}

bool isBlankLine(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool isDataLine(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line[first] != '#';
}

std::vector<std::string> splitValues(std::string_view line)
{
    std::vector<std::string> out;
    std::size_t p = 0;
    while (true) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
            ++p;
        if (p >= line.size() || line[p] == '#')
            break;
        std::string value;
        if (line[p] == '"') {
            for (++p; p < line.size(); ++p) {
                if (line[p] != '"') {
                    value += line[p];
                } else if (p + 1 < line.size() && line[p + 1] == '"') {
                    value += '"';
                    ++p;
                } else {
                    // The closing quote ends the value even when no blank follows, so '"a b"c'
                    // gives "a b" and then "c". A quote that is never closed runs the value to the
                    // line end.
                    ++p;
                    break;
                }
            }
        } else {
            const std::size_t e = std::min(line.find_first_of(" \t", p), line.size());
            value.assign(line.substr(p, e - p));
            p = e;
        }
        out.push_back(std::move(value));
    }
    return out;
}

bool parseNumber(std::string_view text, double* v)
{
    // from_chars takes no leading '+', so one is dropped first. A trailing character, an
    // out-of-range value, or an inf or nan spelling all give false.
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    if (text.empty() || text.size() > 100)
        return false;
    double d = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(d))
        return false;
    *v = d;
    return true;
}

bool hasDecimalComma(std::string_view text)
{
    const std::size_t comma = text.find(',');
    // Exactly one comma is allowed: '1,5' reads as 1.5 and gives true, while '1,2,3' gives false.
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos)
        return false;
    std::string pointed(text);
    pointed[comma] = '.';
    double ignored = 0.0;
    return parseNumber(pointed, &ignored);
}

int wavelengthOf(std::string_view name)
{
    std::size_t prefix = 0;
    // Longer prefixes are tried first, so 'SPECTRAL_NM_400', 'SPECTRAL_NM400' and 'SPECTRAL_400'
    // all give 400.
    if (prefixMatch(name, CgatsColumns::kReflectancePrefix))
        prefix = 2;
    else if (startsWith(name, "NM_"))
        prefix = 3;
    else if (startsWith(name, "SPECTRAL_NM_"))
        prefix = 12;
    else if (startsWith(name, "SPECTRAL_NM"))
        prefix = 11;
    else if (startsWith(name, "SPECTRAL_"))
        prefix = 9;
    else if (startsWith(name, "SPEC_"))
        prefix = 5;
    else if (prefixMatch(name, "nm"))
        prefix = 2;
    else
        return -1;
    int wl = 0, digits = 0;
    // Digits are read up to the first other character, so 'NM_400X' gives 400. Seven or more
    // digits, or none at all, give -1.
    for (std::size_t k = prefix; k < name.size() && name[k] >= '0' && name[k] <= '9'; ++k) {
        if (++digits > 6)
            return -1;
        wl = wl * 10 + (name[k] - '0');
    }
    return digits > 0 ? wl : -1;
}

} // namespace CgatsRead
