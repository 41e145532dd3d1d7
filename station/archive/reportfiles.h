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

// The steps of keeping a completed examination, in their order. A station stopped between two
// steps leaves what the next start finishes: a completed record without its file gets the file,
// a temporary file of a report is removed.
enum class WriteStep {
    ResultCommitted,  // the completed record, with its report, is in the database
    ReportWritten,    // the report's bytes are in a temporary file, not yet under their name
    ReportNamed,      // the report file has its name
    ReportRecorded,   // the database names the report file
};
using StepObserver = std::function<void(WriteStep)>;

struct SavedFile {
    QString path;   // where the report went; empty when it could not be written
    QString error;  // what went wrong, empty on success
};

// Report files: UTF-8 text with the platform's line ends, readable by the user only, each under
// a new name in the folder. A file appears whole or not at all, and no file is ever replaced.
class ReportFileStore {
public:
    explicit ReportFileStore(WriteFunction write = WriteAll) : m_write(std::move(write)) {}

    // The session of the station goes into the names of its temporary files, so that another
    // station can tell whose they are.
    void SetSession(const QString& session) { m_session = session; }
    void ObserveSteps(StepObserver observer) { m_observer = std::move(observer); }

    SavedFile Save(const QString& folder, const QDateTime& identifiedAt, const QString& code,
                   const QStringList& lines) const;
    // A report file already in the folder under one of the names this report would get, with
    // exactly its text; empty when there is none.
    static QString FindSaved(const QString& folder, const QDateTime& identifiedAt,
                             const QString& code, const QStringList& lines);

    static QByteArray Encode(const QStringList& lines);

private:
    void Step(WriteStep step) const {
        if (m_observer) m_observer(step);
    }

    WriteFunction m_write;
    QString m_session;
    StepObserver m_observer;
};

}  // namespace archive
