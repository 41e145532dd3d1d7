#pragma once

#include <QLocale>
#include <QString>

#include "centralconfig.h"
#include "station/archive/archiveconfig.h"

class QTextStream;

namespace central {

// The program's modes for the centre's store, without a display:
enum class CentralCommand {
    Status,     // --central-status: is the store reachable, what waits to be delivered
    Init,       // --central-init [CONNECTION]: create or upgrade the store's tables (as its owner)
    List,       // --list --central: every examination of every station
    Show,       // --show N --central: the report of the centre's examination N
    ExportCsv,  // --export-csv FILE --central: all the centre's examinations for a spreadsheet
};
// Runs the mode with its value (the connection of --central-init, empty for the configured
// one; N; FILE); returns the program's exit code: 0 done, 1 the store or the archive could not
// be read or written (for --central-status: the store is not reachable), 2 a wrong value, 3 no
// central store is configured.
int RunCentralCommand(CentralCommand command, const QString& value, const CentralConfig& config,
                      const archive::ArchiveConfig& archiveConfig, const QLocale& locale,
                      QTextStream& out, QTextStream& err);
// The same with the station's own settings, the system's locale and the standard streams.
int RunCentralCommand(CentralCommand command, const QString& value);

}  // namespace central
