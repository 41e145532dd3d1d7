#include "delivery.h"

#include <QSettings>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "centralstore.h"
#include "ledger.h"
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
    // A round that began before this call may have missed the latest change: wait for a fresh one.
    m_idle = false;
    return m_progress.wait_for(lock, timeout, [this] { return m_idle && m_state.waiting == 0; });
}

void Delivery::Sleep(std::chrono::milliseconds delay) {
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, delay, [this] { return m_notified || m_stopping; });
    m_notified = false;
}

// One pass over the archive. False when the centre could not be reached or went away.
bool Delivery::Round(CentralStore& store, DeliveryLedger& ledger) {
    const auto note = [this](auto&& change) {
        {
            std::lock_guard lock(m_mutex);
            change(m_state);
        }
        m_progress.notify_all();
    };
    if (!ledger.IsOpen()) {
        if (const QString error = ledger.Open(m_archivePath); !error.isEmpty()) {
            note([&](State& s) { s.lastError = error; });
            return true;  // nothing to deliver yet; the centre is not to blame
        }
    }
    std::vector<DeliveryLedger::Waiting> waiting;
    if (const QString error = ledger.Pending(waiting); !error.isEmpty()) {
        ledger.Close();
        note([&](State& s) { s.lastError = error; });
        return true;
    }
    note([&](State& s) { s.waiting = static_cast<int>(waiting.size()); });
    if (waiting.empty()) {
        note([&](State& s) {
            s.lastError.clear();
            m_idle = true;
        });
        return true;
    }
    if (!store.IsOpen()) {
        if (const QString error = store.Open(m_config.connection); !error.isEmpty()) {
            note([&](State& s) {
                s.connected = false;
                s.lastError = error;
            });
            return false;
        }
        note([](State& s) { s.connected = true; });
    }

    archive::ResultsDatabase archive;
    if (const QString error = archive.Open(m_archivePath, archive::ResultsDatabase::Mode::ReadOnly);
        !error.isEmpty()) {
        note([&](State& s) { s.lastError = error; });
        return true;
    }
    QString roundError;
    int left = static_cast<int>(waiting.size());
    for (const DeliveryLedger::Waiting& w : waiting) {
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
            if (!store.Alive()) {
                store.Close();
                note([&](State& s) {
                    s.connected = false;
                    s.lastError = error;
                });
                return false;
            }
            // This record alone was refused: the others still go.
            roundError = QStringLiteral("обследование №%1: %2").arg(w.id).arg(error);
            continue;
        }
        if (m_options.afterCentralCommit) m_options.afterCentralCommit(record->id, record->revision);
        if (const QString error = ledger.Acknowledge(record->id, record->revision); !error.isEmpty()) {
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
    return true;
}

void Delivery::Run() {
    CentralStore store;
    DeliveryLedger ledger;
    auto retry = m_options.firstRetry;
    bool away = false;
    while (true) {
        bool stopping = false;
        {
            std::lock_guard lock(m_mutex);
            stopping = m_stopping;
        }
        // At the end only a centre already connected gets what is left; a new connection could
        // hold the closing station for the whole connection timeout.
        if (stopping && (away || !store.IsOpen())) break;
        const bool reached = Round(store, ledger);
        if (stopping) break;
        if (reached) {
            away = false;
            retry = m_options.firstRetry;
            Sleep(m_options.idleCheck);
        } else {
            away = true;
            Sleep(retry);
            retry = std::min(retry * 2, m_options.lastRetry);
        }
    }
}

namespace {

std::unique_ptr<Delivery> StartIfEnabled(CentralConfig config, const QString& archivePath,
                                         DeliveryOptions options) {
    if (!config.Enabled()) return nullptr;
    if (!config.error.isEmpty()) {
        std::fprintf(stderr, "ORVID-Figure: результаты не отправляются в центральное хранилище: %s.\n",
                     config.error.toLocal8Bit().constData());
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
