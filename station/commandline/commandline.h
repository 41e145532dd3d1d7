#pragma once

// The program's command line: every mode it knows, one row each, and the choice between a mode
// that runs in a terminal and the station's window. Adding a mode is adding a row to the table
// in commandline.cpp.

#include <QStringList>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace station {

// What the command line gives a mode, read once by the table: the mode's own values and the
// flags that go with it, each with its value.
struct ModeArguments {
    QStringList values;  // in the order of the row's `values`; an optional one only when given
    std::vector<std::pair<std::string, QString>> flags;  // option and value ("" for none)

    bool Has(std::string_view flag) const;
    // The flag's value; empty when the flag was not given.
    QString Value(std::string_view flag) const;
};

struct CommandLineMode {
    enum class Kind {
        Terminal,  // runs without a display
        Window,    // opens a window of its own: needs a graphical session
        Drawing,   // draws without a window: on the display where there is one, offscreen if not
        Flag,      // no mode of its own: goes with the modes that name it in their `flags`
    };
    const char* option;       // "--show"
    const char* values;       // what follows the option, blank-separated ("N FILE"); "" for none
    const char* description;  // one line of --help
    Kind kind = Kind::Terminal;
    // Runs the mode with what the table read of the command line and returns the exit code. The
    // application object of the mode's kind exists; nothing else reads the command line.
    int (*run)(const ModeArguments& arguments) = nullptr;
    const char* flags = "";  // the flags the mode takes, blank-separated ("--central --csv")
};

// Every mode of the program.
std::span<const CommandLineMode> CommandLineModes();

// What the command line asks for.
struct CommandLineChoice {
    enum class Action {
        StationWindow,  // no mode: the station's window
        RunMode,        // `mode` with `arguments`
        Help,           // the usage on the standard output, exit 0
        Version,        // the version on the standard output, exit 0
        Wrong,          // `problem` and the usage on the standard error, exit 2
    };
    Action action = Action::StationWindow;
    const CommandLineMode* mode = nullptr;
    ModeArguments arguments;
    std::string problem;
};

CommandLineChoice ChooseMode(const QStringList& arguments, std::span<const CommandLineMode> modes);

// The text of --help: a line for the station's window and one for each mode of `modes`.
std::string UsageText(std::span<const CommandLineMode> modes);
std::string VersionText();
// The one line said when a window is asked for and there is no graphical session.
// `window` names the window in the dative: "окну станции".
std::string NoDisplayText(const char* window = "окну станции");

// True when a window can be opened: the Qt platform the program would use has its display.
bool GraphicalSessionAvailable();

// Runs what the command line asks for and returns the exit code, or returns nothing when the
// station's window is to start (a graphical session is there).
std::optional<int> RunCommandLine(int argc, char** argv);

}  // namespace station
