#include "regional.h"

#include "exam/report.h"

namespace station {

exam::LocalDateTime LocalDateTimeOf(const QDateTime& t) {
    const QDate d = t.date();
    const QTime time = t.time();
    return {d.year(), d.month(), d.day(), time.hour(), time.minute(), time.second(), time.msec()};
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

QLocale RegionalLocale() {
    const QLocale system = QLocale::system();
    if (system.language() != QLocale::C) return system;
    return QLocale(QLocale::Russian, QLocale::Russia);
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

QString LocaleSettings::DateTimeText(const QDateTime& t) const {
    return QString::fromStdString(exam::DateTimeText(*this, LocalDateTimeOf(t)));
}

}  // namespace station
