// The choice the command line makes: every mode by its option, the values it takes, flags, and
// the wrong command lines.

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

#include "station/commandline/commandline.h"

namespace {

using station::ChooseMode;
using station::CommandLineChoice;
using station::CommandLineMode;
using Action = CommandLineChoice::Action;

int Run(const QStringList&) { return 0; }

// A table like the program's, with a mode of two values and a flag.
const CommandLineMode Modes[] = {
    {"--list", "", "list", CommandLineMode::Kind::Terminal, Run},
    {"--show", "N", "show", CommandLineMode::Kind::Terminal, Run},
    {"--export-pdf", "N FILE", "pdf", CommandLineMode::Kind::Terminal, Run},
    {"--results", "", "results window", CommandLineMode::Kind::Window, Run},
    {"--central", "", "with the central store", CommandLineMode::Kind::Flag, nullptr},
    {"--from", "DATE", "from a date", CommandLineMode::Kind::Flag, nullptr},
    {"--help", "", "help", CommandLineMode::Kind::Terminal, nullptr},
    {"--version", "", "version", CommandLineMode::Kind::Terminal, nullptr},
};

QStringList Words(std::initializer_list<const char*> words) {
    QStringList list{QStringLiteral("orvid-figure")};
    for (const char* w : words) list << QString::fromUtf8(w);
    return list;
}

TEST(ChooseMode, FindsTheModeAndItsValues) {
    struct Case {
        std::initializer_list<const char*> words;
        Action action;
        const char* option;  // nullptr: no mode
        std::initializer_list<const char*> passed;
    };
    const Case cases[] = {
        {{}, Action::StationWindow, nullptr, {}},
        {{"--central"}, Action::StationWindow, nullptr, {}},
        {{"--list"}, Action::RunMode, "--list", {"--list"}},
        {{"--show", "7"}, Action::RunMode, "--show", {"--show", "7"}},
        {{"--export-pdf", "3", "out.pdf"}, Action::RunMode, "--export-pdf", {"--export-pdf", "3", "out.pdf"}},
        // A value that looks like an option is still the value: a file may be named so.
        {{"--export-pdf", "3", "--list"}, Action::RunMode, "--export-pdf", {"--export-pdf", "3", "--list"}},
        {{"--central", "--list"}, Action::RunMode, "--list", {"--list"}},
        {{"--list", "--central"}, Action::RunMode, "--list", {"--list"}},
        // A flag's value goes with the flag, not to the mode, even when it looks like an option.
        {{"--from", "2026-09-01", "--list"}, Action::RunMode, "--list", {"--list"}},
        {{"--list", "--from", "--show"}, Action::RunMode, "--list", {"--list"}},
        {{"--results"}, Action::RunMode, "--results", {"--results"}},
        {{"--help"}, Action::Help, "--help", {"--help"}},
        {{"--version"}, Action::Version, "--version", {"--version"}},
    };
    for (const Case& c : cases) {
        const QStringList words = Words(c.words);
        SCOPED_TRACE(words.join(u' ').toStdString());
        const CommandLineChoice choice = ChooseMode(words, Modes);
        EXPECT_EQ(choice.action, c.action) << choice.problem;
        if (c.option) {
            ASSERT_NE(choice.mode, nullptr);
            EXPECT_STREQ(choice.mode->option, c.option);
            EXPECT_EQ(choice.arguments, Words(c.passed));
        } else {
            EXPECT_EQ(choice.mode, nullptr);
        }
    }
}

TEST(ChooseMode, RefusesWrongCommandLinesAndSaysWhy) {
    struct Case {
        std::initializer_list<const char*> words;
        const char* named;  // what the problem names
    };
    const Case cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"-h"}, "-h"},
        {{"--list", "--verbose"}, "--verbose"},
        {{"--show=5"}, "--show=5"},
        {{"stray"}, "stray"},
        {{"--list", "extra"}, "extra"},
        {{"--show"}, "N"},
        {{"--export-pdf", "3"}, "N FILE"},
        {{"--list", "--show", "2"}, "--show"},
        {{"--help", "--version"}, "--version"},
        {{"--list", "--from"}, "DATE"},
        {{"-platform", "offscreen"}, "-platform"},
    };
    for (const Case& c : cases) {
        const QStringList words = Words(c.words);
        SCOPED_TRACE(words.join(u' ').toStdString());
        const CommandLineChoice choice = ChooseMode(words, Modes);
        EXPECT_EQ(choice.action, Action::Wrong);
        EXPECT_NE(choice.problem.find(c.named), std::string::npos) << choice.problem;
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
        EXPECT_TRUE(mode.run || mode.runWithArguments || mode.kind == CommandLineMode::Kind::Flag ||
                    options.back() == "--help" || options.back() == "--version")
            << mode.option << " has nothing to run";
    }
    for (const char* option :
         {"--set-sign-in", "--clear-sign-in", "--list", "--show", "--export-csv", "--results",
          "--export-pdf", "--help", "--version"})
        EXPECT_NE(std::find(options.begin(), options.end(), option), options.end()) << option;
}

}  // namespace
