#include "clocks.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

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
