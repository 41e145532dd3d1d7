#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "centralconfig.h"

class QSettings;

namespace archive {
class DeliveryLedger;
}

namespace central {

struct DeliveryOptions {
    // While the server cannot be reached the delay between logins doubles from the first to the
    // last (each up to a quarter shorter at random): the delivery goes on at most the last delay
    // after the server's return. A login the server refused (a wrong password) is tried again
    // after the refusal's delay at the earliest, so that a server that counts failed logins never
    // locks the station's user.
    std::chrono::milliseconds firstRetry{1000};
    std::chrono::milliseconds lastRetry{5000};
    std::chrono::milliseconds refusedRetry{60000};
    // How often the archive is looked at when nobody said that something changed.
    std::chrono::milliseconds idleCheck{1000};
    // How long the end of the station may wait for what is still on its way.
    std::chrono::milliseconds finalFlush{3000};
    // Called on the delivery's thread when the centre has committed a revision and before the
    // station's archive records that; lets a test end the process exactly there.
    std::function<void(qint64 id, qint64 revision)> afterCentralCommit;
};

// Delivers every change of the station's archive to the centre, on a thread of its own with its
// own connections: the station never waits for the network. What the centre has acknowledged is
// recorded in the archive; what it has not is sent again once the server can be reached, and
// after a restart of the station.
class Delivery {
public:
    struct State {
        bool connected = false;
        qint64 delivered = 0;  // revisions the centre took in since the start
        int waiting = 0;       // examinations with changes not yet acknowledged, at the last look
        int attempts = 0;      // logins started since the start
        bool refused = false;  // the last login was refused by the server
        std::optional<QDateTime> retryAt;  // UTC: no login before, while not connected
        QString lastError;     // empty once a delivery round went through
    };

    Delivery(CentralConfig config, QString archivePath, DeliveryOptions options = {});
    // Waits at most the final flush for the changes still on their way, then stops.
    ~Delivery();
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;

    // Something was committed to the archive: look now instead of at the next check.
    void Notify();
    State Snapshot() const;
    // Blocks until nothing waits and the centre took everything, or the time is up; true when
    // everything arrived.
    bool WaitUntilDelivered(std::chrono::milliseconds timeout);
    // Blocks until the state satisfies `holds` (looked at after every change of it) or the time
    // is up; the state then.
    State WaitUntil(const std::function<bool(const State&)>& holds, std::chrono::milliseconds timeout);

private:
    void Run();
    void Round(class CentralStore& store, archive::DeliveryLedger& ledger, class RetrySchedule& schedule);
    void Sleep(std::chrono::milliseconds delay);

    const CentralConfig m_config;
    const QString m_archivePath;
    const DeliveryOptions m_options;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_progress;
    bool m_notified = false;
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_stopBy;
    State m_state;
    // Rounds are counted as they begin; the last one that found nothing waiting is noted, so
    // that a wait for the delivery can insist on a round that began after it was asked.
    quint64 m_roundsBegun = 0;
    quint64 m_idleRound = 0;
    QString m_centre;     // the centre's identity the delivery counts against (its thread's own)
    std::thread m_thread;
};

// The station's hook: starts the delivery when its settings name a central store, else returns
// nothing. `archivePath` is the archive the station records into.
std::unique_ptr<Delivery> StartDeliveryIfConfigured(QSettings& settings, const QString& archivePath,
                                                    DeliveryOptions options = {});
// The same with the station's own settings file.
std::unique_ptr<Delivery> StartDeliveryIfConfigured(const QString& archivePath);

}  // namespace central
