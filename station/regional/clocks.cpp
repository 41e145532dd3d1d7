#include "clocks.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

#include "regional.h"

namespace station {

PreciseTimer::PreciseTimer() {
    m_timer.setObjectName(QStringLiteral("Timer"));
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (onTimeout) onTimeout();
    });
}

void PreciseTimer::Start(std::int64_t ms) {
    m_timer.start(static_cast<int>(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<int>::max())));
}

exam::LocalDateTime SystemWallClock::Now() { return LocalDateTimeOf(QDateTime::currentDateTime()); }

}  // namespace station
