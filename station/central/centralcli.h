#pragma once

#include <QLocale>
#include <QStringList>

#include "centralconfig.h"
#include "station/archive/archiveconfig.h"

class QTextStream;

namespace central {

// The program's modes for the centre's store, without a display:
//   --central-status               is the store reachable, what waits to be delivered
//   --central-init [CONNECTION]    create or upgrade the store's tables (as the database owner)
//   --list --central               every examination of every station
//   --show N --central             the report of the centre's examination N
//   --export-csv FILE --central    all the centre's examinations for a spreadsheet
// Runs the mode; returns the program's exit code: 0 done, 1 the store or the archive could not
// be read or written (for --central-status: the store is not reachable), 2 the arguments are
// wrong, 3 no central store is configured.
int RunCentralCommand(const QStringList& arguments, const CentralConfig& config,
                      const archive::ArchiveConfig& archiveConfig, const QLocale& locale,
                      QTextStream& out, QTextStream& err);
// The same with the station's own settings, the system's locale and the standard streams.
int RunCentralCommand(const QStringList& arguments);

}  // namespace central
