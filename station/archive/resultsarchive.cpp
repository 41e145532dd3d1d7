#include "resultsarchive.h"

#include <QMetaObject>

#include <cstdio>

#include "resultskeeper.h"
#include "writerthread.h"

namespace archive {

namespace {

QDateTime ToQDateTime(const exam::LocalDateTime& t) {
    return WallTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second, t.millisecond));
}

}  // namespace

// What the writer thread hands back: the messages to tell and what it has written.
struct ResultsArchive::Shared {
    // Guards every field below: the writer fills them while the owner's thread reads them.
    std::mutex mutex;
    QStringList outbox;
    QString databasePath;
    std::uint64_t examination = 0;  // the examination that the two below belong to
    // Zero stands for no id yet; Deliver does not copy it over an id already known.
    qint64 id = 0;
    QString reportFile;
    std::function<void()> written;
};

ResultsArchive::ResultsArchive(ArchiveConfig config, ErrorCallback onError, WriteFunction write)
    : m_onError(std::move(onError)),
      m_shared(std::make_shared<Shared>()),
      m_mailbox(std::make_unique<QObject>()) {
    // A plain pointer is enough: the destructor ends the writer before the mailbox member goes.
    QObject* mailbox = m_mailbox.get();
    // Runs on the writer thread, so it only stores the message and queues a Deliver for the
    // mailbox's thread. One Deliver may take several messages; the calls queued after it then find
    // the outbox empty.
    auto say = [this, shared = m_shared, mailbox](const QString& message) {
        {
            std::lock_guard lock(shared->mutex);
            shared->outbox << message;
        }
        QMetaObject::invokeMethod(mailbox, [this] { Deliver(); }, Qt::QueuedConnection);
    };
    // The keeper is made and ended by the writer's own functions because a Qt database connection
    // may be used only in the thread that created it.
    m_writer = std::make_unique<WriterThread>(
        [this, config = std::move(config), write = std::move(write), say = std::move(say)] {
            m_keeper = std::make_unique<ResultsKeeper>(config, write, say);
        },
        [this] { m_keeper.reset(); });
}

ResultsArchive::~ResultsArchive() {
    m_writer->WaitUntilDone();
    m_writer.reset();
    // The window may be gone by now: what is told here also goes to the error stream.
    QStringList last;
    {
        std::lock_guard lock(m_shared->mutex);
        last = m_shared->outbox;
    }
    // In UTF-8, as every other line the program writes (on Windows too, where the local 8-bit
    // encoding is another).
    for (const QString& message : last) std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    Deliver();
}

void ResultsArchive::Post(const char* hook, std::function<void(ResultsKeeper&)> work) {
    // The examination number is captured when the job is posted, not when it runs, so that a late
    // result keeps the number of its own examination.
    m_writer->Post([this, hook, work = std::move(work), examination = m_examination, shared = m_shared] {
        m_keeper->Guarded(hook, [&] { work(*m_keeper); });
        std::lock_guard lock(shared->mutex);
        shared->databasePath = m_keeper->DatabasePath();
        shared->examination = examination;
        const auto& record = m_keeper->Record();
        shared->id = record ? record->id : 0;
        shared->reportFile = record ? record->reportFile : QString();
        // Called with the mutex held, so the callback must not call DatabasePath,
        // NotifyWhenWritten or WaitUntilWritten, which would block on it.
        if (shared->written) shared->written();
    });
}

void ResultsArchive::NotifyWhenWritten(std::function<void()> written) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->written = std::move(written);
}

void ResultsArchive::WaitUntilWritten() {
    m_writer->WaitUntilDone();
    Deliver();
}

void ResultsArchive::Deliver() {
    QStringList messages;
    {
        std::lock_guard lock(m_shared->mutex);
        // Taken out under the lock and told after it is released, so the error callback may itself
        // ask for DatabasePath.
        messages.swap(m_shared->outbox);
        // If a job of examination 1 ends after examination 2 has begun, the block says 1 and the
        // counter 2, and the id and file of the first stay out of the second's record.
        if (m_current && m_shared->examination == m_examination) {
            if (m_shared->id != 0) m_current->id = m_shared->id;
            m_current->reportFile = m_shared->reportFile;
        }
    }
    if (!m_onError) return;
    for (const QString& message : messages) {
        try {
            m_onError(message.toStdString());
        } catch (...) {
            // The callback is the window's; a failure there must not end the examination.
        }
    }
}

QString ResultsArchive::DatabasePath() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->databasePath;
}

void ResultsArchive::ObserveSteps(StepObserver observer) {
    Post("steps", [observer = std::move(observer)](ResultsKeeper& k) { k.ObserveSteps(observer); });
}

void ResultsArchive::Start() {
    if (m_started) return;
    m_started = true;
    Post("start", [](ResultsKeeper& k) { k.Start(); });
}

void ResultsArchive::IdentificationAccepted(const std::string& code, const std::string& name,
                                            const exam::LocalDateTime& at) {
    if (!m_started) Start();
    // A new identification ends an examination still open. Its job is posted before the counter
    // goes up, so its results carry the old number.
    if (m_open && m_current) {
        m_current->status = ExamStatus::Interrupted;
        Post("identification", [record = Snapshot()](ResultsKeeper& k) { k.Abandon(record); });
    }
    ExamRecord record;
    record.code = QString::fromStdString(code);
    record.name = QString::fromStdString(name);
    record.identifiedAt = ToQDateTime(at);
    record.pathRecorded = true;
    m_current = std::move(record);
    m_open = true;
    ++m_examination;
    Post("identification", [record = *m_current](ResultsKeeper& k) { k.Begin(record); });
}

void ResultsArchive::TestStarted(double instructionSeconds) {
    if (!m_open || !m_current) return;
    m_current->instructionSeconds = instructionSeconds;
    m_current->currentTask = 1;
    Post("test start", [record = Snapshot()](ResultsKeeper& k) { k.Save(record); });
}

// The step is kept with the record and written with the change of the results that follows it.
void ResultsArchive::PathStepTaken(const exam::PathStep& step) {
    if (!m_open || !m_current) return;
    m_current->path.push_back(step);
    Post("path", [step](ResultsKeeper& k) { k.AddStep(step); });
}

// The record as it is now, for the writer, without its path: the writer has each step already,
// and a key press never copies the whole path.
ExamRecord ResultsArchive::Snapshot() {
    // The path is moved aside, the rest copied, and the path moved back, so the cost does not grow
    // with the number of steps. Needs a record in m_current.
    std::vector<exam::PathStep> path = std::move(m_current->path);
    ExamRecord copy = *m_current;
    m_current->path = std::move(path);
    return copy;
}

void ResultsArchive::ResultsChanged(const exam::TaskTable& results, std::int32_t currentTask) {
    if (!m_open || !m_current) return;
    m_current->tasks = results;
    m_current->currentTask = currentTask;
    Post("answer", [record = Snapshot()](ResultsKeeper& k) { k.Save(record); });
}

void ResultsArchive::TestFinished(const exam::TestScore& score, const exam::TaskTable& results,
                                  const std::vector<std::string>& reportLines,
                                  const exam::LocalDateTime& endTime) {
    if (!m_current || !m_open) {
        // A time-out with no examination on record: the core ran one the archive never heard
        // of. Keep what there is rather than nothing.
        m_current = ExamRecord{};
        // The end time stands in for the identification time, which is not known here.
        m_current->identifiedAt = ToQDateTime(endTime);
        ++m_examination;
    }
    m_open = false;
    m_current->tasks = results;
    m_current->score = score;
    m_current->endTime = ToQDateTime(endTime);
    m_current->status = ExamStatus::Complete;
    m_current->report.clear();
    for (const std::string& line : reportLines) m_current->report << QString::fromStdString(line);
    Post("time-out", [record = Snapshot()](ResultsKeeper& k) { k.Finish(record); });
}

void ResultsArchive::ExaminationAbandoned(const exam::TaskTable& results) {
    if (!m_open || !m_current) return;
    m_open = false;
    m_current->tasks = results;
    m_current->status = ExamStatus::Interrupted;
    Post("abandon", [record = Snapshot()](ResultsKeeper& k) { k.Abandon(record); });
}

}  // namespace archive
