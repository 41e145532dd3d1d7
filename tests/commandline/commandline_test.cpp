// The choice the command line makes: every mode by its option, the values it takes, flags, and
// the wrong command lines.

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "station/commandline/commandline.h"

namespace {

using station::ChooseMode;
using station::CommandLineChoice;
using station::CommandLineMode;
using station::ModeArguments;
using Action = CommandLineChoice::Action;
using Kind = CommandLineMode::Kind;
using Flags = std::vector<std::pair<std::string, QString>>;

int Run(const ModeArguments&) { return 0; }

// A table like the program's: modes of one, two and an optional value, flags with and without a
// value, taken by some modes only.
const CommandLineMode Modes[] = {
    {"--list", "", "list", Kind::Terminal, Run, "--central --from"},
    {"--show", "N", "show", Kind::Terminal, Run, "--central"},
    {"--export-pdf", "N FILE", "pdf", Kind::Drawing, Run},
    {"--init", "[CONNECTION]", "init", Kind::Terminal, Run},
    {"--results", "", "results window", Kind::Window, Run},
    {"--central", "", "with the central store", Kind::Flag},
    {"--from", "DATE", "from a date", Kind::Flag},
    {"--help", "", "help", Kind::Terminal, nullptr},
    {"--version", "", "version", Kind::Terminal, nullptr},
};

QStringList Words(std::initializer_list<const char*> words) {
    QStringList list{QStringLiteral("orvid-figure")};
    for (const char* w : words) list << QString::fromUtf8(w);
    return list;
}

QStringList Values(std::initializer_list<const char*> words) { return Words(words).mid(1); }

TEST(ChooseMode, FindsTheModeItsValuesAndItsFlags) {
    struct Case {
        std::initializer_list<const char*> words;
        Action action;
        const char* option;  // nullptr: no mode
        std::initializer_list<const char*> values;
        Flags flags;
    };
    const QString none;
    const Case cases[] = {
        {{}, Action::StationWindow, nullptr, {}, {}},
        {{"--list"}, Action::RunMode, "--list", {}, {}},
        {{"--show", "7"}, Action::RunMode, "--show", {"7"}, {}},
        {{"--export-pdf", "3", "out.pdf"}, Action::RunMode, "--export-pdf", {"3", "out.pdf"}, {}},
        // A value that looks like an option is still the value: a file may be named so.
        {{"--export-pdf", "3", "--list"}, Action::RunMode, "--export-pdf", {"3", "--list"}, {}},
        // An optional value is taken when given, up to the next option.
        {{"--init"}, Action::RunMode, "--init", {}, {}},
        {{"--init", "host=db"}, Action::RunMode, "--init", {"host=db"}, {}},
        // --central before or after the mode, before or after its value.
        {{"--central", "--list"}, Action::RunMode, "--list", {}, {{"--central", none}}},
        {{"--list", "--central"}, Action::RunMode, "--list", {}, {{"--central", none}}},
        {{"--central", "--show", "7"}, Action::RunMode, "--show", {"7"}, {{"--central", none}}},
        {{"--show", "7", "--central"}, Action::RunMode, "--show", {"7"}, {{"--central", none}}},
        // A flag's value goes with the flag, not to the mode, even when it looks like an option.
        {{"--from", "2026-09-01", "--list"}, Action::RunMode, "--list", {}, {{"--from", QStringLiteral("2026-09-01")}}},
        {{"--list", "--from", "--show"}, Action::RunMode, "--list", {}, {{"--from", QStringLiteral("--show")}}},
        {{"--from", "2026-09-01", "--list", "--central"},
         Action::RunMode,
         "--list",
         {},
         {{"--from", QStringLiteral("2026-09-01")}, {"--central", none}}},
        {{"--results"}, Action::RunMode, "--results", {}, {}},
        {{"--help"}, Action::Help, "--help", {}, {}},
        {{"--version"}, Action::Version, "--version", {}, {}},
    };
    for (const Case& c : cases) {
        const QStringList words = Words(c.words);
        SCOPED_TRACE(words.join(u' ').toStdString());
        const CommandLineChoice choice = ChooseMode(words, Modes);
        EXPECT_EQ(choice.action, c.action) << choice.problem;
        if (c.option) {
            ASSERT_NE(choice.mode, nullptr);
            EXPECT_STREQ(choice.mode->option, c.option);
        } else {
            EXPECT_EQ(choice.mode, nullptr);
        }
        EXPECT_EQ(choice.arguments.values, Values(c.values));
        EXPECT_EQ(choice.arguments.flags, c.flags);
        for (const auto& [flag, value] : c.flags) {
            EXPECT_TRUE(choice.arguments.Has(flag)) << flag;
            EXPECT_EQ(choice.arguments.Value(flag), value) << flag;
        }
        EXPECT_FALSE(choice.arguments.Has("--verbose"));
        EXPECT_EQ(choice.arguments.Value("--verbose"), QString());
    }
}

TEST(ChooseMode, RefusesWrongCommandLinesAndSaysWhy) {
    struct Case {
        std::initializer_list<const char*> words;
        std::initializer_list<const char*> named;  // what the problem names
    };
    const Case cases[] = {
        // Unknown options and words.
        {{"--frobnicate"}, {"неизвестный", "--frobnicate"}},
        {{"-h"}, {"-h"}},
        {{"--list", "--verbose"}, {"--verbose"}},
        {{"--show=5"}, {"--show=5"}},
        {{"stray"}, {"лишнее", "stray"}},
        {{"--list", "extra"}, {"extra"}},
        {{"-platform", "offscreen"}, {"-platform"}},
        // A value missing, or given empty.
        {{"--show"}, {"--show", "N"}},
        {{"--export-pdf", "3"}, {"--export-pdf", "N FILE"}},
        {{"--list", "--from"}, {"--from", "DATE"}},
        {{"--show", ""}, {"--show", "пустое"}},
        {{"--export-pdf", "3", ""}, {"--export-pdf", "пустое"}},
        {{"--init", ""}, {"--init", "пустое"}},
        {{"--list", "--from", ""}, {"--from", "пустое"}},
        // Two modes.
        {{"--list", "--show", "2"}, {"--list", "--show"}},
        {{"--help", "--version"}, {"--version"}},
        {{"--init", "--list"}, {"--init", "--list"}},
        // A flag to a mode that does not take it, before or after the mode: the problem says
        // which modes do.
        {{"--results", "--central"}, {"«--central»", "«--results»", "--list, --show"}},
        {{"--central", "--results"}, {"«--central»", "«--results»", "--list, --show"}},
        {{"--show", "7", "--from", "2026-09-01"}, {"«--from»", "«--show»", "--list"}},
        {{"--help", "--central"}, {"«--central»", "«--help»"}},
        // A flag without a mode: the station's window takes none.
        {{"--central"}, {"«--central»", "--list, --show"}},
        {{"--from", "2026-09-01"}, {"«--from»", "--list"}},
        // A flag twice.
        {{"--central", "--list", "--central"}, {"«--central»", "дважды"}},
        {{"--list", "--from", "2026-09-01", "--from", "2026-10-01"}, {"«--from»", "дважды"}},
    };
    for (const Case& c : cases) {
        const QStringList words = Words(c.words);
        SCOPED_TRACE(words.join(u' ').toStdString());
        const CommandLineChoice choice = ChooseMode(words, Modes);
        EXPECT_EQ(choice.action, Action::Wrong);
        for (const char* named : c.named) EXPECT_NE(choice.problem.find(named), std::string::npos) << choice.problem;
    }
}

// The program's own table: every flag a mode names is a flag of the table, every flag goes with
// some mode, and the flags of --stats and of the listing go where they belong.
TEST(ChooseMode, TheProgramsFlagsGoWithTheirModes) {
    const auto modes = station::CommandLineModes();
    for (const CommandLineMode& mode : modes) {
        for (const QString& flag : QString::fromUtf8(mode.flags).split(u' ', Qt::SkipEmptyParts)) {
            const auto row = std::find_if(modes.begin(), modes.end(),
                                          [&](const CommandLineMode& m) { return flag == QString::fromUtf8(m.option); });
            ASSERT_NE(row, modes.end()) << mode.option << " takes " << flag.toStdString();
            EXPECT_EQ(row->kind, Kind::Flag) << flag.toStdString();
        }
        if (mode.kind != Kind::Flag) continue;
        EXPECT_TRUE(std::any_of(modes.begin(), modes.end(),
                                [&](const CommandLineMode& m) {
                                    return QString::fromUtf8(m.flags).split(u' ').contains(QString::fromUtf8(mode.option));
                                }))
            << mode.option << " goes with no mode";
    }
    struct Case {
        std::initializer_list<const char*> words;
        bool taken;
    };
    const Case cases[] = {
        {{"--stats", "--central", "--from", "2026-09-01", "--to", "2026-09-30", "--csv", "s.csv"}, true},
        {{"--csv", "s.csv", "--stats"}, true},
        {{"--list", "--central"}, true},
        {{"--central", "--show", "3"}, true},
        {{"--export-csv", "x.csv", "--central"}, true},
        {{"--list", "--from", "2026-09-01"}, false},
        {{"--export-csv", "x.csv", "--csv", "y.csv"}, false},
        {{"--central-status", "--central"}, false},
        {{"--central-init", "--central"}, false},
        {{"--set-sign-in", "--central"}, false},
        {{"--results", "--central"}, false},
        {{"--export-pdf", "1", "x.pdf", "--central"}, false},
        {{"--central"}, false},
    };
    for (const Case& c : cases) {
        const QStringList words = Words(c.words);
        SCOPED_TRACE(words.join(u' ').toStdString());
        const CommandLineChoice choice = ChooseMode(words, modes);
        EXPECT_EQ(choice.action, c.taken ? Action::RunMode : Action::Wrong) << choice.problem;
    }
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST(Usage, ListsEveryModeOfTheProgramOnALineOfItsOwn) {
    const auto modes = station::CommandLineModes();
    const std::vector<std::string> lines = Lines(station::UsageText(modes));
    // A heading, the station's window, then one line per mode.
    ASSERT_EQ(lines.size(), modes.size() + 2);
    EXPECT_NE(lines[1].find("окно станции"), std::string::npos) << lines[1];
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const std::string& line = lines[i + 2];
        std::string words = modes[i].option;
        if (*modes[i].values) words += std::string(" ") + modes[i].values;
        EXPECT_EQ(line.find("  orvid-figure "), 0u) << line;
        EXPECT_NE(line.find(words), std::string::npos) << line;
        EXPECT_NE(line.find(modes[i].description), std::string::npos) << line;
    }
}

TEST(Usage, TheProgramKnowsItsModes) {
    std::vector<std::string> options;
    for (const CommandLineMode& mode : station::CommandLineModes()) {
        options.push_back(mode.option);
        EXPECT_TRUE(mode.run || mode.kind == CommandLineMode::Kind::Flag ||
                    options.back() == "--help" || options.back() == "--version")
            << mode.option << " has nothing to run";
    }
    for (const char* option :
         {"--set-sign-in", "--clear-sign-in", "--list", "--show", "--export-csv", "--results",
          "--export-pdf", "--help", "--version"})
        EXPECT_NE(std::find(options.begin(), options.end(), option), options.end()) << option;
}

}  // namespace
