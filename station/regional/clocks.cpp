#include "clocks.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

#include "regional.h"

namespace station {

PreciseTimer::PreciseTimer() {
    m_timer.setObjectName(QStringLiteral("Timer"));
    for (QTimer* timer : {&m_timer, &m_early}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    QObject::connect(&m_early, &QTimer::timeout, [this] { WaitForTheRest(); });
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Never before the time: a wait that ended early waits again for what is left.
        if (m_deadline.remainingTimeNSecs() > 0) {
            WaitForTheRest();
            return;
        }
        m_active = false;
        if (onTimeout) onTimeout();
    });
}

void PreciseTimer::Start(std::int64_t ms) {
    Stop();
    const std::int64_t wait = std::clamp<std::int64_t>(ms, 0, std::numeric_limits<int>::max());
    m_deadline = QDeadlineTimer(wait, Qt::PreciseTimer);
    m_active = true;
    if (wait > LastWaitMs)
        m_early.start(static_cast<int>(wait - LastWaitMs));
    else
        WaitForTheRest();
}

void PreciseTimer::Stop() {
    m_early.stop();
    m_timer.stop();
    m_active = false;
}

void PreciseTimer::WaitForTheRest() {
    // Whole milliseconds, rounded up: the wait ends at the time, never before it.
    const qint64 ns = std::max<qint64>(0, m_deadline.remainingTimeNSecs());
    m_timer.start(static_cast<int>((ns + 999999) / 1000000));
}

exam::LocalDateTime SystemWallClock::Now() { return LocalDateTimeOf(QDateTime::currentDateTime()); }

}  // namespace station
