#pragma once

#include <QString>

class QSqlQuery;

// The archive's SQLite schema: every table, its upgrades and the file's mark, for the archive's
// own classes (the results database, the delivery ledger). Nothing outside station/archive runs
// a statement on these tables; it goes through their API.
namespace archive::schema {

// The version this program creates and reads; raised with every change of a table.
inline constexpr int Version = 3;
inline constexpr int ApplicationId = 0x4F524647;  // "ORFG"

// What an SQLite file holds, as far as the archive is concerned.
enum class Content { Empty, Version1, Older, Current, Newer, Foreign };

struct FileState {
    Content content = Content::Foreign;
    int version = 0;  // the file's schema version; 0 when empty
    QString error;    // reading failed
};

// Looks at the file without writing anything.
FileState ReadState(QSqlQuery& q);
// Why the archive leaves a file alone; empty when it may be used.
QString Refusal(Content content);
// Creates the tables in an empty file or brings an older one up to the current version, with
// the mark and the version; inside a transaction the caller holds.
QString CreateOrUpgrade(QSqlQuery& q, const FileState& state);

}  // namespace archive::schema
