#include "listcsv.h"

#include <QFileInfo>
#include <QSaveFile>

#include <unordered_set>

#include "station/archive/csvexport.h"
#include "station/archive/resultsdatabase.h"
#include "station/central/centralcsv.h"
#include "station/central/centralstore.h"

namespace results {

QString WriteArchiveListCsv(const QString& databasePath, const QString& file, const QLocale& locale,
                            const std::vector<qint64>& ids, int* rows) {
    const std::unordered_set<qint64> wanted(ids.begin(), ids.end());
    if (!QFileInfo::exists(databasePath)) return QStringLiteral("в архиве нет обследований");
    archive::ResultsDatabase database;
    if (QString error = database.Open(databasePath, archive::ResultsDatabase::Mode::ReadOnly); !error.isEmpty())
        return error;
    const archive::CsvWriter writer(locale);
    const bool existed = QFileInfo::exists(file);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return out.errorString();
    // Examinees' names: readable by the user only, unless the file it replaces said otherwise.
    if (!existed) out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray bytes = QByteArray("\xEF\xBB\xBF") + archive::CsvWriter::Header(writer);
    int count = 0;
    const QString readError = database.ForEach([&](const archive::ExamRecord& record) {
        if (!wanted.contains(record.id)) return;
        bytes += writer.Row(record);
        ++count;
    }, false);
    if (!readError.isEmpty()) {
        out.cancelWriting();
        return readError;
    }
    if (out.write(bytes) != bytes.size()) {
        const QString error = out.errorString();
        out.cancelWriting();
        return error;
    }
    if (!out.commit()) return out.errorString();
    if (rows) *rows = count;
    return {};
}

QString WriteCentreListCsv(const QString& connection, const QString& file, const QLocale& locale,
                           const std::vector<qint64>& ids, int* rows) {
    const std::unordered_set<qint64> wanted(ids.begin(), ids.end());
    // Read again from the centre: the list holds no reports and no path.
    central::CentralStore store;
    if (QString error = store.Open(connection, false); !error.isEmpty()) return error;
    return central::ExportCentralCsv(
        store, file, locale, [&](const central::CentralExam& c) { return wanted.contains(c.record.id); }, rows);
}

}  // namespace results
