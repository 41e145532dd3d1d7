#pragma once

#include <QDate>
#include <QLocale>
#include <QWidget>

class QCalendarWidget;
class QFrame;
class QLineEdit;
class QToolButton;

namespace results {

// Reads a date as people type it: day, month and year in the locale's order, separated by dots,
// slashes, dashes or blanks ("5.3.2024", "05/03/24"), as digits only ("05032024", "050324"),
// or as 2024-03-05. A year of two digits is of this century. Invalid when it is none of these.
QDate ParseTypedDate(const QString& text, const QLocale& locale);

// One end of a range of dates, "любая" while it is open. The date is typed into the field, or
// picked in a calendar that opens at the chosen date, or at the current month while there is
// none; the field's clear button opens the bound again with one click.
class DateBoundEdit final : public QWidget {
    Q_OBJECT
public:
    explicit DateBoundEdit(QLocale locale, QWidget* parent = nullptr);

    // The bound, invalid while it is open ("любая").
    QDate Date() const { return m_date; }
    void SetDate(const QDate& date);
    // True while the field holds text that is no date (shown, and the bound left as it was).
    bool HasTypingError() const { return m_typingError; }

    QLineEdit* Field() const { return m_field; }
    QToolButton* CalendarButton() const { return m_button; }
    // The calendar's popup (made when first opened) and its calendar.
    QCalendarWidget* Calendar() const { return m_calendar; }
    void OpenCalendar();

signals:
    // The bound changed: invalid when it was opened.
    void DateChanged(const QDate& date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Takes what the field holds: a date, nothing (an open bound), or text that is no date.
    // While typing only a whole date with a four-digit year is taken.
    void TakeText(bool finished);
    void Apply(const QDate& date);
    void ShowDate();

    QLocale m_locale;
    QString m_format;
    QDate m_date;
    bool m_typingError = false;
    QLineEdit* m_field = nullptr;
    QToolButton* m_button = nullptr;
    QFrame* m_popup = nullptr;
    QCalendarWidget* m_calendar = nullptr;
};

}  // namespace results
