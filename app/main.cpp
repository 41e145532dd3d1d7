// ORVID-Figure: the test station of the spatial-thinking test "Фигуры". Each mode of the program
// is one line here; the station itself is built in station/root.
#include <QCoreApplication>

#include <optional>

#include "station/archive/archivecli.h"
#include "station/central/centralcli.h"
#include "station/results/resultsapp.h"
#include "station/root/stationroot.h"
#include "station/signin/signincommand.h"
#include "station/signin/terminal.h"
#include "station/window/errorbox.h"

int main(int argc, char* argv[]) {
    // The command-line modes talk to the console in UTF-8 (on Windows also from the windowed
    // program started in a command prompt).
    const bool commandLine = station::IsSignInCommand(argc, argv) || archive::IsArchiveCommand(argc, argv) ||
                             results::IsExportPdfCommand(argc, argv);
    std::optional<station::ConsoleText> console;
    if (commandLine) console.emplace();

    // Setting or clearing the operator's sign-in happens in a terminal, without a display.
    if (station::IsSignInCommand(argc, argv)) {
        QCoreApplication app(argc, argv);
        return station::RunSignInCommand(QCoreApplication::arguments());
    }

    // The centre's common store: its state, its tables and its examinations, without a display.
    if (central::IsCentralCommand(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QString::fromLatin1(station::ApplicationTitle));
        return central::RunCentralCommand(QCoreApplication::arguments());
    }

    // The archive's listing, report and export, also without a display.
    if (archive::IsArchiveCommand(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QString::fromLatin1(station::ApplicationTitle));
        return archive::RunArchiveCommand(QCoreApplication::arguments());
    }

    // The psychologist's results window, and one examination's page as a PDF without a display.
    if (results::IsExportPdfCommand(argc, argv)) return results::ExportPdfCommand(argc, argv);
    if (results::IsResultsCommand(argc, argv)) return results::RunResultsWindow(argc, argv);

    return station::RunStation(argc, argv);
}
