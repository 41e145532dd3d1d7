#pragma once

#include <QByteArray>
#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

#include "record.h"

namespace archive {

class ResultsDatabase;

// A table for spreadsheets: UTF-8 with a byte order mark, fields quoted where RFC 4180 asks,
// lines ended by CR LF. Where the locale's decimal mark is a comma, fields are separated by
// semicolons, as spreadsheets of such locales expect; elsewhere by commas.
class CsvWriter {
public:
    explicit CsvWriter(const QLocale& locale);

    QChar Separator() const { return m_separator; }
    QString Number(double value, int decimals) const;
    // A field as it goes into a line, quoted where needed.
    QString Field(const QString& text) const;
    // Text typed at the station: also kept from being read as a formula by a spreadsheet.
    QString TextField(const QString& text) const;
    QByteArray Line(const QStringList& fields) const;

    static QByteArray Header(const CsvWriter& writer);
    QByteArray Row(const ExamRecord& record) const;

private:
    QLocale m_locale;
    QChar m_separator;
};

// Writes every examination of the database to the file, atomically: the table is written whole
// under another name, flushed and checked, and only then takes the place of the file at `path`,
// which stays as it was when anything fails. Returns what went wrong, empty on success. Without
// a database (none has been made yet) the file holds the heading only.
QString ExportCsv(ResultsDatabase* database, const QString& path, const QLocale& locale,
                  int* rows = nullptr);
inline QString ExportCsv(ResultsDatabase& database, const QString& path, const QLocale& locale,
                         int* rows = nullptr) {
    return ExportCsv(&database, path, locale, rows);
}

}  // namespace archive
