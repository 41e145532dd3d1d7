#include "delivery.h"

#include <QSettings>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "centralstore.h"
#include "loginprobe.h"
#include "retry.h"
#include "station/archive/deliveryledger.h"
#include "station/archive/resultsdatabase.h"

namespace central {

Delivery::Delivery(CentralConfig config, QString archivePath, DeliveryOptions options)
    : m_config(std::move(config)), m_archivePath(std::move(archivePath)), m_options(std::move(options)) {
    m_thread = std::thread([this] { Run(); });
}

Delivery::~Delivery() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_stopBy = std::chrono::steady_clock::now() + m_options.finalFlush;
    }
    m_wake.notify_all();
    m_thread.join();
}

void Delivery::Notify() {
    {
        std::lock_guard lock(m_mutex);
        m_notified = true;
    }
    m_wake.notify_all();
}

Delivery::State Delivery::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

bool Delivery::WaitUntilDelivered(std::chrono::milliseconds timeout) {
    Notify();
    std::unique_lock lock(m_mutex);
    // A round that began before this call may have missed the latest change, and may still find
    // nothing after it: only a round that began later counts.
    const quint64 asked = m_roundsBegun;
    return m_progress.wait_for(lock, timeout,
                               [&] { return m_idleRound > asked && m_state.waiting == 0; });
}

Delivery::State Delivery::WaitUntil(const std::function<bool(const State&)>& holds,
                                   std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    m_progress.wait_for(lock, timeout, [&] { return holds(m_state); });
    return m_state;
}

void Delivery::Sleep(std::chrono::milliseconds delay) {
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, delay, [this] { return m_notified || m_stopping; });
    m_notified = false;
}

// One pass over the archive: what waits, and while the centre can be reached (or the schedule
// lets a login start) its delivery.
void Delivery::Round(CentralStore& store, archive::DeliveryLedger& ledger, RetrySchedule& schedule) {
    quint64 round = 0;
    {
        std::lock_guard lock(m_mutex);
        round = ++m_roundsBegun;
    }
    const auto note = [this](auto&& change) {
        {
            std::lock_guard lock(m_mutex);
            change(m_state);
        }
        m_progress.notify_all();
    };
    if (!ledger.IsOpen()) {
        archive::DeliveryLedger::ConnectionState known;
        QString error = ledger.Open(m_archivePath);
        if (error.isEmpty()) error = ledger.State(m_config.connection, known);
        if (!error.isEmpty()) {
            ledger.Close();
            note([&](State& s) { s.lastError = error; });
            return;  // nothing to deliver yet; the centre is not to blame
        }
        // Until the centre is reached again, what waits is counted against the one last met.
        m_centre = known.centre;
        // A refusal an earlier run of the station met still holds: a restart logs in no sooner.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (known.retryAt && *known.retryAt > now) {
            const auto left = std::min<qint64>(now.msecsTo(*known.retryAt),
                                               2 * static_cast<qint64>(m_options.refusedRetry.count()));
            schedule.RefusedUntil(RetrySchedule::Clock::now() + std::chrono::milliseconds(left));
            note([&](State& s) {
                s.refused = true;
                s.retryAt = known.retryAt;
                s.lastError = known.refusal;
            });
        }
    }
    std::vector<archive::DeliveryLedger::Waiting> waiting;
    const auto look = [&]() -> bool {
        if (const QString error = ledger.Pending(m_centre, waiting); !error.isEmpty()) {
            ledger.Close();
            note([&](State& s) { s.lastError = error; });
            return false;
        }
        note([&](State& s) { s.waiting = static_cast<int>(waiting.size()); });
        return true;
    };
    if (!look()) return;
    if (waiting.empty()) {
        note([&](State& s) {
            if (s.connected || !s.refused) s.lastError.clear();
            m_idleRound = round;
        });
        return;
    }
    if (!store.IsOpen()) {
        // A change never starts a login before its time.
        const auto now = RetrySchedule::Clock::now();
        if (!schedule.MayTry(now)) return;
        note([](State& s) { ++s.attempts; });
        const LoginResult login = TryLogin(ParseConnectionString(m_config.connection));
        QString error = login.error;
        LoginOutcome outcome = login.outcome;
        if (outcome == LoginOutcome::Accepted) {
            error = store.Open(m_config.connection);
            // The server let the station in, and its store did not: that is no outage either.
            if (!error.isEmpty()) outcome = login.probed ? LoginOutcome::Refused : GuessOutcome(error);
        }
        if (!error.isEmpty()) {
            const bool refused = outcome == LoginOutcome::Refused;
            const auto delay = refused ? schedule.Refused(now) : schedule.Unreachable(now);
            const QDateTime at = QDateTime::currentDateTimeUtc();
            const QDateTime retryAt = at.addMSecs(delay.count());
            // Kept in the archive, so that a restart of the station and its status know it.
            if (refused) ledger.Refused(m_config.connection, error, at, retryAt);
            note([&](State& s) {
                s.connected = false;
                s.refused = refused;
                s.retryAt = retryAt;
                s.lastError = error;
            });
            return;
        }
        schedule.Reached();
        note([](State& s) {
            s.connected = true;
            s.refused = false;
            s.retryAt.reset();
        });
        // The database behind the connection may be another centre than the one last met: it
        // gets what it has not acknowledged itself, which for a new centre is everything.
        if (store.Centre() != m_centre) {
            m_centre = store.Centre();
            if (!look()) return;
        }
        if (const QString noted = ledger.Met(m_config.connection, m_centre); !noted.isEmpty())
            note([&](State& s) { s.lastError = noted; });
    }

    archive::ResultsDatabase archive;
    if (const QString error = archive.Open(m_archivePath, archive::ResultsDatabase::Mode::ReadOnly);
        !error.isEmpty()) {
        note([&](State& s) { s.lastError = error; });
        return;
    }
    QString roundError;
    int left = static_cast<int>(waiting.size());
    for (const archive::DeliveryLedger::Waiting& w : waiting) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping && std::chrono::steady_clock::now() >= m_stopBy) break;
        }
        std::optional<archive::ExamRecord> record;
        if (const QString error = archive.Load(w.id, record); !error.isEmpty()) {
            roundError = error;
            continue;
        }
        if (!record) continue;  // removed from the archive meanwhile
        if (const QString error = store.Deliver(m_config.stationId, m_config.stationName, *record);
            !error.isEmpty()) {
            if (store.StationRefused()) {
                // Not this record's fault, and no retry soon mends it: the administrator must.
                store.Close();
                const auto now = RetrySchedule::Clock::now();
                const auto delay = schedule.Refused(now);
                const QDateTime at = QDateTime::currentDateTimeUtc();
                ledger.Refused(m_config.connection, error, at, at.addMSecs(delay.count()));
                note([&](State& s) {
                    s.connected = false;
                    s.refused = true;
                    s.retryAt = at.addMSecs(delay.count());
                    s.lastError = error;
                });
                return;
            }
            if (!store.Alive()) {
                store.Close();
                const auto delay = schedule.Unreachable(RetrySchedule::Clock::now());
                note([&](State& s) {
                    s.connected = false;
                    s.retryAt = QDateTime::currentDateTimeUtc().addMSecs(delay.count());
                    s.lastError = error;
                });
                return;
            }
            // This record alone was refused: the others still go.
            roundError = QStringLiteral("обследование №%1: %2").arg(w.id).arg(error);
            continue;
        }
        if (m_options.afterCentralCommit) m_options.afterCentralCommit(record->id, record->revision);
        if (const QString error = ledger.Acknowledge(m_centre, record->id, record->revision); !error.isEmpty()) {
            // Sent again later: the centre takes a revision it holds without a change.
            roundError = error;
            continue;
        }
        --left;
        note([&](State& s) {
            ++s.delivered;
            s.waiting = left;
        });
    }
    note([&](State& s) { s.lastError = roundError; });
}

void Delivery::Run() {
    CentralStore store;
    archive::DeliveryLedger ledger;
    RetrySchedule schedule({m_options.firstRetry, m_options.lastRetry, m_options.refusedRetry});
    while (true) {
        bool stopping = false;
        {
            std::lock_guard lock(m_mutex);
            stopping = m_stopping;
        }
        // At the end only a centre already connected gets what is left; a new connection could
        // hold the closing station for the whole connection timeout.
        if (stopping && !store.IsOpen()) break;
        Round(store, ledger, schedule);
        if (stopping) break;
        // A change wakes the delivery at once; without a connection the round that follows only
        // counts what waits until the schedule lets a login start.
        auto delay = m_options.idleCheck;
        if (!store.IsOpen()) {
            const auto untilNext = std::chrono::duration_cast<std::chrono::milliseconds>(
                schedule.Next() - RetrySchedule::Clock::now());
            if (untilNext.count() > 0) delay = std::min(delay, untilNext + std::chrono::milliseconds(1));
        }
        Sleep(delay);
    }
}

namespace {

std::unique_ptr<Delivery> StartIfEnabled(CentralConfig config, const QString& archivePath,
                                         DeliveryOptions options) {
    if (!config.Enabled()) return nullptr;
    if (!config.error.isEmpty()) {
        std::fprintf(stderr, "ORVID-Figure: результаты не отправляются в центральное хранилище: %s.\n",
                     config.error.toUtf8().constData());
        return nullptr;
    }
    return std::make_unique<Delivery>(std::move(config), archivePath, std::move(options));
}

}  // namespace

std::unique_ptr<Delivery> StartDeliveryIfConfigured(QSettings& settings, const QString& archivePath,
                                                    DeliveryOptions options) {
    return StartIfEnabled(LoadCentralConfig(settings), archivePath, std::move(options));
}

std::unique_ptr<Delivery> StartDeliveryIfConfigured(const QString& archivePath) {
    return StartIfEnabled(LoadCentralConfig(), archivePath, {});
}

}  // namespace central
