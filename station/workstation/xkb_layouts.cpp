/*
 * Turns a layout identifier into an XKB layout name and finds that name's group in one of two text
 * forms. Both searches split the text with ForEachPart, cut off a variant in parentheses, compare
 * without regard to case and take the first match. They work on views and keep no state.
 */
#include "xkb_layouts.h"

#include <cctype>

namespace station {
namespace {

// XKB allows four groups at most.
constexpr int MaxGroups = 4;

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: tolower is undefined for a negative char.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Calls f(part) for each part of s between separators; stops when f returns true.
template <typename F>
bool ForEachPart(std::string_view s, char separator, F f) {
    // Empty parts are passed on too: "us,,ru" gives "us", "" and "ru", so ru keeps index 2. An
    // empty text gives one empty part.
    while (true) {
        const std::size_t end = s.find(separator);
        if (f(s.substr(0, end))) return true;
        if (end == std::string_view::npos) return false;
        s.remove_prefix(end + 1);
    }
}

}  // namespace

std::string_view XkbLayoutOfCode(std::string_view layoutCode) {
    if (EqualNoCase(layoutCode, "00000409")) return "us";
    if (EqualNoCase(layoutCode, "00000419")) return "ru";
    return {};
}

std::optional<int> GroupInLayoutList(std::string_view layoutList, std::string_view layout) {
    if (layout.empty()) return std::nullopt;
    std::optional<int> found;
    int index = 0;
    ForEachPart(layoutList, ',', [&](std::string_view part) {
        // Returning true ends the search, so a fifth entry is never matched.
        if (index >= MaxGroups) return true;
        std::string_view name = Trim(part.substr(0, part.find('(')));
        if (EqualNoCase(name, layout)) {
            found = index;
            return true;
        }
        ++index;
        return false;
    });
    return found;
}

std::optional<int> GroupInSymbolsName(std::string_view symbols, std::string_view layout) {
    if (layout.empty()) return std::nullopt;
    std::optional<int> found;
    ForEachPart(symbols, '+', [&](std::string_view part) {
        const std::size_t colon = part.find(':');
        int group = 0;
        if (colon != std::string_view::npos) {
            const std::string_view number = part.substr(colon + 1);
            // Returning false skips only this part. A group must be a single digit from 1 to 4, so
            // "ru:5" and "ru:12" are passed over.
            if (number.size() != 1 || number[0] < '1' || number[0] > '0' + MaxGroups) return false;
            // Groups count from 1 in the text and from 0 in the result: "ru:2" gives 1.
            group = number[0] - '1';
            part = part.substr(0, colon);
        }
        const std::string_view name = Trim(part.substr(0, part.find('(')));
        if (EqualNoCase(name, layout)) {
            found = group;
            return true;
        }
        return false;
    });
    return found;
}

}  // namespace station
