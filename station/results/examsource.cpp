#include "examsource.h"

#include <QFileInfo>

#include "background.h"

#include "station/archive/resultsdatabase.h"
#include "station/central/centralstore.h"

namespace results {

namespace {

// What a worker brings back.
struct ListAnswer {
    std::vector<ExamListRow> rows;
    QString error;
};
struct ExamAnswer {
    std::optional<archive::ExamRecord> record;
    QString station;
    QString error;
};

ListAnswer ReadArchiveList(const QString& path) {
    ListAnswer read;
    read.error = ReadExamList(path, read.rows);
    return read;
}

ListAnswer ReadCentralList(const QString& connection) {
    ListAnswer read;
    std::vector<central::CentralExam> exams;
    read.error = central::ReadCentralExaminations(connection, exams);
    if (!read.error.isEmpty()) return read;
    read.rows.reserve(exams.size());
    for (const central::CentralExam& c : exams) {
        ExamListRow row = ListRowOf(c.record);
        row.station = c.stationName;
        FillKeys(row);
        read.rows.push_back(std::move(row));
    }
    return read;
}

ExamAnswer ReadArchiveExam(const QString& path, qint64 id) {
    ExamAnswer read;
    // A file that is gone holds no examination; the list says so when it is read again.
    if (!QFileInfo::exists(path)) return read;
    archive::ResultsDatabase database;
    read.error = database.Open(path, archive::ResultsDatabase::Mode::ReadOnly);
    if (read.error.isEmpty()) read.error = database.Load(id, read.record);
    return read;
}

ExamAnswer ReadCentralExam(const QString& connection, qint64 id) {
    ExamAnswer read;
    central::CentralStore store;
    std::optional<central::CentralExam> exam;
    read.error = store.Open(connection, false);
    if (read.error.isEmpty()) read.error = store.Load(id, exam);
    if (exam) {
        read.record = std::move(exam->record);
        read.station = std::move(exam->stationName);
    }
    return read;
}

}  // namespace

ExamSource::ExamSource(QString databasePath, QString centralConnection, QObject* parent)
    : QObject(parent), m_path(std::move(databasePath)), m_central(std::move(centralConnection)) {}

ExamSource::~ExamSource() = default;

// Runs `work` off the UI thread and hands its result to `done` on this object's thread; nothing
// is handed over once the source is gone. The work gets copies only: it never touches the source.
template <typename Work, typename Done>
void ExamSource::Run(Work work, Done done) {
    ++m_running;
    InBackground(this, std::move(work), [this, done = std::move(done)](auto result) {
        --m_running;
        done(std::move(result));
    });
}

void ExamSource::SetScope(Scope scope) {
    if (scope == Scope::AllStations && !HasCentre()) return;
    m_scope = scope;
    ++m_listRequest;
    ++m_examRequest;
    m_listPending = m_examPending = false;
    m_rows.clear();
    m_exam.reset();
}

void ExamSource::RequestList() {
    const quint64 request = ++m_listRequest;
    m_listPending = true;
    const auto done = [this, request](ListAnswer read) {
        if (request != m_listRequest) return;
        m_listPending = false;
        m_rows = std::move(read.rows);
        emit ListRead(read.error);
    };
    if (m_scope == Scope::AllStations)
        Run([connection = m_central] { return ReadCentralList(connection); }, done);
    else
        Run([path = m_path] { return ReadArchiveList(path); }, done);
}

void ExamSource::RequestExam(qint64 id) {
    const quint64 request = ++m_examRequest;
    m_examPending = true;
    const auto done = [this, request, id](ExamAnswer read) {
        if (request != m_examRequest) return;
        m_examPending = false;
        m_exam = std::move(read.record);
        m_examStation = std::move(read.station);
        emit ExamRead(id, read.error);
    };
    if (m_scope == Scope::AllStations)
        Run([connection = m_central, id] { return ReadCentralExam(connection, id); }, done);
    else
        Run([path = m_path, id] { return ReadArchiveExam(path, id); }, done);
}

void ExamSource::DropExam() {
    ++m_examRequest;
    m_examPending = false;
}

}  // namespace results
