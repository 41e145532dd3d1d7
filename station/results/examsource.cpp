#include "examsource.h"

#include <QFileInfo>

#include <thread>
#include <utility>

#include "background.h"

#include "station/archive/examlisting.h"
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

ExamAnswer ReadArchiveExam(const QString& path, qint64 id);

// One answer of the read of this station's archive: the list with its newest examination, then
// the norms' examinations.
struct ArchiveAnswer {
    bool group = false;
    std::vector<ExamListRow> rows;
    qint64 newestId = 0;
    ExamAnswer newest;
    std::shared_ptr<const LocalGroup> exams;
    QString error;
};
using ArchiveAnswerPtr = std::shared_ptr<ArchiveAnswer>;

// The list's rows of the archive's examinations, with the newest examination read whole.
std::shared_ptr<ArchiveAnswer> ListOf(const std::vector<archive::ExamSummary>& summaries, const QString& path) {
    auto list = std::make_shared<ArchiveAnswer>();
    list->rows.reserve(summaries.size());
    for (const archive::ExamSummary& summary : summaries) {
        ExamListRow& row = list->rows.emplace_back();
        static_cast<archive::ExamSummary&>(row) = summary;
        FillKeys(row);
    }
    MarkRetests(list->rows);
    // The newest as the list sorts by date (then by number): the row a window chooses first.
    const auto newest = std::max_element(list->rows.begin(), list->rows.end(), [](const ExamListRow& a, const ExamListRow& b) {
        return a.sortTime != b.sortTime ? a.sortTime < b.sortTime : a.id < b.id;
    });
    if (newest != list->rows.end()) {
        list->newestId = newest->id;
        list->newest = ReadArchiveExam(path, newest->id);
    }
    return list;
}

// Reads the list of the archive and hands it over, then the tasks of the same snapshot for the
// norms: the examinations of the list with their roles, each with its tasks. The list's rows are
// made, and handed over, on a thread of their own while this one, which holds the snapshot, reads
// the tasks and counts the whole archive; the norms' part follows the list's.
template <typename Post>
void ReadArchive(const Post& post, const QString& path) {
    archive::ListingSnapshot snapshot;
    std::vector<archive::ExamSummary> summaries;
    auto group = std::make_shared<ArchiveAnswer>();
    group->group = true;
    group->error = snapshot.Open(path);
    if (group->error.isEmpty()) group->error = snapshot.ReadSummaries(summaries);
    if (!group->error.isEmpty()) {
        auto list = std::make_shared<ArchiveAnswer>();
        list->error = group->error;
        post(std::move(list));
        group->exams = std::make_shared<const LocalGroup>();
        post(std::move(group));
        return;
    }
    // Both threads only read the summaries until the list's thread has ended.
    std::thread rows([&summaries, &path, &post] { post(ListOf(summaries, path)); });
    std::vector<GroupExam> exams;
    exams.reserve(summaries.size());
    for (const archive::ExamSummary& summary : summaries) {
        GroupExam& e = exams.emplace_back();
        e.id = summary.id;
        e.code = summary.code;
        e.identifiedAt = summary.identifiedAt;
        e.complete = summary.status == archive::ExamStatus::Complete;
    }
    // The roles the list marks, by the same rule over the same examinations.
    AssignRoles(exams);
    group->error = ReadGroupTasks(snapshot, exams);
    if (!group->error.isEmpty()) exams.clear();
    // The whole archive's counts are made here, off the UI thread, with the group.
    group->exams = std::make_shared<const LocalGroup>(std::move(exams));
    rows.join();
    post(std::move(group));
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
    MarkRetests(read.rows);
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

struct ExamSource::Prefetched {
    quint64 list = 0;
    qint64 id = 0;
    ExamAnswer answer;
    quint64 request = 0;  // the request it answers, once asked for
};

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
    m_listPending = m_examPending = m_groupPending = false;
    m_rows.clear();
    m_group.reset();
    m_exam.reset();
}

void ExamSource::RequestList() {
    if (m_scope == Scope::ThisStation) {
        ReadArchiveList();
        return;
    }
    const quint64 request = ++m_listRequest;
    m_listPending = true;
    m_groupPending = false;
    Run([connection = m_central] { return ReadCentralList(connection); }, [this, request](ListAnswer read) {
        if (request != m_listRequest) return;
        m_listPending = false;
        m_rows = std::move(read.rows);
        emit ListRead(read.error);
    });
}

void ExamSource::ReadArchiveList() {
    const quint64 request = ++m_listRequest;
    m_listPending = true;
    m_groupPending = true;
    ++m_running;
    // The list's answer ends the reading that Reading() counts; the tasks may follow.
    auto listDone = std::make_shared<bool>(false);
    const auto endList = [this, listDone] {
        if (*listDone) return;
        *listDone = true;
        --m_running;
    };
    InBackgroundInParts<ArchiveAnswerPtr>(
        this, [path = m_path](const auto& post) { ReadArchive(post, path); },
        [this, request, endList](ArchiveAnswerPtr answer) {
            if (!answer->group) endList();
            if (request != m_listRequest) return;
            if (!answer->group) {
                m_listPending = false;
                m_rows = std::move(answer->rows);
                if (answer->newestId)
                    m_prefetched = std::make_shared<Prefetched>(Prefetched{request, answer->newestId, std::move(answer->newest)});
                emit ListRead(answer->error);
                // Later requests read the examination as it is then.
                AnswerAsked(std::exchange(m_prefetched, nullptr));
            } else {
                m_groupPending = false;
                m_group = std::move(answer->exams);
                emit GroupRead(answer->error);
            }
        },
        endList);
}

bool ExamSource::AnswerPrefetched(qint64 id, quint64 request) {
    if (!m_prefetched || m_prefetched->id != id || m_prefetched->list != m_listRequest || m_prefetched->request)
        return false;
    // Answered once the list's handling has returned, before what was posted meanwhile (the
    // window's next frame among it): the list and its first examination are drawn together.
    ++m_running;
    m_prefetched->request = request;
    return true;
}

void ExamSource::AnswerAsked(std::shared_ptr<Prefetched> prefetched) {
    if (!prefetched || !prefetched->request) return;
    --m_running;
    if (prefetched->request != m_examRequest) return;
    m_examPending = false;
    m_exam = std::move(prefetched->answer.record);
    m_examStation.clear();
    emit ExamRead(prefetched->id, prefetched->answer.error);
}

void ExamSource::RequestExam(qint64 id) {
    const quint64 request = ++m_examRequest;
    m_examPending = true;
    if (m_scope == Scope::ThisStation && AnswerPrefetched(id, request)) return;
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
