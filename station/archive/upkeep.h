#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "archiveconfig.h"

class QTextStream;

namespace archive {

// What a station that ended without finishing its work (killed, a power cut) leaves behind,
// and the records that had to go to a fallback database. Each function opens a connection of
// its own on the thread that calls it.

// Marks as interrupted the records in progress that no running station holds, as told by
// `held(session)`; returns what went wrong, empty on success.
QString MarkAbandonedInterrupted(const QString& databasePath,
                                 const std::function<bool(const QString& session)>& held,
                                 int* count = nullptr);

// The completed records that have a report but no report file: the station stopped between
// completing the record and writing its file.
QString CompletedWithoutReportFile(const QString& databasePath, std::vector<qint64>& ids);

// Takes the examination out of the database, with its tasks; when the database holds nothing
// else any more its files are removed too. Returns what went wrong, empty on success.
QString RemoveExamination(const QString& databasePath, qint64 id, bool* databaseRemoved = nullptr);

// The report's temporary files in `folder` that `held(session)` says no running station is
// writing; they are removed, and their names returned.
QStringList RemoveStaleTemporaryReports(const QString& folder,
                                        const std::function<bool(const QString& session)>& held);

// The name of the file beside a fallback database that names the configured database the
// results should have gone to.
inline constexpr const char* IntendedDatabaseFile = "intended-database.txt";

// The fallback databases that the station made in the fallback place for the configured
// database, oldest first: only folders of this user, each with a results database.
QStringList FallbackDatabases(const ArchiveConfig& config);

// For the listing of the archive: the examinations that are still in fallback databases, each
// under the database it is in. Prints nothing when there are none.
void PrintFallbackExaminations(const ArchiveConfig& config, QTextStream& out);

}  // namespace archive
