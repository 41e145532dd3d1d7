#include "clocks.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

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

exam::LocalDateTime SystemWallClock::Now() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
}

QString WithoutTimeZone(const QString& format) {
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) continue;
        out += c;
    }
    return out.trimmed();
}

LocaleSettings::LocaleSettings(QLocale locale)
    : m_locale(std::move(locale)),
      m_dateFormat(m_locale.dateFormat(QLocale::ShortFormat)),
      m_timeFormat(WithoutTimeZone(m_locale.timeFormat(QLocale::LongFormat))) {}

std::string LocaleSettings::ShortDate(const exam::LocalDateTime& t) const {
    return m_locale.toString(QDate(t.year, t.month, t.day), m_dateFormat).toStdString();
}

std::string LocaleSettings::LongTime(const exam::LocalDateTime& t) const {
    return m_locale.toString(QTime(t.hour, t.minute, t.second, t.millisecond), m_timeFormat)
        .toStdString();
}

std::string LocaleSettings::DecimalSeparator() const {
    return m_locale.decimalPoint().toStdString();
}

}  // namespace station
