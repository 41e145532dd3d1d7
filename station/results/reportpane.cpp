#include "reportpane.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextOption>
#include <QVBoxLayout>

#include "reportpage.h"
#include "summary.h"

namespace results {

namespace {

// Characters of the report's widest usual line: the header line with a code of about ten and a
// name of about twenty-five characters, and the date and time.
constexpr int UsualReportChars = 80;

}  // namespace

ReportPane::ReportPane(QLocale locale, QWidget* parent) : QWidget(parent), m_locale(std::move(locale)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    // The figures as one paragraph that wraps between them, never inside one: as many on a line
    // as the pane's width holds.
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("Summary"));
    m_summary->setTextFormat(Qt::RichText);
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_summary->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_summary);

    m_extra = new QVBoxLayout;
    m_extra->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_extra);

    m_report = new QPlainTextEdit(this);
    m_report->setObjectName(QStringLiteral("Report"));
    m_report->setReadOnly(true);
    // A line too wide for the pane goes on below, not off the edge: a long name is read whole.
    m_report->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_report->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QFont mono(ReportFontFamily());
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    m_report->setFont(mono);
    layout->addWidget(m_report, 1);
    m_summary->hide();
}

QSize ReportPane::sizeHint() const {
    const QFontMetrics metrics(m_report->font());
    const int frame = 2 * m_report->frameWidth();
    const int margins = static_cast<int>(2 * m_report->document()->documentMargin()) + 2;
    const int bar = m_report->verticalScrollBar()->sizeHint().width();
    return {metrics.horizontalAdvance(QString(UsualReportChars, u'0')) + frame + margins + bar,
            QWidget::sizeHint().height()};
}

void ReportPane::SetRecord(const archive::ExamRecord* record) {
    m_items.clear();
    if (!record) {
        m_summary->hide();
        m_summary->clear();
        m_report->clear();
        return;
    }
    m_items = SummaryOf(*record, m_locale);
    QStringList parts;
    const auto unbroken = [](const QString& text) {
        return text.toHtmlEscaped().replace(u' ', QStringLiteral("&nbsp;"));
    };
    for (const SummaryItem& item : m_items)
        parts << QStringLiteral("<span style=\"color:#555\">%1:</span>&nbsp;<b>%2</b>")
                     .arg(unbroken(item.label), unbroken(item.value));
    m_summary->setText(parts.join(QStringLiteral("&nbsp;&nbsp;&nbsp; ")));
    m_summary->show();
    m_report->setPlainText(ReportLinesOf(*record, m_locale).join(u'\n'));
}

QString ReportPane::SummaryText() const {
    QStringList lines;
    for (const SummaryItem& item : m_items) lines << item.label + QStringLiteral(": ") + item.value;
    return lines.join(u'\n');
}

}  // namespace results
