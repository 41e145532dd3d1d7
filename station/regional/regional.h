#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include "exam/ports.h"

namespace station {

// The locale whose formats the station writes: the system's. A process in the C (POSIX) locale,
// as a session or service started without LANG gets, has no regional formats at all (Qt would
// write its dates as "16 Dec 2026", in English): it gets Russian ones, the station's language.
QLocale RegionalLocale();

// The formats of a locale (by default RegionalLocale()): its short date format, its long time
// format without the time zone, and its decimal separator.
class LocaleSettings final : public exam::RegionalSettings {
public:
    explicit LocaleSettings(QLocale locale = RegionalLocale());
    std::string ShortDate(const exam::LocalDateTime& t) const override;
    std::string LongTime(const exam::LocalDateTime& t) const override;
    std::string DecimalSeparator() const override;

    QString DateFormat() const { return m_dateFormat; }
    QString TimeFormat() const { return m_timeFormat; }
    // A date and time as the report writes them (exam::DateTimeText): the short date, and the
    // long time unless it is midnight to the second.
    QString DateTimeText(const QDateTime& t) const;

private:
    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
};

// A wall-clock reading as the examination takes it.
exam::LocalDateTime LocalDateTimeOf(const QDateTime& t);

// A time format without its time-zone fields ("t"), outside quoted literals.
QString WithoutTimeZone(const QString& format);

}  // namespace station
