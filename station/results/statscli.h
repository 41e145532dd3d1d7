#pragma once

#include <QLocale>
#include <QString>

class QTextStream;

namespace results {

// What orvid-figure --stats [--central] [--from ДАТА] [--to ДАТА] [--csv ФАЙЛ] asks for.
struct StatsRequest {
    bool central = false;  // all the centre's stations instead of this one
    QString from, to;      // dates as typed (ГГГГ-ММ-ДД or ДД.ММ.ГГГГ); empty: no bound
    QString csv;           // the file for the tables; empty: printed
};

// The norms and the analysis of the tasks over the completed examinations of this station (with
// `central`: of all the centre's stations), the first of each code, identified within the dates.
// Prints them, or writes the task table and the conversion table to a CSV file. Returns 0 done,
// 1 the archive, the store or the file failed, 2 a wrong date, 3 no centre configured for
// `central`.
int RunStatsCommand(const StatsRequest& request, const QString& databasePath, const QString& centralConnection,
                    const QLocale& locale, QTextStream& out, QTextStream& err);
// The same with the station's own settings, the system's locale and the standard streams.
int RunStatsCommand(const StatsRequest& request);

}  // namespace results
