#include "format.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

// FormatFixed prints a long double through snprintf's %Le. MinGW's C runtime prints the 80-bit
// long double only through MinGW's own printf family, which its C++ library chooses by default;
// the Microsoft runtime's would read it as a double and print nonsense.
#if defined(__MINGW32__) && !(defined(__USE_MINGW_ANSI_STDIO) && __USE_MINGW_ANSI_STDIO)
#error "FormatFixed needs MinGW's printf family (__USE_MINGW_ANSI_STDIO=1) for long double"
#endif

namespace exam {

std::size_t Utf8Length(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string PadLeft(const std::string& text, int width) {
    const std::size_t length = Utf8Length(text);
    if (width <= 0 || length >= static_cast<std::size_t>(width)) return text;
    return std::string(static_cast<std::size_t>(width) - length, ' ') + text;
}

std::string FormatInt(std::int64_t value, int width) {
    return PadLeft(std::to_string(value), width);
}

std::string FormatFixed(long double value, int width, int decimals,
                        const std::string& decimalSeparator) {
    constexpr int kSignificant = 18;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*Le", kSignificant - 1, value);
    std::string_view text(buf);
    if (text.find_first_of("ni") != std::string_view::npos)  // nan, inf
        return PadLeft(std::string(text), width);

    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    // The 18 significant digits, d.ddd... without the point: whatever the C library's locale
    // makes of that point (a window program runs in the user's locale, where it may be a comma).
    std::string digits;
    for (char c : text.substr(0, text.find('e')))
        if (c >= '0' && c <= '9') digits += c;
    const int exponent = std::atoi(text.data() + text.find('e') + 1);

    // keep = digits up to and including the last shown decimal
    const int keep = exponent + 1 + decimals;
    std::string kept;
    if (keep >= kSignificant) {
        kept = digits + std::string(static_cast<std::size_t>(keep - kSignificant), '0');
    } else if (keep >= 0) {
        kept = digits.substr(0, static_cast<std::size_t>(keep));
        if (digits[static_cast<std::size_t>(keep)] >= '5') {
            int i = keep - 1;
            for (; i >= 0 && kept[static_cast<std::size_t>(i)] == '9'; --i)
                kept[static_cast<std::size_t>(i)] = '0';
            if (i >= 0)
                ++kept[static_cast<std::size_t>(i)];
            else
                kept.insert(kept.begin(), '1');
        }
    }
    // at least one integer digit, and all decimals
    if (kept.size() < static_cast<std::size_t>(decimals) + 1)
        kept.insert(0, static_cast<std::size_t>(decimals) + 1 - kept.size(), '0');
    std::string out = kept.substr(0, kept.size() - static_cast<std::size_t>(decimals));
    if (decimals > 0) out += decimalSeparator + kept.substr(out.size());

    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    if (negative && !zero) out.insert(out.begin(), '-');
    return PadLeft(out, width);
}

std::string IdentificationText(const std::string& utf8) {
    std::string text;
    text.reserve(utf8.size());
    bool inBreak = false;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 0;  // bytes of a character to replace
        if (byte < 0x20 || byte == 0x7F)
            length = 1;
        else if (byte == 0xC2 && i + 1 < utf8.size() &&
                 static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(utf8[i + 1]) <= 0x9F)
            length = 2;  // U+0080..U+009F, NEL among them
        else if (utf8.compare(i, 3, "\xE2\x80\xA8") == 0 || utf8.compare(i, 3, "\xE2\x80\xA9") == 0)
            length = 3;  // U+2028, U+2029
        if (length == 0) {
            text += utf8[i];
            inBreak = false;
            ++i;
            continue;
        }
        if (!inBreak) text += ' ';
        inBreak = true;
        i += length;
    }
    return text;
}

std::string ErrorBoxText(const std::string& message) {
    if (message.empty()) return message;
    // the last character of a UTF-8 text: any multi-byte character comes after '.'
    const unsigned char last = static_cast<unsigned char>(message.back());
    return last > '.' ? message + "." : message;
}

}  // namespace exam
