#include "resultsarchive.h"

#include <QDir>

#include <exception>

namespace archive {

namespace {

QDateTime ToQDateTime(const exam::LocalDateTime& t) {
    return WallTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second, t.millisecond));
}

QString Quoted(const QString& path) { return QStringLiteral("«%1»").arg(QDir::toNativeSeparators(path)); }

}  // namespace

ResultsArchive::ResultsArchive(ArchiveConfig config, ErrorCallback onError, WriteFunction write)
    : m_config(std::move(config)), m_onError(std::move(onError)), m_files(std::move(write)) {}

ResultsArchive::~ResultsArchive() = default;

void ResultsArchive::Report(const QString& message) const {
    if (!m_onError) return;
    try {
        m_onError(message.toStdString());
    } catch (...) {
        // The callback is the window's; a failure there must not end the examination.
    }
}

void ResultsArchive::Guarded(const char* hook, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        Report(QStringLiteral("Внутренняя ошибка архива результатов (%1): %2")
                   .arg(QLatin1String(hook), QString::fromLocal8Bit(e.what())));
    } catch (...) {
        Report(QStringLiteral("Внутренняя ошибка архива результатов (%1)").arg(QLatin1String(hook)));
    }
}

QString ResultsArchive::DatabasePath() const { return m_active ? m_active->Path() : QString(); }

QString ResultsArchive::FallbackFolder(QString* error) {
    // A folder of our own, made new and readable by the user only, so that nobody else in the
    // shared temporary folder can prepare a name for us to write into.
    if (!m_fallbackDir) {
        m_fallbackDir = std::make_unique<QTemporaryDir>(
            QDir(m_config.fallbackFolder).filePath(QStringLiteral("ORVID-Figure-XXXXXX")));
        m_fallbackDir->setAutoRemove(false);
    }
    if (!m_fallbackDir->isValid()) {
        if (error) *error = m_fallbackDir->errorString();
        const QString path = m_fallbackDir->path();
        m_fallbackDir.reset();
        return path.isEmpty() ? m_config.fallbackFolder : path;
    }
    return m_fallbackDir->path();
}

// Opens the fallback database and makes it the active one; returns the end of the message that
// says where the results go now.
QString ResultsArchive::SwitchToFallback() {
    if (m_active == &m_fallback) {
        m_active = nullptr;
        return QStringLiteral("Результаты этого обследования остаются только в памяти программы.");
    }
    m_active = nullptr;
    QString error;
    const QString folder = FallbackFolder(&error);
    const QString path = QDir(folder).filePath(QStringLiteral("results.sqlite"));
    if (error.isEmpty()) error = m_fallback.Open(path);
    if (!error.isEmpty())
        return QStringLiteral("Запасную базу %1 открыть тоже не удалось: %2. Результаты "
                              "остаются только в памяти программы.")
            .arg(Quoted(path), error);
    m_active = &m_fallback;
    if (m_current) {
        m_current->id = 0;
        if (const QString e = m_fallback.Insert(*m_current); !e.isEmpty()) {
            m_active = nullptr;
            return QStringLiteral("Записать в запасную базу %1 тоже не удалось: %2. Результаты "
                                  "остаются только в памяти программы.")
                .arg(Quoted(path), e);
        }
        m_stored = m_current->tasks;
    }
    return QStringLiteral("Результаты сохраняются в запасную базу %1.").arg(Quoted(path));
}

void ResultsArchive::Start() {
    Guarded("start", [&] {
        m_started = true;
        if (const QString error = m_primary.Open(m_config.databasePath); !error.isEmpty()) {
            const QString failed = QStringLiteral("Не удалось открыть базу результатов %1: %2.")
                                       .arg(Quoted(m_config.databasePath), error);
            Report(failed + u' ' + SwitchToFallback());
            return;
        }
        m_active = &m_primary;
        if (const QString error = m_primary.MarkUnfinishedInterrupted(); !error.isEmpty()) {
            const QString failed = QStringLiteral("Не удалось записать в базу результатов %1: %2.")
                                       .arg(Quoted(m_config.databasePath), error);
            Report(failed + u' ' + SwitchToFallback());
        }
    });
}

void ResultsArchive::Persist(bool durable) {
    if (!m_current) return;
    ++m_current->revision;
    if (!m_active) return;
    ResultsDatabase& db = *m_active;
    const QString error = m_current->id == 0 ? db.Insert(*m_current)
                                             : db.Update(*m_current, m_stored, durable);
    if (error.isEmpty()) {
        m_stored = m_current->tasks;
        return;
    }
    const QString failed = QStringLiteral("Не удалось записать результаты в базу %1: %2.")
                               .arg(Quoted(db.Path()), error);
    Report(failed + u' ' + SwitchToFallback());
}

void ResultsArchive::IdentificationAccepted(const std::string& code, const std::string& name,
                                            const exam::LocalDateTime& at) {
    Guarded("identification", [&] {
        if (!m_started) Start();
        if (m_open && m_current) {
            m_current->status = ExamStatus::Interrupted;
            Persist(true);
        }
        ExamRecord record;
        record.code = QString::fromStdString(code);
        record.name = QString::fromStdString(name);
        record.identifiedAt = ToQDateTime(at);
        record.pathRecorded = true;
        m_current = std::move(record);
        m_stored = m_current->tasks;
        m_open = true;
        Persist(false);
    });
}

void ResultsArchive::TestStarted(double instructionSeconds) {
    Guarded("test start", [&] {
        if (!m_open || !m_current) return;
        m_current->instructionSeconds = instructionSeconds;
        m_current->currentTask = 1;
        Persist(false);
    });
}

// The step is kept with the record and written with the change of the results that follows it.
void ResultsArchive::PathStepTaken(const exam::PathStep& step) {
    Guarded("path", [&] {
        if (!m_open || !m_current) return;
        m_current->path.push_back(step);
    });
}

void ResultsArchive::ResultsChanged(const exam::TaskTable& results, std::int32_t currentTask) {
    Guarded("answer", [&] {
        if (!m_open || !m_current) return;
        m_current->tasks = results;
        m_current->currentTask = currentTask;
        Persist(false);
    });
}

void ResultsArchive::TestFinished(const exam::TestScore& score, const exam::TaskTable& results,
                                  const std::vector<std::string>& reportLines,
                                  const exam::LocalDateTime& endTime) {
    Guarded("time-out", [&] {
        if (!m_current || !m_open) {
            // A time-out with no examination on record: the core ran one the archive never
            // heard of. Keep what there is rather than nothing.
            m_current = ExamRecord{};
            m_current->identifiedAt = ToQDateTime(endTime);
            m_stored = m_current->tasks;
        }
        m_open = false;
        m_current->tasks = results;
        m_current->score = score;
        m_current->endTime = ToQDateTime(endTime);
        m_current->status = ExamStatus::Complete;
        m_current->report.clear();
        for (const std::string& line : reportLines) m_current->report << QString::fromStdString(line);
        SaveReportFile();
        const bool wasStored = m_active != nullptr;
        Persist(true);
        if (!wasStored && !m_current->reportFile.isEmpty())
            Report(QStringLiteral("Результат обследования не записан в базу результатов; "
                                  "отчёт сохранён в файле %1.")
                       .arg(Quoted(m_current->reportFile)));
    });
}

void ResultsArchive::SaveReportFile() {
    const ExamRecord& r = *m_current;
    SavedFile saved = m_files.Save(m_config.resultsFolder, r.identifiedAt, r.code, r.report);
    if (saved.error.isEmpty()) {
        m_current->reportFile = saved.path;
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
        m_current->reportFile = saved.path;
        message += QStringLiteral(" Отчёт сохранён в файле %1.").arg(Quoted(saved.path));
    } else {
        message += QStringLiteral(" В запасную папку %1 тоже не удалось: %2. Отчёт остаётся в "
                                  "памяти программы%3.")
                       .arg(Quoted(folder), folderError,
                            m_active ? QStringLiteral(" и в базе результатов") : QString());
    }
    Report(message);
}

void ResultsArchive::ExaminationAbandoned(const exam::TaskTable& results) {
    Guarded("abandon", [&] {
        if (!m_open || !m_current) return;
        m_open = false;
        m_current->tasks = results;
        m_current->status = ExamStatus::Interrupted;
        Persist(true);
    });
}

}  // namespace archive
