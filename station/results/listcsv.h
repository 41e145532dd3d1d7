#pragma once

#include <QLocale>
#include <QString>

#include <vector>

namespace results {

// The examinations of a list, as it is narrowed, written in the format of --export-csv: the
// examinations whose numbers are in `ids`, read again whole. Each returns what went wrong, empty
// on success, and leaves no file behind on an error.

// From this station's archive.
QString WriteArchiveListCsv(const QString& databasePath, const QString& file, const QLocale& locale,
                            const std::vector<qint64>& ids, int* rows = nullptr);

// From the centre's store (the station's name first on each line).
QString WriteCentreListCsv(const QString& connection, const QString& file, const QLocale& locale,
                           const std::vector<qint64>& ids, int* rows = nullptr);

}  // namespace results
