#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "examlist.h"
#include "normsource.h"
#include "station/archive/record.h"

namespace results {

// Where the examinations come from: this station's archive, or the centre's store of all the
// centre's stations.
enum class Scope { ThisStation, AllStations };

// The examinations the results window shows, read off the UI thread from this station's archive
// or the centre's store alike. One rule for every answer: an answer to a request that a newer
// request of its kind (the list, or one examination) has replaced is dropped, and so is every
// answer asked for under the other scope. The answer that counts waits here until taken.
//
// This station's list comes in two answers of one read of the archive (one snapshot): the list
// (ListRead) as soon as it is read, then the examinations with their tasks for the norms
// (GroupRead), so that the list is shown without waiting for the tasks. The newest examination,
// the one a window opening on the list chooses first, is read with the list: asked for while the
// list is being handed over, it is answered without another read.
class ExamSource final : public QObject {
    Q_OBJECT
public:
    // `centralConnection` empty: a station of its own, with this station's archive only.
    ExamSource(QString databasePath, QString centralConnection, QObject* parent = nullptr);
    ~ExamSource() override;

    const QString& DatabasePath() const { return m_path; }
    const QString& CentralConnection() const { return m_central; }
    bool HasCentre() const { return !m_central.isEmpty(); }

    // Changing the scope drops every answer still to come.
    void SetScope(Scope scope);
    Scope CurrentScope() const { return m_scope; }

    // Reads the list of examinations; ListRead() says when.
    void RequestList();
    // Reads one examination whole; ExamRead() says when.
    void RequestExam(qint64 id);
    // The examination asked for last is no longer wanted: its answer will be dropped.
    void DropExam();

    // True while the list or an examination is being read, a dropped request included (the
    // tasks of the norms that follow this station's list are not counted: ReadingGroup()).
    bool Reading() const { return m_running > 0; }
    // True while the norms' examinations of the list asked for last are still to come.
    bool ReadingGroup() const { return m_groupPending; }
    // True while the list asked for last is still being read.
    bool ReadingList() const { return m_listPending; }
    // True while the examination asked for last is still being read.
    bool ReadingExam() const { return m_examPending; }

    // The rows of the list read last (once).
    std::vector<ExamListRow> TakeRows() { return std::move(m_rows); }
    // This station's examinations with their tasks and roles, read with the list last (once).
    std::shared_ptr<const LocalGroup> TakeGroup() { return std::move(m_group); }
    // The examination read last (once), and the station that kept it in the centre's list.
    std::optional<archive::ExamRecord> TakeExam() { return std::move(m_exam); }
    const QString& ExamStation() const { return m_examStation; }

signals:
    // The list asked for last has been read: `error` says what went wrong, empty on success.
    void ListRead(const QString& error);
    // The examination asked for last has been read: no record and no error means there is none.
    void ExamRead(qint64 id, const QString& error);
    // The norms' examinations of this station's list asked for last are there (TakeGroup), or
    // could not be read (`error`). Always after that list's ListRead.
    void GroupRead(const QString& error);

private:
    template <typename Work, typename Done>
    void Run(Work work, Done done);
    void ReadArchiveList();
    bool AnswerPrefetched(qint64 id, quint64 request);
    struct Prefetched;
    void AnswerAsked(std::shared_ptr<Prefetched> prefetched);

    QString m_path;
    QString m_central;
    Scope m_scope = Scope::ThisStation;
    quint64 m_listRequest = 0;
    quint64 m_examRequest = 0;
    int m_running = 0;
    bool m_listPending = false;
    bool m_examPending = false;
    bool m_groupPending = false;
    std::vector<ExamListRow> m_rows;
    std::shared_ptr<const LocalGroup> m_group;
    std::shared_ptr<Prefetched> m_prefetched;  // only while the list is handed over
    std::optional<archive::ExamRecord> m_exam;
    QString m_examStation;
};

}  // namespace results
