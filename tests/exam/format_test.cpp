#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "exam/format.h"

namespace {

using exam::ErrorBoxText;
using exam::FormatFixed;
using exam::FormatInt;
using exam::PadLeft;

struct FixedCase {
    const char* name;
    long double value;
    int width, decimals;
    const char* expected;
};

class FormatFixedTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedTest, RoundsHalfAwayFromZeroAfterEighteenDigits) {
    const FixedCase& c = GetParam();
    EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals, ","), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFixedTest,
    ::testing::Values(
        // exactly representable halves go away from zero
        FixedCase{"OneAndAnEighth", 1.125L, 4, 2, "1,13"},
        FixedCase{"TwelveAndAHalfNoDecimals", 12.5L, 3, 0, " 13"},
        FixedCase{"TwoAndAHalfNoDecimals", 2.5L, 0, 0, "3"},
        // 2.675 as a double lies a little below 2.675: 2.67499999999999982...
        FixedCase{"DoubleJustBelowHalf", static_cast<long double>(2.675), 4, 2, "2,67"},
        // a double whose 18-digit form reaches the half: 0.285 is 0.28499999999999997558...
        FixedCase{"EighteenDigitsDecideTheHalf", static_cast<long double>(0.285), 0, 2, "0,28"},
        // 1.0049999999999999989 (an extended value) taken to 18 digits is 1.00500000000000000
        FixedCase{"ExtendedRoundedUpToHalfAtEighteenDigits", 1.0049999999999999989L, 0, 2, "1,01"},
        FixedCase{"CarryThroughNines", 9.995L, 0, 2, "10,00"},
        FixedCase{"CarryAddsADigit", 999.5L, 0, 0, "1000"},
        FixedCase{"Zero", 0.0L, 11, 2, "       0,00"},
        FixedCase{"ZeroNoDecimals", 0.0L, 3, 0, "  0"},
        FixedCase{"SmallRoundsToZero", 0.004L, 4, 2, "0,00"},
        FixedCase{"SmallRoundsUp", 0.005L, 4, 2, "0,01"},
        FixedCase{"WiderThanWidthIsNotCut", 123456.789L, 3, 2, "123456,79"},
        FixedCase{"InstructionSeconds", 183.462L, 7, 0, "    183"},
        FixedCase{"SevenMinutes", 7.0L, 3, 0, "  7"}, FixedCase{"Negative", -2.5L, 6, 1, "  -2,5"},
        FixedCase{"NegativeRoundsAwayFromZero", -0.125L, 0, 2, "-0,13"},
        FixedCase{"NegativeToZeroHasNoSign", -0.001L, 0, 2, "0,00"},
        FixedCase{"LargeValue", 1.0e20L, 0, 1, "100000000000000000000,0"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(FormatFixed, UsesTheGivenDecimalSeparator) {
    EXPECT_EQ(FormatFixed(21.889067L, 4, 2, "."), "21.89");
    EXPECT_EQ(FormatFixed(21.889067L, 4, 2, ","), "21,89");
}

// A program with a window runs in the user's locale (the toolkit sets it from the environment),
// where the C library may print its own decimal comma: the report's numbers do not change.
TEST(FormatFixed, IsTheSameWhateverTheCLibrarysLocale) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "fr_FR.UTF-8", "Russian_Russia.1251"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            comma = name;
            break;
        }
    if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma (scripts/setup.sh --test makes ru_RU.UTF-8)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const std::string mean = FormatFixed(18.66L, 4, 2, ",");
    const std::string negative = FormatFixed(-2.5L, 6, 1, ".");
    const std::string large = FormatFixed(1.0e20L, 0, 1, ",");
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(mean, "18,66") << "in " << comma;
    EXPECT_EQ(negative, "  -2.5") << "in " << comma;
    EXPECT_EQ(large, "100000000000000000000,0") << "in " << comma;
}

TEST(FormatInt, WidthIsAMinimumWithTheSignInside) {
    EXPECT_EQ(FormatInt(-1, 5), "   -1");
    EXPECT_EQ(FormatInt(20, 5), "   20");
    EXPECT_EQ(FormatInt(123456, 3), "123456");
    EXPECT_EQ(FormatInt(7), "7");
}

TEST(PadLeft, CountsCharactersNotBytes) {
    EXPECT_EQ(PadLeft("Ответ", 5), "Ответ");
    EXPECT_EQ(PadLeft("Время", 11), "      Время");
    EXPECT_EQ(PadLeft("N", 11), "          N");
    EXPECT_EQ(PadLeft("слишком длинный", 3), "слишком длинный");
}

TEST(ErrorBoxText, AppendsAFullStopAfterACharacterBeyondIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"Cannot focus a disabled or invisible window",
         "Cannot focus a disabled or invisible window."},
        {"Not enough timers available", "Not enough timers available."},
        {"Already ends.", "Already ends."},
        {"Ends in a bang!", "Ends in a bang!"},            // '!' comes before '.'
        {"Ends with a hyphen -", "Ends with a hyphen -"},  // '-' comes before '.'
        {"Resource 31 not found", "Resource 31 not found."},
        {"Ends in digit 7", "Ends in digit 7."},
        {"Нет ответа", "Нет ответа."},  // any Cyrillic letter comes after '.'
        {"", ""},
    };
    for (const auto& [message, expected] : cases)
        EXPECT_EQ(ErrorBoxText(message), expected) << message;
}

}  // namespace
