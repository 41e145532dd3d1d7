#pragma once

#include <QLocale>
#include <QStringList>

class QTextStream;

namespace results {

// orvid-figure --stats [--central] [--from ДАТА] [--to ДАТА] [--csv ФАЙЛ]: the norms and the
// analysis of the tasks over the completed examinations of this station (with --central: of all
// the centre's stations), the first of each code, identified within the dates. Prints them, or
// writes the task table and the conversion table to a CSV file. `arguments` is the whole command
// line. Returns 0 done, 1 the archive, the store or the file failed, 2 wrong arguments, 3 no
// centre configured for --central.
int RunStatsCommand(const QStringList& arguments, const QString& databasePath, const QString& centralConnection,
                    const QLocale& locale, QTextStream& out, QTextStream& err);
// The same with the station's own settings, the system's locale and the standard streams.
int RunStatsCommand(const QStringList& arguments);

}  // namespace results
