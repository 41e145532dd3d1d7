#include <gtest/gtest.h>

#include "exam/format.h"
#include "exam/report.h"
#include "fakes.h"

namespace {

using exam::vk::Return;
using examtest::Station;

// The worked example: К-25, Тестовый Т.Т., identified at 10:12:24 on 15 March 2024, 183.462 s of
// instruction, 15 answers of which 11 correct, the time-out on task 18 at 10:22:27.
TEST(Report, WorkedExampleLineForLine) {
    Station st;
    st.ToInstruction("К-25", "Тестовый Т.Т.");
    st.clock.ms += 183'462;
    st.Key(exam::vk::F1);

    const int answers[] = {0, 2, 4, 1, 3, 5, -1, 5, 2, 1, 2, -1, 2, 3, 2, 3, 4, 4, -1};
    const std::int64_t ms[] = {0,     12231, 20908, 28472, 16650, 22013, 8344,  24780, 31126, 17003,
                               14491, 35517, 19870, 38238, 26601, 20117, 23952, 11884, 47849};
    for (int task = 1; task <= 18; ++task) {
        ASSERT_EQ(st.exam->CurrentTask(), task);
        st.clock.ms += ms[task];
        if (answers[task] > 0) st.Key(static_cast<std::uint16_t>('0' + answers[task]));
        if (task < 18) st.Key(Return);
    }
    st.wall.now = {2024, 3, 15, 10, 22, 27, 0};
    st.Timeout();

    const std::vector<std::string> expected = {
        "Результаты выполнения теста \"Фигуры\"",
        "Код: К-25  Имя: Тестовый Т.Т.  Дата ПФО: 15.03.2024 10:12:24",
        "К-25",
        "Время задания   7 мин",
        "T-инструкции     183 сек",
        "Окончание теста: 10:22:27",
        "N+ ответов = 11 (из 15),  Tcp =  22 сек,  SD =   7 сек,  V = 32%",
        "11",
        "15",
        "21,89",
        "7,02",
        "Ответ      Время  Ключ          N",
        "    2      12,23     2     +    1",
        "    4      20,91     4     +    2",
        "    1      28,47     3     -    3",
        "    3      16,65     3     +    4",
        "    5      22,01     5     +    5",
        "   -1       8,34     4          6",
        "    5      24,78     5     +    7",
        "    2      31,13     1     -    8",
        "    1      17,00     1     +    9",
        "    2      14,49     2     +   10",
        "   -1      35,52     5         11",
        "    2      19,87     2     +   12",
        "    3      38,24     5     -   13",
        "    2      26,60     2     +   14",
        "    3      20,12     3     +   15",
        "    4      23,95     1     -   16",
        "    4      11,88     4     +   17",
        "   -1      47,85     4         18",
        "   -1       0,00     5         19",
        "   -1       0,00     3         20",
    };
    ASSERT_TRUE(st.exam->Report().has_value());
    EXPECT_EQ(*st.exam->Report(), expected);
}

TEST(Report, NothingAnswered) {
    Station st;
    st.ToTesting();
    st.clock.ms += exam::TestDurationMs;
    st.Timeout();
    const auto& lines = *st.exam->Report();
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines[6], "N+ ответов = 0 (из 0),  Tcp =   0 сек,  SD =   0 сек,  V =  0%");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.begin() + 11),
              (std::vector<std::string>{"0", "0", "0,00", "0,00"}));
    EXPECT_EQ(lines[12], "   -1     420,00     2          1");
    for (int k = 2; k <= 20; ++k) {
        EXPECT_EQ(lines[11 + k].substr(0, 16), "   -1       0,00") << k;
        EXPECT_EQ(lines[11 + k][27], ' ') << "no mark on an unanswered task " << k;
    }
}

TEST(Report, HeaderAtMidnightShowsTheDateAlone) {
    examtest::RussianRegional ru;
    exam::ReportLines lines;
    exam::WriteReportHeader(lines, ru, "1", "А", {2024, 12, 31, 0, 0, 0, 999});
    exam::WriteReportHeader(lines, ru, "1", "А", {2024, 12, 31, 0, 0, 1, 0});
    EXPECT_EQ(lines[1], "Код: 1  Имя: А  Дата ПФО: 31.12.2024");
    EXPECT_EQ(lines[5], "Код: 1  Имя: А  Дата ПФО: 31.12.2024 0:00:01");
}

TEST(Report, CodeAndNameOfAnyLengthAndContentGoInUnchanged) {
    examtest::RussianRegional ru;
    exam::ReportLines lines;
    const std::string code = std::string(5000, 'x') + "\u200f\u05d0\U0001F600";
    const std::string name = "Иванова-Петрова Мария-Антуанетта Σ ø 李";
    exam::WriteReportHeader(lines, ru, code, name, {2024, 3, 15, 9, 5, 7, 0});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Код: " + code + "  Имя: " + name + "  Дата ПФО: 15.03.2024 9:05:07");
    EXPECT_EQ(lines[2], code);
}

TEST(Report, LinesAreOnlyAppendedAcrossARestart) {
    Station st;
    st.ToTesting();
    st.clock.ms += exam::TestDurationMs;
    st.Timeout();
    const exam::ReportLines first = *st.exam->Report();
    // ends in the focus error; the header is appended before it
    EXPECT_THROW(st.exam->OKButtonClick(), exam::ToolkitError);
    const auto& lines = *st.exam->Report();
    ASSERT_EQ(lines.size(), first.size() + 4);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), lines.begin()));
    EXPECT_EQ(lines[32], "Результаты выполнения теста \"Фигуры\"");
}

// A code or name pasted from a spreadsheet cell brings line breaks and other control characters.
TEST(IdentificationText, ControlCharactersBecomeOneBlankPerRun) {
    const std::pair<std::string, std::string> cases[] = {
        {"К-25", "К-25"},
        {"", ""},
        {"К-25\n", "К-25 "},
        {"К-\r\n25", "К- 25"},
        {"\"К-25\"\r\n\r\n", "\"К-25\" "},
        {"Иванов\tИ.И.", "Иванов И.И."},
        {std::string("a\0b", 3), "a b"},
        {"\x01\x1f\x7f", " "},
        {"a\vb\fc", "a b c"},
        {"a\u0085b\u009fc", "a b c"},            // C1 controls, next line among them
        {"a\u2028b\u2029c", "a b c"},            // line and paragraph separators
        {"a \n b", "a   b"},                     // blanks typed stay as they are
        // Not controls: a no-break space, a direction mark, letters whose bytes look alike.
        {"a\u00a0b\u200fc", "a\u00a0b\u200fc"},
        {"Ёё\u00c2\u0100\u2027\u202a", "Ёё\u00c2\u0100\u2027\u202a"},
    };
    for (const auto& [typed, kept] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(exam::IdentificationText(typed), kept);
    }
}

// Splits a text where a reader of the report file would start a new line.
std::vector<std::string> ReadBackLines(const exam::ReportLines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    std::vector<std::string> read;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool separator = text.compare(i, 3, "\u2028") == 0 || text.compare(i, 3, "\u2029") == 0;
        const bool nextLine = text.compare(i, 2, "\u0085") == 0;
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f' || separator || nextLine) {
            read.push_back(current);
            current.clear();
            i += separator ? 2 : nextLine ? 1 : 0;
        } else {
            current += text[i];
        }
    }
    return read;
}

TEST(Report, KeepsItsShapeForAnyCodeAndName) {
    const std::pair<std::string, std::string> fields[] = {
        {"К-25\r\n", "Тестовый Т.Т.\r\n"},
        {"К-\n25\n", "Тестовый\nТ.Т."},
        {"\n\n\n", "\r"},
        {"К\v25\f", "Тестовый\u2028Т.Т.\u2029"},
        {"К\u008525", "\tТестовый\x1bТ.Т.\x7f"},
    };
    for (const auto& [code, name] : fields) {
        SCOPED_TRACE(code + " / " + name);
        Station st;
        st.ToInstruction(code, name);
        st.Key(exam::vk::F1);
        st.clock.ms += exam::TestDurationMs;
        st.Timeout();
        const exam::ReportLines& lines = *st.exam->Report();
        ASSERT_EQ(lines.size(), 32u);
        const std::vector<std::string> read = ReadBackLines(lines);
        ASSERT_EQ(read.size(), 32u);
        EXPECT_EQ(read[2], exam::IdentificationText(code));
        EXPECT_EQ(read[1].rfind("Код: " + exam::IdentificationText(code) + "  Имя: " +
                                    exam::IdentificationText(name) + "  Дата ПФО: ",
                                0),
                  0u)
            << read[1];
        EXPECT_EQ(read[3], "Время задания   7 мин");
        EXPECT_EQ(read[31].substr(read[31].size() - 2), "20");
    }
}

}  // namespace
