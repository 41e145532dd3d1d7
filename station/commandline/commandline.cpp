#include "commandline.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <string_view>

#include "station/archive/archivecli.h"
#include "station/central/centralcli.h"
#include "station/results/offscreen.h"
#include "station/results/resultsapp.h"
#include "station/results/statscli.h"
#include "station/signin/settingssignin.h"
#include "station/signin/signincommand.h"
#include "station/signin/terminal.h"

namespace station {

namespace {

using Kind = CommandLineMode::Kind;

constexpr const char* HelpOption = "--help";
constexpr const char* VersionOption = "--version";
constexpr const char* CentralFlag = "--central";

int SetSignIn(const ModeArguments&) { return RunSignInCommand(SignInCommand::Set); }
int ClearSignIn(const ModeArguments&) { return RunSignInCommand(SignInCommand::Clear); }

// --list, --show and --export-csv read the station's own archive, or with --central the
// centre's common store.
int RunArchiveMode(archive::ArchiveCommand command, central::CentralCommand centre, const ModeArguments& a) {
    const QString value = a.values.value(0);
    return a.Has(CentralFlag) ? central::RunCentralCommand(centre, value) : archive::RunArchiveCommand(command, value);
}
int List(const ModeArguments& a) {
    return RunArchiveMode(archive::ArchiveCommand::List, central::CentralCommand::List, a);
}
int Show(const ModeArguments& a) {
    return RunArchiveMode(archive::ArchiveCommand::Show, central::CentralCommand::Show, a);
}
int ExportCsv(const ModeArguments& a) {
    return RunArchiveMode(archive::ArchiveCommand::ExportCsv, central::CentralCommand::ExportCsv, a);
}
int CentralStatus(const ModeArguments&) { return central::RunCentralCommand(central::CentralCommand::Status, {}); }
int CentralInit(const ModeArguments& a) {
    return central::RunCentralCommand(central::CentralCommand::Init, a.values.value(0));
}
int Stats(const ModeArguments& a) {
    results::StatsRequest request;
    request.central = a.Has(CentralFlag);
    request.from = a.Value("--from");
    request.to = a.Value("--to");
    request.csv = a.Value("--csv");
    return results::RunStatsCommand(request);
}
int ResultsWindow(const ModeArguments&) { return results::RunResultsWindow(); }
int ExportPdf(const ModeArguments& a) { return results::ExportPdfCommand(a.values.value(0), a.values.value(1)); }

// Every mode of the program, in the order --help lists them.
const CommandLineMode Modes[] = {
    {SetSignInOption, "", "задать имя пользователя и пароль входа", Kind::Terminal, SetSignIn},
    {ClearSignInOption, "", "вход с пустыми полями", Kind::Terminal, ClearSignIn},
    {"--list", "", "список всех обследований", Kind::Terminal, List, CentralFlag},
    {"--show", "N", "отчёт обследования N", Kind::Terminal, Show, CentralFlag},
    {"--export-csv", "ФАЙЛ", "все обследования в таблицу CSV", Kind::Terminal, ExportCsv, CentralFlag},
    {CentralFlag, "", "со списком, отчётом или выгрузкой: обследования всех станций центра", Kind::Flag},
    {"--central-status", "", "связь с центральным хранилищем и очередь отправки", Kind::Terminal, CentralStatus},
    {"--central-init", "[ПОДКЛЮЧЕНИЕ]", "создать таблицы центрального хранилища", Kind::Terminal, CentralInit},
    {"--stats", "", "нормы (ПР, стэнайны, T) и анализ заданий по завершённым обследованиям",
     Kind::Terminal, Stats, "--central --from --to --csv"},
    {"--from", "ДАТА", "со --stats: обследования с этой даты (ГГГГ-ММ-ДД)", Kind::Flag},
    {"--to", "ДАТА", "со --stats: обследования по эту дату", Kind::Flag},
    {"--csv", "ФАЙЛ", "со --stats: таблицы в файл CSV вместо вывода", Kind::Flag},
    {"--results", "", "окно результатов обследований", Kind::Window, ResultsWindow},
    {"--export-pdf", "N ФАЙЛ", "отчёт обследования N в файл PDF", Kind::Drawing, ExportPdf},
    {HelpOption, "", "эта справка", Kind::Terminal, nullptr},
    {VersionOption, "", "версия программы", Kind::Terminal, nullptr},
};

QStringList Words(const char* text) { return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts); }

// The values a mode must have, and those in brackets that it may have.
qsizetype ValueCount(const CommandLineMode& mode, bool optional = false) {
    qsizetype count = 0;
    for (const QString& value : Words(mode.values))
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

bool ModeArguments::Has(std::string_view flag) const {
    for (const auto& given : flags)
        if (given.first == flag) return true;
    return false;
}

QString ModeArguments::Value(std::string_view flag) const {
    for (const auto& given : flags)
        if (given.first == flag) return given.second;
    return {};
}

CommandLineChoice ChooseMode(const QStringList& arguments, std::span<const CommandLineMode> modes) {
    CommandLineChoice choice;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        const CommandLineMode* mode = Find(modes, word);
        if (!mode) {
            return Wrong(word.startsWith(u'-')
                             ? "неизвестный параметр «" + word.toStdString() + "»"
                             : "лишнее слово «" + word.toStdString() + "»");
        }
        const std::string option = mode->option;
        // The values that follow an option are its own, even when they look like an option: a
        // file may be named so. Optional values are taken up to the next option.
        const qsizetype count = ValueCount(*mode);
        if (arguments.size() - 1 - i < count)
            return Wrong("после «" + option + "» нужно указать " + mode->values);
        QStringList values;
        for (qsizetype k = 0; k < count; ++k) values.append(arguments[++i]);
        for (qsizetype k = ValueCount(*mode, true); k > 0 && i + 1 < arguments.size() &&
                                                    !arguments[i + 1].startsWith(u'-');
             --k)
            values.append(arguments[++i]);
        if (values.contains(QString()))
            return Wrong("после «" + option + "» пустое значение");
        if (mode->kind == Kind::Flag) {
            if (choice.arguments.Has(option)) return Wrong("«" + option + "» задан дважды");
            choice.arguments.flags.emplace_back(option, values.value(0));
            continue;
        }
        if (choice.mode)
            return Wrong("режимы «" + std::string(choice.mode->option) + "» и «" + option +
                         "» нельзя задать вместе");
        choice.mode = mode;
        choice.arguments.values = std::move(values);
    }
    // Every flag goes with a mode that takes it, wherever it stands on the line.
    for (const auto& [flag, value] : choice.arguments.flags) {
        const QString name = QString::fromStdString(flag);
        if (choice.mode && Words(choice.mode->flags).contains(name)) continue;
        QStringList takers;
        for (const CommandLineMode& mode : modes)
            if (Words(mode.flags).contains(name)) takers << QString::fromUtf8(mode.option);
        const std::string with = takers.join(QStringLiteral(", ")).toStdString();
        if (!choice.mode) return Wrong("«" + flag + "» задаётся только вместе с режимом: " + with);
        return Wrong("«" + flag + "» нельзя задать с «" + choice.mode->option + "», только с " + with);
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
    std::unique_ptr<QCoreApplication> app;
    switch (choice.mode->kind) {
        case Kind::Window:
            app = std::make_unique<QApplication>(argc, argv);
            break;
        case Kind::Drawing:
            results::UseOffscreenWithoutDisplay();
            app = std::make_unique<QGuiApplication>(argc, argv);
            break;
        case Kind::Terminal:
        case Kind::Flag:
            app = std::make_unique<QCoreApplication>(argc, argv);
            break;
    }
    QCoreApplication::setApplicationName(QString::fromLatin1(DefaultApplicationName));
    return choice.mode->run(choice.arguments);
}

}  // namespace station
