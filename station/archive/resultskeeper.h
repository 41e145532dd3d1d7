#pragma once

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "archiveconfig.h"
#include "record.h"
#include "reportfiles.h"
#include "resultsdatabase.h"
#include "stationlease.h"

namespace archive {

// The results archive's work with the disk, done on the archive's writer thread: one object
// per station, used by that thread only. It keeps the record of the examination in the
// configured database, moves it to a fallback database while that one cannot be written, and
// brings it back whole as soon as it can be written again, at the latest at the end of the
// examination.
//
// What went wrong is told through `say`. While an examination runs (from the identification to
// its end) the messages are kept and told together at its end, with where the results are,
// so that no message opens in front of the examinee.
class ResultsKeeper {
public:
    using Say = std::function<void(const QString& message)>;

    ResultsKeeper(ArchiveConfig config, WriteFunction write, Say say);
    ~ResultsKeeper();
    ResultsKeeper(const ResultsKeeper&) = delete;
    ResultsKeeper& operator=(const ResultsKeeper&) = delete;

    // Opens the database, takes the station's lease on it, and finishes what stations that
    // are no longer running left undone.
    void Start();
    void Begin(ExamRecord record);        // the accepted identification
    void AddStep(const exam::PathStep& step);  // written with the next change of the results
    // The record handed over here carries no path: the steps come one by one through AddStep.
    void Save(const ExamRecord& record);  // the test's start, an answer, a move
    void Finish(ExamRecord record);       // the time-out: the completed record, then its file
    void Abandon(ExamRecord record);      // an examination left before its time-out

    void ObserveSteps(StepObserver observer);
    // Runs `body`, telling any exception it throws as an internal error of the archive.
    void Guarded(const char* hook, const std::function<void()>& body);

    QString DatabasePath() const;
    // This examination's record as last handed over, with where its report file went.
    const std::optional<ExamRecord>& Record() const { return m_record; }
    const QString& Session() const { return m_lease.Session(); }

private:
    // One database the record can go to, with what it holds of it.
    struct Place {
        ResultsDatabase db;
        qint64 id = 0;               // this examination's row, 0 while it has none
        exam::TaskTable stored{};    // the tasks as this database holds them
    };

    // What failed when the fallback database was opened, and where the results go now.
    struct Switch {
        QString problem;
        QString place;
    };
    void Tell(const QString& message);
    void TellFailure(const QString& failure, const Switch& switched);
    void EndExamination();
    QString WriteTo(Place& place, bool durable);
    void Persist(bool durable, bool retryNow);
    bool TryPrimaryAgain(bool now);
    Switch SwitchToFallback();
    QString FallbackFolder(QString* error);
    void SaveReportFile();
    bool HeldByARunningStation(const QString& session) const;
    void BringBackFallbacks();
    void FinishLeftReports();
    void Step(WriteStep step) const;

    ArchiveConfig m_config;
    Say m_say;
    ReportFileStore m_files;
    StepObserver m_observer;
    StationLease m_lease;
    StationLease m_fallbackLease;  // on the fallback database while it is open
    Place m_primary;
    Place m_fallback;
    Place* m_active = nullptr;
    bool m_started = false;
    bool m_inExamination = false;
    QStringList m_held;
    std::optional<ExamRecord> m_record;
    std::chrono::steady_clock::time_point m_lastTry{};
    std::unique_ptr<QTemporaryDir> m_fallbackDir;
};

}  // namespace archive
