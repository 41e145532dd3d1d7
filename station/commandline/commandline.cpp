#include "commandline.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <string_view>

#include "station/archive/archivecli.h"
#include "station/central/centralcli.h"
#include "station/results/resultsapp.h"
#include "station/results/statscli.h"
#include "station/signin/settingssignin.h"
#include "station/signin/signincommand.h"
#include "station/signin/terminal.h"

namespace station {

namespace {

using Kind = CommandLineMode::Kind;

constexpr const char* HelpOption = "--help";
constexpr const char* CentralFlag = "--central";

// --list, --show and --export-csv read the station's own archive, or with --central the
// centre's common store.
int RunArchiveMode(const QStringList& arguments) {
    if (QCoreApplication::arguments().contains(QString::fromLatin1(CentralFlag)))
        return central::RunCentralCommand(arguments + QStringList{QString::fromLatin1(CentralFlag)});
    return archive::RunArchiveCommand(arguments);
}
constexpr const char* VersionOption = "--version";

// Every mode of the program, in the order --help lists them.
const CommandLineMode Modes[] = {
    {SetSignInOption, "", "задать имя пользователя и пароль входа", Kind::Terminal, RunSignInCommand},
    {ClearSignInOption, "", "вход с пустыми полями", Kind::Terminal, RunSignInCommand},
    {"--list", "", "список всех обследований", Kind::Terminal, RunArchiveMode},
    {"--show", "N", "отчёт обследования N", Kind::Terminal, RunArchiveMode},
    {"--export-csv", "ФАЙЛ", "все обследования в таблицу CSV", Kind::Terminal, RunArchiveMode},
    {CentralFlag, "", "со списком, отчётом или выгрузкой: обследования всех станций центра", Kind::Flag},
    {"--central-status", "", "связь с центральным хранилищем и очередь отправки", Kind::Terminal,
     central::RunCentralCommand},
    {"--central-init", "[ПОДКЛЮЧЕНИЕ]", "создать таблицы центрального хранилища", Kind::Terminal,
     central::RunCentralCommand},
    {"--stats", "", "нормы (ПР, стэнайны, T) и анализ заданий по завершённым обследованиям",
     Kind::Terminal, results::RunStatsCommand},
    {"--from", "ДАТА", "со --stats: обследования с этой даты (ГГГГ-ММ-ДД)", Kind::Flag},
    {"--to", "ДАТА", "со --stats: обследования по эту дату", Kind::Flag},
    {"--csv", "ФАЙЛ", "со --stats: таблицы в файл CSV вместо вывода", Kind::Flag},
    {"--results", "", "окно результатов обследований", Kind::Window, nullptr,
     results::RunResultsWindow},
    {"--export-pdf", "N ФАЙЛ", "отчёт обследования N в файл PDF", Kind::Terminal, nullptr,
     results::ExportPdfCommand},
    {HelpOption, "", "эта справка", Kind::Terminal, nullptr},
    {VersionOption, "", "версия программы", Kind::Terminal, nullptr},
};

// The values a mode must have, and those in brackets that it may have.
qsizetype ValueCount(const CommandLineMode& mode, bool optional = false) {
    qsizetype count = 0;
    for (const QString& value : QString::fromUtf8(mode.values).split(u' ', Qt::SkipEmptyParts))
        if (value.startsWith(u'[') == optional) ++count;
    return count;
}

const CommandLineMode* Find(std::span<const CommandLineMode> modes, const QString& option) {
    for (const CommandLineMode& mode : modes)
        if (option == QString::fromUtf8(mode.option)) return &mode;
    return nullptr;
}

CommandLineChoice Wrong(std::string problem) {
    CommandLineChoice choice;
    choice.action = CommandLineChoice::Action::Wrong;
    choice.problem = std::move(problem);
    return choice;
}

void Say(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

std::span<const CommandLineMode> CommandLineModes() {
    return Modes;
}

CommandLineChoice ChooseMode(const QStringList& arguments, std::span<const CommandLineMode> modes) {
    CommandLineChoice choice;
    choice.arguments = QStringList{arguments.value(0)};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        const CommandLineMode* mode = Find(modes, word);
        if (!mode) {
            return Wrong(word.startsWith(u'-')
                             ? "неизвестный параметр «" + word.toStdString() + "»"
                             : "лишнее слово «" + word.toStdString() + "»");
        }
        if (mode->kind == Kind::Flag) {
            // A flag's values stay with it in QCoreApplication::arguments().
            if (arguments.size() - 1 - i < ValueCount(*mode))
                return Wrong("после «" + std::string(mode->option) + "» нужно указать " + mode->values);
            i += ValueCount(*mode);
            continue;
        }
        if (choice.mode)
            return Wrong("режимы «" + std::string(choice.mode->option) + "» и «" + mode->option +
                         "» нельзя задать вместе");
        const qsizetype count = ValueCount(*mode);
        if (arguments.size() - 1 - i < count)
            return Wrong("после «" + std::string(mode->option) + "» нужно указать " + mode->values);
        choice.mode = mode;
        choice.arguments.append(word);
        for (qsizetype k = 0; k < count; ++k) choice.arguments.append(arguments[++i]);
        for (qsizetype k = ValueCount(*mode, true); k > 0 && i + 1 < arguments.size() &&
                                                    !arguments[i + 1].startsWith(u'-');
             --k)
            choice.arguments.append(arguments[++i]);
    }
    if (!choice.mode) return choice;
    if (choice.mode->option == std::string_view(HelpOption))
        choice.action = CommandLineChoice::Action::Help;
    else if (choice.mode->option == std::string_view(VersionOption))
        choice.action = CommandLineChoice::Action::Version;
    else
        choice.action = CommandLineChoice::Action::RunMode;
    return choice;
}

std::string UsageText(std::span<const CommandLineMode> modes) {
    const auto line = [](const std::string& words, const char* description) {
        QString left = QStringLiteral("  ") + QString::fromUtf8(ProgramCommandName) +
                       QString::fromStdString(words);
        if (left.size() < 44) left += QString(44 - left.size(), u' ');
        else left += u' ';
        return left.toStdString() + description + "\n";
    };
    std::string text = "Использование:\n";
    text += line("", "окно станции тестирования (нужен графический сеанс)");
    for (const CommandLineMode& mode : modes) {
        std::string words = std::string(" ") + mode.option;
        if (*mode.values) words += std::string(" ") + mode.values;
        if (mode.kind == Kind::Flag) words = " [" + words.substr(1) + "]";
        text += line(words, mode.description);
    }
    return text;
}

std::string VersionText() {
    return std::string(DefaultApplicationName) + " " + ORVID_VERSION + "\n";
}

std::string NoDisplayText(const char* window) {
    return std::string(ProgramCommandName) +
           ": " + window + " нужен графический сеанс (X11 или Wayland), а его нет; режимы "
           "командной строки работают и без него (" +
           ProgramCommandName + " --help).\n";
}

std::optional<int> RunCommandLine(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLineChoice choice = ChooseMode(arguments, Modes);
    // What is said in a terminal is said in UTF-8 (on Windows also by the windowed program
    // started from a command prompt).
    std::optional<ConsoleText> console;
    if (choice.action != CommandLineChoice::Action::StationWindow &&
        !(choice.mode && choice.mode->kind == Kind::Window))
        console.emplace();
    switch (choice.action) {
        case CommandLineChoice::Action::Help:
            Say(stdout, UsageText(Modes));
            return 0;
        case CommandLineChoice::Action::Version:
            Say(stdout, VersionText());
            return 0;
        case CommandLineChoice::Action::Wrong:
            Say(stderr, std::string(ProgramCommandName) + ": " + choice.problem + "\n" +
                            UsageText(Modes));
            return 2;
        case CommandLineChoice::Action::StationWindow:
            if (!GraphicalSessionAvailable()) {
                Say(stderr, NoDisplayText());
                return 1;
            }
            return std::nullopt;
        case CommandLineChoice::Action::RunMode:
            break;
    }
    if (choice.mode->kind == Kind::Window && !GraphicalSessionAvailable()) {
        Say(stderr, NoDisplayText("окну результатов"));
        return 1;
    }
    if (choice.mode->runWithArguments) return choice.mode->runWithArguments(argc, argv);
    std::unique_ptr<QCoreApplication> app;
    if (choice.mode->kind == Kind::Window) {
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QString::fromLatin1(DefaultApplicationName));
    return choice.mode->run(choice.arguments);
}

}  // namespace station
