#include "resultskeeper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <exception>

#include "systemerror.h"
#include "upkeep.h"

namespace archive {

namespace {

// While the configured database refuses writes, it is tried again at most this often during
// the test, and always at the end of the examination.
constexpr std::chrono::seconds RetryInterval{2};

QString Quoted(const QString& path) { return QStringLiteral("«%1»").arg(QDir::toNativeSeparators(path)); }

// A table that matches no task, so that the next update writes every task.
exam::TaskTable NothingStored() {
    exam::TaskTable t{};
    for (exam::TaskResult& r : t) r.Answer = INT_MIN;
    return t;
}

}  // namespace

ResultsKeeper::ResultsKeeper(ArchiveConfig config, WriteFunction write, Say say)
    : m_config(std::move(config)), m_say(std::move(say)), m_files(std::move(write)) {
    m_files.SetSession(m_lease.Session());
}

ResultsKeeper::~ResultsKeeper() = default;

void ResultsKeeper::ObserveSteps(StepObserver observer) {
    m_observer = observer;
    m_files.ObserveSteps(std::move(observer));
}

void ResultsKeeper::Step(WriteStep step) const {
    if (m_observer) m_observer(step);
}

void ResultsKeeper::Tell(const QString& message) {
    if (m_inExamination) {
        m_held << message;
        return;
    }
    if (m_say) m_say(message);
}

void ResultsKeeper::Guarded(const char* hook, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        Tell(QStringLiteral("Внутренняя ошибка архива результатов (%1): %2")
                 .arg(QLatin1String(hook), QString::fromLocal8Bit(e.what())));
    } catch (...) {
        Tell(QStringLiteral("Внутренняя ошибка архива результатов (%1)").arg(QLatin1String(hook)));
    }
}

QString ResultsKeeper::DatabasePath() const { return m_active ? m_active->db.Path() : QString(); }

bool ResultsKeeper::HeldByARunningStation(const QString& session) const {
    if (session.isEmpty()) return false;
    if (session == m_lease.Session()) return true;
    return StationLease::IsHeld(m_config.databasePath, session);
}

QString ResultsKeeper::FallbackFolder(QString* error) {
    // A folder of our own, made new and readable by the user only, so that nobody else in the
    // shared temporary folder can prepare a name for us to write into.
    if (!m_fallbackDir) {
        m_fallbackDir = std::make_unique<QTemporaryDir>(
            QDir(m_config.fallbackFolder).filePath(QStringLiteral("ORVID-Figure-XXXXXX")));
        m_fallbackDir->setAutoRemove(false);
    }
    if (!m_fallbackDir->isValid()) {
        if (error) *error = SystemErrorText(m_fallbackDir->errorString());
        const QString path = m_fallbackDir->path();
        m_fallbackDir.reset();
        return path.isEmpty() ? m_config.fallbackFolder : path;
    }
    // Brought back and removed since: made again, the user's only.
    if (const QString e = PrepareFolder(m_fallbackDir->path()); !e.isEmpty() && error) *error = e;
    return m_fallbackDir->path();
}

QString ResultsKeeper::WriteTo(Place& place, bool durable) {
    // The record itself, not a copy: its path grows with every key.
    ExamRecord& r = *m_record;
    r.id = place.id;
    QString error;
    if (place.id == 0) {
        error = place.db.Insert(r);
        if (error.isEmpty()) place.id = r.id;
    } else {
        error = place.db.Update(r, place.stored, durable);
    }
    if (error.isEmpty()) place.stored = r.tasks;
    return error;
}

// Opens the fallback database and makes it the active one; says what failed on the way and where
// the results go now.
ResultsKeeper::Switch ResultsKeeper::SwitchToFallback() {
    const QString inMemory = QStringLiteral("Результаты этого обследования остаются только в памяти программы.");
    if (m_active == &m_fallback) {
        m_active = nullptr;
        return {QString(), inMemory};
    }
    m_active = nullptr;
    QString error;
    const QString folder = FallbackFolder(&error);
    const QString path = QDir(folder).filePath(QStringLiteral("results.sqlite"));
    if (error.isEmpty() && !m_fallback.db.IsOpen()) {
        error = m_fallback.db.Open(path);
        m_fallback.id = 0;
        // While this station may write there, no other start takes records out of it.
        if (error.isEmpty()) m_fallbackLease.Take(path);
    }
    if (!error.isEmpty())
        return {QStringLiteral("Запасную базу %1 открыть тоже не удалось: %2.").arg(Quoted(path), error), inMemory};
    // Which database these results belong to, for the listing and for the next start.
    QFile note(QDir(folder).filePath(QString::fromLatin1(IntendedDatabaseFile)));
    if (note.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        note.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        note.write(QFileInfo(m_config.databasePath).absoluteFilePath().toUtf8() + '\n');
    }
    m_active = &m_fallback;
    if (m_record) {
        if (const QString e = WriteTo(m_fallback, true); !e.isEmpty()) {
            m_active = nullptr;
            return {QStringLiteral("Записать в запасную базу %1 тоже не удалось: %2.").arg(Quoted(path), e), inMemory};
        }
    }
    return {QString(), QStringLiteral("Результаты сохраняются в запасную базу %1.").arg(Quoted(path))};
}

// A failure and where the results went because of it. During an examination only the failure is
// kept: where the results are is said once, at its end, as it is then.
void ResultsKeeper::TellFailure(const QString& failure, const Switch& switched) {
    QString message = failure;
    if (!switched.problem.isEmpty()) message += u' ' + switched.problem;
    if (!m_inExamination) message += u' ' + switched.place;
    Tell(message);
}

// Writes the whole record to the configured database again; on success the copy in the
// fallback goes. Returns whether the configured database holds the record now.
bool ResultsKeeper::TryPrimaryAgain(bool now) {
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - m_lastTry < RetryInterval) return false;
    m_lastTry = time;
    if (!m_primary.db.IsOpen()) {
        if (!m_primary.db.Open(m_config.databasePath).isEmpty()) {
            m_primary.db.Close();
            return false;
        }
        m_lease.Take(m_config.databasePath);
        m_primary.id = 0;
    }
    if (!m_record) {
        m_active = &m_primary;
        return true;
    }
    m_primary.stored = NothingStored();
    if (!WriteTo(m_primary, true).isEmpty()) return false;
    if (m_fallback.id != 0 && m_fallback.db.IsOpen()) {
        const QString fallbackPath = m_fallback.db.Path();
        m_fallback.db.Close();
        m_fallbackLease.Release();
        RemoveExamination(fallbackPath, m_fallback.id);
        m_fallback.id = 0;
    }
    m_active = &m_primary;
    return true;
}

void ResultsKeeper::Persist(bool durable, bool retryNow) {
    if (!m_record) return;
    ++m_record->revision;
    // Written whole, durably, when the configured database takes it again.
    if (m_active != &m_primary && m_started && TryPrimaryAgain(retryNow)) return;
    if (!m_active) return;
    Place& place = *m_active;
    const QString error = WriteTo(place, durable);
    if (error.isEmpty()) return;
    const QString failed = QStringLiteral("Не удалось записать результаты в базу %1: %2.")
                               .arg(Quoted(place.db.Path()), error);
    if (&place == &m_primary) m_lastTry = std::chrono::steady_clock::now();
    TellFailure(failed, SwitchToFallback());
}

void ResultsKeeper::Start() {
    m_started = true;
    if (const QString error = m_primary.db.Open(m_config.databasePath); !error.isEmpty()) {
        m_primary.db.Close();
        m_lastTry = std::chrono::steady_clock::now();
        const QString failed = QStringLiteral("Не удалось открыть базу результатов %1: %2.")
                                   .arg(Quoted(m_config.databasePath), error);
        TellFailure(failed, SwitchToFallback());
        return;
    }
    m_lease.Take(m_config.databasePath);
    m_active = &m_primary;
    const auto held = [this](const QString& session) { return HeldByARunningStation(session); };
    if (const QString error = MarkAbandonedInterrupted(m_config.databasePath, held); !error.isEmpty()) {
        const QString failed = QStringLiteral("Не удалось записать в базу результатов %1: %2.")
                                   .arg(Quoted(m_config.databasePath), error);
        TellFailure(failed, SwitchToFallback());
        return;
    }
    BringBackFallbacks();
    RemoveStaleTemporaryReports(m_config.resultsFolder, held);
    FinishLeftReports();
}

// Records that earlier runs had to keep in a fallback database go back to the configured one,
// each in one piece: in place of the row it left there, or as a new row where it had none.
void ResultsKeeper::BringBackFallbacks() {
    for (const QString& path : FallbackDatabases(m_config)) {
        if (StationLease::AnyHeld(path)) continue;  // its station still runs and writes there
        std::vector<ExamRecord> records;
        {
            ResultsDatabase fallback;
            if (!fallback.Open(path, ResultsDatabase::Mode::ReadOnly).isEmpty()) continue;
            fallback.ForEach([&](const ExamRecord& r) { records.push_back(r); });
        }
        if (records.empty()) continue;
        std::vector<ExamRecord> kept;
        const QString error = m_primary.db.ForEach([&](const ExamRecord& r) { kept.push_back(r); }, false);
        if (!error.isEmpty()) return;
        for (ExamRecord r : records) {
            if (HeldByARunningStation(r.session)) continue;  // its station is still at it
            const qint64 fallbackId = r.id;
            r.id = 0;
            if (r.status == ExamStatus::InProgress) r.status = ExamStatus::Interrupted;
            r.session.clear();
            bool there = false;  // the configured database has it complete already
            for (const ExamRecord& k : kept) {
                if (k.code != r.code || k.identifiedAt != r.identifiedAt) continue;
                if (k.status == ExamStatus::Complete) {
                    there = true;
                } else if (!HeldByARunningStation(k.session)) {
                    r.id = k.id;
                    r.revision = std::max(r.revision, k.revision);
                }
            }
            QString e;
            if (!there) {
                ++r.revision;
                e = r.id == 0 ? m_primary.db.Insert(r) : m_primary.db.Update(r, NothingStored(), true);
            }
            if (e.isEmpty()) RemoveExamination(path, fallbackId);
        }
    }
}

// A completed record whose station stopped before its report file was written gets the file
// now, unless the file is there already and only its name is missing from the record.
void ResultsKeeper::FinishLeftReports() {
    std::vector<qint64> ids;
    if (!CompletedWithoutReportFile(m_config.databasePath, ids).isEmpty()) return;
    for (qint64 id : ids) {
        std::optional<ExamRecord> r;
        if (!m_primary.db.Load(id, r).isEmpty() || !r) continue;
        if (HeldByARunningStation(r->session)) continue;
        QString path = ReportFileStore::FindSaved(m_config.resultsFolder, r->identifiedAt, r->code, r->report);
        if (path.isEmpty()) {
            const SavedFile saved = m_files.Save(m_config.resultsFolder, r->identifiedAt, r->code, r->report);
            if (!saved.error.isEmpty()) {
                Tell(QStringLiteral("Отчёт обследования №%1 не удалось сохранить в папке %2: %3. "
                                    "Он есть в базе результатов %4.")
                         .arg(id)
                         .arg(Quoted(m_config.resultsFolder), saved.error, Quoted(m_config.databasePath)));
                continue;
            }
            path = saved.path;
        }
        r->reportFile = path;
        r->session.clear();
        ++r->revision;
        m_primary.db.Update(*r, r->tasks, true);
    }
}

void ResultsKeeper::Begin(ExamRecord record) {
    m_inExamination = true;
    m_held.clear();
    record.session = m_lease.Session();
    m_record = std::move(record);
    m_primary.id = 0;
    m_fallback.id = 0;
    m_primary.stored = m_fallback.stored = m_record->tasks;
    Persist(false, false);
}

void ResultsKeeper::AddStep(const exam::PathStep& step) {
    if (m_record && m_inExamination) m_record->path.push_back(step);
}

void ResultsKeeper::Save(const ExamRecord& record) {
    if (!m_record) return;
    ExamRecord next = record;
    next.id = m_record->id;
    next.session = m_record->session;
    next.revision = m_record->revision;
    next.path = std::move(m_record->path);
    m_record = std::move(next);
    Persist(false, false);
}

void ResultsKeeper::Finish(ExamRecord record) {
    if (!m_record) {
        // A time-out with no examination on record: the core ran one the archive never heard
        // of. Keep what there is rather than nothing.
        m_inExamination = true;
        m_primary.id = m_fallback.id = 0;
    }
    record.session = m_lease.Session();
    record.reportFile.clear();
    if (m_record) {
        record.revision = m_record->revision;
        record.path = std::move(m_record->path);
    }
    m_record = std::move(record);
    // The completed record with its report first: whatever stops the station after this, the
    // result is kept, and the next start writes a missing file from it.
    Persist(true, true);
    const bool stored = m_active != nullptr;
    Step(WriteStep::ResultCommitted);
    SaveReportFile();
    m_record->session.clear();
    if (stored) {
        Persist(true, false);
        Step(WriteStep::ReportRecorded);
    }
    if (!stored && !m_record->reportFile.isEmpty())
        Tell(QStringLiteral("Результат обследования не записан в базу результатов; "
                            "отчёт сохранён в файле %1.")
                 .arg(Quoted(m_record->reportFile)));
    EndExamination();
}

void ResultsKeeper::Abandon(ExamRecord record) {
    if (!m_record) return;
    record.status = ExamStatus::Interrupted;
    record.session.clear();
    record.revision = m_record->revision;
    record.path = std::move(m_record->path);
    m_record = std::move(record);
    Persist(true, true);
    EndExamination();
}

// The messages kept during the examination go out now, together, with where its results are.
void ResultsKeeper::EndExamination() {
    m_inExamination = false;
    if (m_held.isEmpty()) return;
    QString where;
    if (m_active == &m_primary)
        where = QStringLiteral("Результаты обследования записаны в базу результатов %1.")
                    .arg(Quoted(m_primary.db.Path()));
    else if (m_active == &m_fallback)
        where = QStringLiteral("Результаты обследования записаны в запасную базу %1.")
                    .arg(Quoted(m_fallback.db.Path()));
    else
        where = QStringLiteral("Результаты обследования не записаны ни в одну базу.");
    if (m_record && !m_record->reportFile.isEmpty())
        where += QStringLiteral(" Отчёт — в файле %1.").arg(Quoted(m_record->reportFile));
    const QString message = m_held.join(u'\n') + u'\n' + where;
    m_held.clear();
    Tell(message);
}

void ResultsKeeper::SaveReportFile() {
    const ExamRecord& r = *m_record;
    SavedFile saved = m_files.Save(m_config.resultsFolder, r.identifiedAt, r.code, r.report);
    if (saved.error.isEmpty()) {
        m_record->reportFile = saved.path;
        return;
    }
    QString message = QStringLiteral("Не удалось сохранить отчёт в папке %1: %2.")
                          .arg(Quoted(m_config.resultsFolder), saved.error);
    QString folderError;
    const QString folder = FallbackFolder(&folderError);
    if (folderError.isEmpty()) {
        saved = m_files.Save(folder, r.identifiedAt, r.code, r.report);
        folderError = saved.error;
    }
    if (folderError.isEmpty()) {
        m_record->reportFile = saved.path;
        // During an examination its end says where the report is.
        if (!m_inExamination) message += QStringLiteral(" Отчёт сохранён в файле %1.").arg(Quoted(saved.path));
    } else {
        message += QStringLiteral(" В запасную папку %1 тоже не удалось: %2. Отчёт остаётся в "
                                  "памяти программы%3.")
                       .arg(Quoted(folder), folderError,
                            m_active ? QStringLiteral(" и в базе результатов") : QString());
    }
    Tell(message);
}

}  // namespace archive
