#pragma once

// Finding the keyboard group of a layout in an X keyboard configuration. Plain C++.

#include <optional>
#include <string_view>

namespace station {

// The XKB layout name of a keyboard layout identifier ("00000409" English (United States) -> "us",
// "00000419" Russian -> "ru"); empty for an identifier the station does not use.
std::string_view XkbLayoutOfCode(std::string_view layoutCode);

// The group (0..3) of `layout` in the comma-separated layout list of the rules names, as
// setxkbmap writes them ("us,ru": us is group 0, ru group 1). A variant in parentheses is ignored.
std::optional<int> GroupInLayoutList(std::string_view layoutList, std::string_view layout);

// The same from the keymap's symbols name ("pc+us+ru:2+inet(evdev)"): a part without ":n"
// belongs to the first group.
std::optional<int> GroupInSymbolsName(std::string_view symbols, std::string_view layout);

}  // namespace station
