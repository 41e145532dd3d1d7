#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class QFileDevice;

namespace archive {

// Writes the bytes to the open file; returns an empty text on success, else what went wrong.
// The one place where the bytes of a report reach the disk, so tests can make it fail.
using WriteFunction = std::function<QString(QFileDevice& file, const QByteArray& bytes)>;
QString WriteAll(QFileDevice& file, const QByteArray& bytes);

// Creates the folder (readable by the user only) unless it is there; returns what went wrong.
QString PrepareFolder(const QString& folder);

struct SavedFile {
    QString path;   // where the report went; empty when it could not be written
    QString error;  // what went wrong, empty on success
};

// Report files: UTF-8 text with the platform's line ends, readable by the user only, each under
// a new name in the folder. A file appears whole or not at all, and no file is ever replaced.
class ReportFileStore {
public:
    explicit ReportFileStore(WriteFunction write = WriteAll) : m_write(std::move(write)) {}

    SavedFile Save(const QString& folder, const QDateTime& identifiedAt, const QString& code,
                   const QStringList& lines) const;

    static QByteArray Encode(const QStringList& lines);

private:
    WriteFunction m_write;
};

}  // namespace archive
