#pragma once

#include <QLocale>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "archiveconfig.h"
#include "record.h"

class QTextStream;

namespace archive {

// The program's modes that work on the archive without a display:
enum class ArchiveCommand {
    List,       // --list: a table of all examinations
    Show,       // --show N: the report of examination N
    ExportCsv,  // --export-csv FILE: all examinations as a table for spreadsheets
};

// Runs the mode with its value (N, FILE; empty for --list); returns the program's exit code:
// 0 done, 1 the archive could not be read or written, 2 a wrong value.
int RunArchiveCommand(ArchiveCommand command, const QString& value, const ArchiveConfig& config,
                      const QLocale& locale, QTextStream& out, QTextStream& err);
// The same on the station's own archive, in the system's locale, on the standard output and
// error streams.
int RunArchiveCommand(ArchiveCommand command, const QString& value);

// The pieces of the listing and of the report, for every store of examinations.
// Text typed at the station, safe to print on a terminal.
QString Printable(const QString& text);
// A date and time as the listing and the report write them: the locale's short date and its
// long time without a time zone; the time left out at midnight to the second.
QString DateText(const QDateTime& t, const QLocale& locale);
QStringList ListHeading();
QStringList ListRow(const ExamRecord& record, const QLocale& locale);
void PrintListing(const QStringList& heading, const std::vector<QStringList>& rows,
                  const std::function<bool(qsizetype column)>& rightAligned, QTextStream& out);
// The report of a complete examination, or what was recorded of one left unfinished.
void ShowRecord(const ExamRecord& record, const QLocale& locale, QTextStream& out);
// What --export-csv says when it has written `rows` examinations to `file`, or failed with
// `error`; returns the exit code.
int ReportExport(const QString& file, const QString& error, int rows, QTextStream& out,
                 QTextStream& err);

}  // namespace archive
