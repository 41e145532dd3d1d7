#include "clocks.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <limits>

#include "regional.h"

namespace station {

PreciseTimer::PreciseTimer() : m_wake(DeadlineWake::Create([this] { Woken(); })) {
    m_early.setSingleShot(true);
    m_early.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_early, &QTimer::timeout, [this] { WaitForTheRest(); });
}

PreciseTimer::~PreciseTimer() = default;

void PreciseTimer::StartNs(std::int64_t ns) {
    Stop();
    m_deadline = QDeadlineTimer(std::chrono::nanoseconds(std::max<std::int64_t>(0, ns)), Qt::PreciseTimer);
    m_active = true;
    const std::int64_t earlyMs = ns / 1000000 - LastWaitMs;
    if (earlyMs > 0)
        m_early.start(static_cast<int>(std::min<std::int64_t>(earlyMs, std::numeric_limits<int>::max())));
    else
        WaitForTheRest();
}

void PreciseTimer::Stop() {
    m_early.stop();
    m_wake->Cancel();
    m_active = false;
}

void PreciseTimer::WaitForTheRest() {
    // A first wait too long for one timer waits again for what is left of it.
    if (m_deadline.remainingTime() > LastWaitMs) {
        m_early.start(static_cast<int>(
            std::min<qint64>(m_deadline.remainingTime() - LastWaitMs, std::numeric_limits<int>::max())));
        return;
    }
    m_wake->WakeAt(m_deadline);
}

void PreciseTimer::Woken() {
    if (!m_active) return;
    // Never before the time: a wake that came early waits again for what is left.
    if (m_deadline.remainingTimeNSecs() > 0) {
        WaitForTheRest();
        return;
    }
    m_active = false;
    if (onTimeout) onTimeout();
}

exam::LocalDateTime SystemWallClock::Now() { return LocalDateTimeOf(QDateTime::currentDateTime()); }

}  // namespace station
