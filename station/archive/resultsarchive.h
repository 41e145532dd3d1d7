#pragma once

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archiveconfig.h"
#include "exam/ports.h"
#include "record.h"
#include "reportfiles.h"
#include "resultsdatabase.h"

namespace archive {

// Keeps every examination as it happens: the accepted identification opens a record in
// progress, every answer and move updates it, the time-out completes it and writes the report
// file, and an examination left before its time-out is marked interrupted.
//
// It never throws. When the database or the results folder cannot be written it says so
// through the error callback, naming what failed and where, and goes on in a fallback place
// in the system's temporary folder, naming that too; the examination itself goes on unhindered.
class ResultsArchive final : public exam::ExamJournal {
public:
    using ErrorCallback = std::function<void(const std::string& message)>;

    ResultsArchive(ArchiveConfig config, ErrorCallback onError, WriteFunction write = WriteAll);
    ~ResultsArchive() override;
    ResultsArchive(const ResultsArchive&) = delete;
    ResultsArchive& operator=(const ResultsArchive&) = delete;

    // Opens the database and marks the records a crash or a power cut left in progress as
    // interrupted. Run once at start-up, before the first examination.
    void Start();

    void IdentificationAccepted(const std::string& code, const std::string& name,
                                const exam::LocalDateTime& at) override;
    void TestStarted(double instructionSeconds) override;
    void PathStepTaken(const exam::PathStep& step) override;
    void ResultsChanged(const exam::TaskTable& results, std::int32_t currentTask) override;
    void TestFinished(const exam::TestScore& score, const exam::TaskTable& results,
                      const std::vector<std::string>& reportLines,
                      const exam::LocalDateTime& endTime) override;
    void ExaminationAbandoned(const exam::TaskTable& results) override;

    // The database the results go to now: the configured one or the fallback; empty when
    // neither could be written and the results stay in memory.
    QString DatabasePath() const;
    // The last examination as kept in memory, whatever could be written.
    const std::optional<ExamRecord>& LastExamination() const { return m_current; }

private:
    void Report(const QString& message) const;
    void Guarded(const char* hook, const std::function<void()>& body);
    void Persist(bool durable);
    QString SwitchToFallback();
    QString FallbackFolder(QString* error);
    void SaveReportFile();

    ArchiveConfig m_config;
    ErrorCallback m_onError;
    ReportFileStore m_files;
    ResultsDatabase m_primary;
    ResultsDatabase m_fallback;
    ResultsDatabase* m_active = nullptr;
    bool m_started = false;
    bool m_open = false;  // an examination identified and not yet ended
    std::optional<ExamRecord> m_current;
    exam::TaskTable m_stored{};  // the tasks as the active database holds them
    std::unique_ptr<QTemporaryDir> m_fallbackDir;
};

}  // namespace archive
