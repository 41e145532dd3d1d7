#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "archiveconfig.h"
#include "exam/ports.h"
#include "record.h"
#include "reportfiles.h"

namespace archive {

class ResultsKeeper;
class WriterThread;

// Keeps every examination as it happens: the accepted identification opens a record in
// progress, every answer and move updates it, the time-out completes it and writes the report
// file, and an examination left before its time-out is marked interrupted.
//
// Each call only takes note of the change and hands it to the archive's writer thread, which
// writes the changes to the disk in the order they were made: the examination never waits for
// the disk. Everything handed over is written before the object is gone.
//
// It never throws. When the database or the results folder cannot be written it says so
// through the error callback, naming what failed and where, and goes on in a fallback place
// in the system's temporary folder, naming that too; the examination itself goes on unhindered.
// The callback is called on the thread that made the archive, from its event loop or from
// WaitUntilWritten. Failures during an examination, from the identification to its end, are
// told once it has ended, with where its results are; the others at once.
class ResultsArchive final : public exam::ExamJournal {
public:
    using ErrorCallback = std::function<void(const std::string& message)>;

    ResultsArchive(ArchiveConfig config, ErrorCallback onError, WriteFunction write = WriteAll);
    ~ResultsArchive() override;
    ResultsArchive(const ResultsArchive&) = delete;
    ResultsArchive& operator=(const ResultsArchive&) = delete;

    // Opens the database and marks the records that a crash or a power cut left in progress,
    // and that no running station holds, as interrupted; finishes what such a station left
    // undone. Run once at start-up, before the first examination.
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

    // Waits until everything handed to the archive so far is written (or its failure known),
    // then tells the messages waiting to be told.
    void WaitUntilWritten();

    // The database the results go to now: the configured one or the fallback; empty when
    // neither could be written and the results stay in memory. Known once written.
    QString DatabasePath() const;
    // The last examination as kept in memory, whatever could be written; its id and report
    // file as far as they are written.
    const std::optional<ExamRecord>& LastExamination() const { return m_current; }

    // Called on the writer thread after each change has been written (or its failure known):
    // for a reader of the archive that should look again, such as the delivery to a centre.
    // Whatever it calls must outlive the archive, or be unset before it goes.
    void NotifyWhenWritten(std::function<void()> written);

    // Called on the writer thread after each step of keeping a completed examination: for
    // tests that stop the station between two steps.
    void ObserveSteps(StepObserver observer);

private:
    void Post(const char* hook, std::function<void(ResultsKeeper&)> work);
    ExamRecord Snapshot();
    void Deliver();

    struct Shared;

    ErrorCallback m_onError;
    std::optional<ExamRecord> m_current;
    bool m_started = false;
    bool m_open = false;  // an examination identified and not yet ended
    std::uint64_t m_examination = 0;  // counts the examinations begun
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QObject> m_mailbox;
    std::unique_ptr<ResultsKeeper> m_keeper;  // made, used and ended on the writer thread
    std::unique_ptr<WriterThread> m_writer;
};

}  // namespace archive
