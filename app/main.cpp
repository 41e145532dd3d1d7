// ORVID-Figure: the test station of the spatial-thinking test "Фигуры". The command line's modes
// are one table in station/commandline; the station itself is built in station/root.
#include <optional>

#include "station/commandline/commandline.h"
#include "station/root/stationroot.h"

int main(int argc, char* argv[]) {
    // Every mode of the command line, --help, --version and wrong options; the station's window
    // only where there is a display for it.
    if (const std::optional<int> code = station::RunCommandLine(argc, argv)) return *code;
    return station::RunStation(argc, argv);
}
