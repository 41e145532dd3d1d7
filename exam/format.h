#pragma once

#include <cstdint>
#include <string>

namespace exam {

// Number of characters (Unicode code points) in a UTF-8 text.
std::size_t Utf8Length(const std::string& text);

// Right-aligns a text in at least `width` characters; a longer text is not cut.
std::string PadLeft(const std::string& text, int width);

// An integer right-aligned in at least `width` characters, the minus sign inside the width.
std::string FormatInt(std::int64_t value, int width = 0);

// A number in fixed notation with `decimals` decimals, right-aligned in at least `width`
// characters. The value is first taken to 18 significant digits and then rounded half away
// from zero at the last shown decimal.
std::string FormatFixed(long double value, int width, int decimals,
                        const std::string& decimalSeparator);

// The text of an identification field as the examination keeps it: every run of control
// characters (C0, DEL, C1) and of line or paragraph separators becomes a single blank, so a code
// or name pasted with its line breaks still fills one line of the report.
std::string IdentificationText(const std::string& utf8);

// The text of the standard error box: the message, with a full stop appended when its last
// character comes after the full stop in character order.
std::string ErrorBoxText(const std::string& message);

}  // namespace exam
