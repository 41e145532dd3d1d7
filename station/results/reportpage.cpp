#include "reportpage.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "charts.h"
#include "examprogress.h"
#include "exam/constants.h"
#include "exam/report.h"
#include "summary.h"
#include "station/regional/regional.h"

namespace results {

namespace {

constexpr double PageDpi = 96.0;

exam::LocalDateTime LocalOf(const QDateTime& t) {
    const QDate d = t.date();
    const QTime c = t.time();
    return {d.year(), d.month(), d.day(), c.hour(), c.minute(), c.second(), c.msec()};
}

QString FirstFamily(const QStringList& wanted, QFontDatabase::SystemFont fallback) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : wanted)
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    return QFontDatabase::systemFont(fallback).family();
}

QString TextFontFamily() {
    return FirstFamily({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                        QStringLiteral("Arial")},
                       QFontDatabase::GeneralFont);
}

QFont PixelFont(const QString& family, double pixels, bool bold = false) {
    QFont f(family);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    f.setBold(bold);
    return f;
}

}  // namespace

QString ReportFontFamily() {
    return FirstFamily({QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"),
                        QStringLiteral("Courier New")},
                       QFontDatabase::FixedFont);
}

QString IdentifiedText(const archive::ExamRecord& record, const QLocale& locale) {
    const station::LocaleSettings regional(locale);
    return QString::fromStdString(exam::DateTimeText(regional, LocalOf(record.identifiedAt)));
}

QStringList ReportLinesOf(const archive::ExamRecord& record, const QLocale& locale) {
    if (record.status == archive::ExamStatus::Complete && !record.report.isEmpty())
        return record.report;
    QStringList lines;
    if (record.status == archive::ExamStatus::Interrupted)
        lines << QStringLiteral("Обследование прервано до окончания теста; результата нет.");
    else if (record.status == archive::ExamStatus::InProgress)
        lines << QStringLiteral("Обследование идёт; результата пока нет.");
    const station::LocaleSettings regional(locale);
    exam::ReportLines report;
    exam::WriteReportHeader(report, regional, record.code.toStdString(), record.name.toStdString(),
                            LocalOf(record.identifiedAt));
    if (record.instructionSeconds) exam::WriteInstructionTime(report, regional, *record.instructionSeconds);
    for (const std::string& line : report) lines << QString::fromStdString(line);
    if (!record.instructionSeconds) {
        lines << QStringLiteral("Тест не начат.");
        return lines;
    }
    lines << (record.status == archive::ExamStatus::InProgress
                  ? QStringLiteral("Записано к этой минуте:")
                  : QStringLiteral("Записано до прерывания:"));
    // The task table of the report's result block: its heading and the 20 task rows.
    exam::ReportLines block;
    exam::WriteResultBlock(block, regional, exam::TestScore{}, record.tasks);
    const size_t table = static_cast<size_t>(exam::TaskCount) + 1;
    const bool outcomes = OutcomesShown(record);
    for (size_t i = block.size() - std::min(block.size(), table); i < block.size(); ++i) {
        QString line = QString::fromStdString(block[i]);
        if (!outcomes) {
            // Progress only: the key's and the mark's columns (12 characters before the task's
            // number, 5) stay blank, and so does the key's heading.
            if (i + table == block.size())
                line.replace(QStringLiteral("Ключ"), QStringLiteral("    "));
            else if (line.size() >= 17)
                line.replace(line.size() - 17, 12, QString(12, u' '));
        }
        lines << line;
    }
    return lines;
}

namespace {

// A paragraph laid out in lines no wider than `width`, the lines after the first indented by
// `indent`: broken at blanks where it can and anywhere where it must (a name may be one word of
// three hundred letters). Returns the height it takes.
double LayOut(QTextLayout& layout, double width, double indent) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    double y = 0;
    layout.beginLayout();
    for (bool first = true;; first = false) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        const double x = first ? 0 : std::min(indent, width / 2);
        line.setLineWidth(width - x);
        line.setLeadingIncluded(true);
        line.setPosition(QPointF(x, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

// Where the next block goes down the page, and a new page when a block does not fit below.
class PageFlow {
public:
    PageFlow(const QRectF& page, std::function<bool()> newPage)
        : m_page(page), m_newPage(std::move(newPage)), m_y(page.top()) {}

    double Y() const { return m_y; }
    double Left() const { return m_page.left(); }
    double Width() const { return m_page.width(); }
    double Bottom() const { return m_page.bottom(); }
    double Room() const { return m_page.bottom() - m_y; }
    void Advance(double height) { m_y += height; }
    int Pages() const { return m_pages; }
    bool Failed() const { return m_failed; }

    // True when `height` fits below; otherwise the page is turned, if there is a next one.
    bool Fits(double height) {
        if (m_y + height <= m_page.bottom() + 0.01 || m_y <= m_page.top() + 0.01) return true;
        return NextPage();
    }
    bool NextPage() {
        if (!m_newPage || !m_newPage()) {
            m_failed = m_failed || static_cast<bool>(m_newPage);
            return false;
        }
        ++m_pages;
        m_y = m_page.top();
        return true;
    }

private:
    QRectF m_page;
    std::function<bool()> m_newPage;
    double m_y;
    int m_pages = 1;
    bool m_failed = false;
};

// Draws a wrapped paragraph at the flow's place, on the next page when it does not fit below.
void Paragraph(QPainter& p, PageFlow& flow, const QString& text, const QFont& font, double indent = 0,
               const QList<QTextLayout::FormatRange>& formats = {}) {
    QTextLayout layout(text, font, p.device());
    layout.setFormats(formats);
    const double height = LayOut(layout, flow.Width(), indent);
    flow.Fits(height);
    layout.draw(&p, QPointF(flow.Left(), flow.Y()));
    flow.Advance(height);
}

// One line with a text on the left and one on the right; the left one is cut with "…" where the
// two would meet.
double TwoSided(QPainter& p, double y, const QRectF& page, const QFont& leftFont, const QString& left,
                const QFont& rightFont, const QString& right) {
    const QFontMetricsF leftMetrics(leftFont, p.device());
    const QFontMetricsF rightMetrics(rightFont, p.device());
    const double height = std::max(leftMetrics.height(), rightMetrics.height());
    const double rightWidth = rightMetrics.horizontalAdvance(right);
    p.setFont(rightFont);
    p.drawText(QRectF(page.left(), y, page.width(), height), Qt::AlignRight | Qt::AlignVCenter, right);
    p.setFont(leftFont);
    const double room = std::max(0.0, page.width() - rightWidth - rightMetrics.averageCharWidth() * 2);
    p.drawText(QRectF(page.left(), y, room, height), Qt::AlignLeft | Qt::AlignVCenter,
               leftMetrics.elidedText(left, Qt::ElideRight, room));
    return height;
}

// The smallest height of a chart on paper, and the gap between blocks.
constexpr double MinChartHeight = 170;
constexpr double MaxChartHeight = 340;
constexpr double Gap = 12;

}  // namespace

int PaintReportPages(QPainter& p, const QRectF& page, const archive::ExamRecord& record,
                     const QLocale& locale, const QString& norms, const std::function<bool()>& newPage) {
    p.save();
    const QString family = TextFontFamily();
    PageFlow flow(page, newPage);
    p.setPen(Qt::black);
    const QFont title = PixelFont(family, 17, true);
    const QFont text = PixelFont(family, 13);
    flow.Advance(TwoSided(p, flow.Y(), page, title,
                          QStringLiteral("ORVID-Figure — тест пространственного мышления «Фигуры»"), text,
                          QStringLiteral("№ %1").arg(record.id)) *
                 1.3);
    // The examinee at the normal size, wrapped however long the name and the code are.
    Paragraph(p, flow, QStringLiteral("Обследуемый: %1, код %2").arg(record.name, record.code), text,
              QFontMetricsF(text, p.device()).averageCharWidth() * 2);
    flow.Advance(3);
    flow.Advance(TwoSided(p, flow.Y(), page, text, QStringLiteral("Дата: %1").arg(IdentifiedText(record, locale)),
                          text, QStringLiteral("Состояние: %1").arg(archive::StatusText(record.status))) *
                 1.3);
    if (!norms.isEmpty()) {
        Paragraph(p, flow, norms, PixelFont(family, 13, true));
        flow.Advance(6);
    }
    p.setPen(QPen(Qt::darkGray, 0.75));
    p.drawLine(QPointF(page.left(), flow.Y()), QPointF(page.right(), flow.Y()));
    p.setPen(Qt::black);
    flow.Advance(8);

    // The figures with their names, for a reader who does not know the report's lines.
    QString summary;
    QList<QTextLayout::FormatRange> bold;
    QTextCharFormat strong;
    strong.setFontWeight(QFont::Bold);
    for (const SummaryItem& item : SummaryOf(record, locale)) {
        if (!summary.isEmpty()) summary += QStringLiteral(";   ");
        summary += item.label + QStringLiteral(": ");
        bold.append({static_cast<int>(summary.size()), static_cast<int>(item.value.size()), strong});
        summary += item.value;
    }
    Paragraph(p, flow, summary, PixelFont(family, 12), 0, bold);
    flow.Advance(8);

    // The report as it was kept, in a monospace face at its normal size; a line wider than the
    // page goes on in the next line, indented.
    const QFont reportFont = PixelFont(ReportFontFamily(), 12);
    const double indent = QFontMetricsF(reportFont, p.device()).horizontalAdvance(QStringLiteral("    "));
    for (const QString& line : ReportLinesOf(record, locale)) Paragraph(p, flow, line, reportFont, indent);

    // Both charts below the report, or both on the next page when they do not fit.
    flow.Advance(Gap);
    if (flow.Room() < 2 * MinChartHeight + Gap && flow.NextPage()) {
        const QFont small = PixelFont(family, 11);
        Paragraph(p, flow,
                  QStringLiteral("№ %1, продолжение: графики обследования").arg(record.id), small);
        flow.Advance(Gap);
    }
    const double each = std::clamp((flow.Room() - Gap) / 2, std::min(MinChartHeight, flow.Room()), MaxChartHeight);
    const QFont chartFont = PixelFont(family, 11);
    PaintTaskTimes(p, QRectF(page.left(), flow.Y(), page.width(), each), chartFont, record);
    flow.Advance(each + Gap);
    PaintPath(p, QRectF(page.left(), flow.Y(), page.width(), std::min(each, std::max(0.0, flow.Room()))),
              chartFont, record);
    p.restore();
    return flow.Failed() ? 0 : flow.Pages();
}

QString PrintReport(QPagedPaintDevice& device, const archive::ExamRecord& record,
                    const QLocale& locale, const QString& norms) {
    QPainter painter;
    if (!painter.begin(&device)) return QStringLiteral("страницу не удалось начать");
    // Everything is laid out in 1/96 inch and scaled to the device.
    const double sx = device.logicalDpiX() / PageDpi;
    const double sy = device.logicalDpiY() / PageDpi;
    painter.scale(sx, sy);
    const int pages = PaintReportPages(painter, QRectF(0, 0, device.width() / sx, device.height() / sy), record,
                                       locale, norms, [&device] { return device.newPage(); });
    if (!painter.end()) return QStringLiteral("страницу не удалось закончить");
    if (pages == 0) return QStringLiteral("следующую страницу не удалось начать");
    return {};
}

QString WriteReportPdf(const QString& path, const archive::ExamRecord& record, const QLocale& locale,
                       const QString& norms) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("ORVID-Figure"));
        writer.setTitle(QStringLiteral("Результаты теста «Фигуры»: %1, код %2").arg(record.name, record.code));
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        if (QString error = PrintReport(writer, record, locale, norms); !error.isEmpty()) {
            file.cancelWriting();
            return error;
        }
    }
    if (!file.commit()) return file.errorString();
    return {};
}

}  // namespace results
