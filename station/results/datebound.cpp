#include "datebound.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace results {

namespace {

// The order of day ('d'), month ('M') and year ('y') in the locale's short date.
std::array<QChar, 3> FieldOrder(const QLocale& locale) {
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    std::array<std::pair<qsizetype, QChar>, 3> at{{{format.indexOf(u'd'), u'd'},
                                                    {format.indexOf(u'M'), u'M'},
                                                    {format.indexOf(u'y'), u'y'}}};
    for (const auto& [index, field] : at)
        if (index < 0) return {u'd', u'M', u'y'};
    std::sort(at.begin(), at.end());
    return {at[0].second, at[1].second, at[2].second};
}

// `fullYearOnly`: a year of two digits is not taken (it may be the start of four).
QDate Parse(const QString& typed, const QLocale& locale, bool fullYearOnly) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return {};
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    if (const QRegularExpressionMatch m = iso.match(text); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());

    static const QRegularExpression separators(QStringLiteral("[./\\-\\s]+"));
    QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    const std::array<QChar, 3> order = FieldOrder(locale);
    if (parts.size() == 1 && (text.size() == 8 || text.size() == 6)) {
        // Digits only: two for the day and the month, the rest for the year.
        const qsizetype yearDigits = text.size() - 4;
        parts.clear();
        qsizetype at = 0;
        for (QChar field : order) {
            const qsizetype n = field == u'y' ? yearDigits : 2;
            parts << text.mid(at, n);
            at += n;
        }
    }
    if (parts.size() != 3) return {};
    int day = 0, month = 0, year = 0;
    for (size_t i = 0; i < 3; ++i) {
        const QString& part = parts[static_cast<qsizetype>(i)];
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0) return {};
        if (order[i] == u'y') {
            if (part.size() == 2 && !fullYearOnly)
                year = 2000 + value;
            else if (part.size() == 4)
                year = value;
            else
                return {};
        } else {
            if (part.size() > 2) return {};
            (order[i] == u'd' ? day : month) = value;
        }
    }
    return QDate(year, month, day);
}

}  // namespace

QDate ParseTypedDate(const QString& text, const QLocale& locale) { return Parse(text, locale, false); }

DateBoundEdit::DateBoundEdit(QLocale locale, QWidget* parent)
    : QWidget(parent), m_locale(std::move(locale)), m_format(m_locale.dateFormat(QLocale::ShortFormat)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("любая"));
    m_field->setClearButtonEnabled(true);
    m_field->setToolTip(QStringLiteral("Дата, например %1; пусто — любая (Alt+↓ — календарь)")
                            .arg(m_locale.toString(QDate::currentDate(), m_format)));
    // Room for a date and the clear button.
    m_field->setMinimumWidth(m_field->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) +
                             m_field->fontMetrics().height() * 2);
    m_field->installEventFilter(this);
    layout->addWidget(m_field, 1);
    m_button = new QToolButton(this);
    m_button->setArrowType(Qt::DownArrow);
    m_button->setToolTip(QStringLiteral("Выбрать дату в календаре"));
    m_button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_button);
    setFocusProxy(m_field);

    connect(m_field, &QLineEdit::textEdited, this, [this] { TakeText(false); });
    connect(m_field, &QLineEdit::editingFinished, this, [this] { TakeText(true); });
    connect(m_button, &QToolButton::clicked, this, &DateBoundEdit::OpenCalendar);
}

void DateBoundEdit::SetDate(const QDate& date) {
    m_typingError = false;
    m_field->setStyleSheet({});
    Apply(date.isValid() ? date : QDate());
    ShowDate();
}

void DateBoundEdit::Apply(const QDate& date) {
    if (date == m_date) return;
    m_date = date;
    emit DateChanged(m_date);
}

void DateBoundEdit::ShowDate() {
    const QString text = m_date.isValid() ? m_locale.toString(m_date, m_format) : QString();
    if (m_field->text() != text) m_field->setText(text);
}

void DateBoundEdit::TakeText(bool finished) {
    const QString text = m_field->text().trimmed();
    const QDate date = Parse(text, m_locale, !finished);
    const bool error = finished && !text.isEmpty() && !date.isValid();
    if (error != m_typingError) {
        m_typingError = error;
        m_field->setStyleSheet(error ? QStringLiteral("QLineEdit { background: #fdecea; color: #8e1b1b; }")
                                     : QString());
        m_field->setToolTip(error ? QStringLiteral("«%1» — не дата: введите, например, %2, или выберите в календаре")
                                        .arg(text, m_locale.toString(QDate::currentDate(), m_format))
                                  : QStringLiteral("Дата, например %1; пусто — любая (Alt+↓ — календарь)")
                                        .arg(m_locale.toString(QDate::currentDate(), m_format)));
    }
    if (text.isEmpty())
        Apply({});
    else if (date.isValid())
        Apply(date);
    // A finished date is shown as the locale writes it.
    if (finished && (date.isValid() || text.isEmpty())) ShowDate();
}

void DateBoundEdit::OpenCalendar() {
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(0, 0, 0, 0);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("Calendar"));
        m_calendar->setLocale(m_locale);
        m_calendar->setFirstDayOfWeek(m_locale.firstDayOfWeek());
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->installEventFilter(this);
        layout->addWidget(m_calendar);
        const auto pick = [this](QDate date) {
            m_popup->hide();
            SetDate(date);
            m_field->setFocus();
        };
        connect(m_calendar, &QCalendarWidget::clicked, this, pick);
        connect(m_calendar, &QCalendarWidget::activated, this, pick);
    }
    // At the chosen date; with none, at today's month.
    const QDate at = m_date.isValid() ? m_date : QDate::currentDate();
    m_calendar->setSelectedDate(at);
    m_calendar->setCurrentPage(at.year(), at.month());
    m_popup->adjustSize();
    QPoint where = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        where.setX(std::clamp(where.x(), room.left(), std::max(room.left(), room.right() - m_popup->width())));
        if (where.y() + m_popup->height() > room.bottom()) where.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
    }
    m_popup->move(where);
    m_popup->show();
    m_calendar->setFocus();
}

bool DateBoundEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_field &&
            (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)))) {
            OpenCalendar();
            return true;
        }
        if (watched == m_calendar && key->key() == Qt::Key_Escape) {
            m_popup->hide();
            m_field->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace results
