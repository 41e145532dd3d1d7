#include "reportpage.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

#include "charts.h"
#include "exam/constants.h"
#include "exam/report.h"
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
    for (size_t i = block.size() - std::min(block.size(), table); i < block.size(); ++i)
        lines << QString::fromStdString(block[i]);
    return lines;
}

void PaintReportPage(QPainter& p, const QRectF& page, const archive::ExamRecord& record,
                     const QLocale& locale) {
    p.save();
    const QString family = TextFontFamily();
    double y = page.top();
    const auto textLine = [&](const QString& text, double pixels, bool bold, Qt::Alignment align) {
        const QFont font = PixelFont(family, pixels, bold);
        p.setFont(font);
        const double height = QFontMetricsF(font, p.device()).height();
        p.drawText(QRectF(page.left(), y, page.width(), height), align | Qt::AlignVCenter, text);
        return height;
    };
    p.setPen(Qt::black);
    textLine(QStringLiteral("ORVID-Figure — тест пространственного мышления «Фигуры»"), 17, true,
             Qt::AlignLeft);
    y += textLine(QStringLiteral("№ %1").arg(record.id), 13, false, Qt::AlignRight) * 1.5;
    y += textLine(QStringLiteral("Обследуемый: %1, код %2").arg(record.name, record.code), 13, false,
                  Qt::AlignLeft) * 1.15;
    textLine(QStringLiteral("Дата: %1").arg(IdentifiedText(record, locale)), 13, false, Qt::AlignLeft);
    y += textLine(QStringLiteral("Состояние: %1").arg(archive::StatusText(record.status)), 13, false,
                  Qt::AlignRight) * 1.3;
    p.setPen(QPen(Qt::darkGray, 0.75));
    p.drawLine(QPointF(page.left(), y), QPointF(page.right(), y));
    y += 10;

    // The report in a monospace face, as large as fits beside room for both charts.
    const QStringList lines = ReportLinesOf(record, locale);
    const double chartHeight = std::max(200.0, page.height() * 0.23);
    const double room = page.bottom() - y - 2 * chartHeight - 24;
    const QString mono = ReportFontFamily();
    double pixels = 12;
    for (; pixels > 5; pixels -= 0.5) {
        const QFontMetricsF m(PixelFont(mono, pixels), p.device());
        double widest = 0;
        for (const QString& line : lines) widest = std::max(widest, m.horizontalAdvance(line));
        if (widest <= page.width() && m.lineSpacing() * static_cast<double>(lines.size()) <= room) break;
    }
    const QFont reportFont = PixelFont(mono, pixels);
    const QFontMetricsF metrics(reportFont, p.device());
    p.setFont(reportFont);
    p.setPen(Qt::black);
    for (const QString& line : lines) {
        p.drawText(QPointF(page.left(), y + metrics.ascent()), line);
        y += metrics.lineSpacing();
    }

    // Both charts share what is left of the page.
    y += 12;
    const double each = std::max(chartHeight, (page.bottom() - y - 12) / 2);
    const QFont chartFont = PixelFont(family, 11);
    PaintTaskTimes(p, QRectF(page.left(), y, page.width(), each), chartFont, record);
    y += each + 12;
    PaintPath(p, QRectF(page.left(), y, page.width(), std::min(each, page.bottom() - y)), chartFont,
              record);
    p.restore();
}

QString PrintReport(QPagedPaintDevice& device, const archive::ExamRecord& record,
                    const QLocale& locale) {
    QPainter painter;
    if (!painter.begin(&device)) return QStringLiteral("страницу не удалось начать");
    // Everything is laid out in 1/96 inch and scaled to the device.
    const double sx = device.logicalDpiX() / PageDpi;
    const double sy = device.logicalDpiY() / PageDpi;
    painter.scale(sx, sy);
    PaintReportPage(painter, QRectF(0, 0, device.width() / sx, device.height() / sy), record, locale);
    if (!painter.end()) return QStringLiteral("страницу не удалось закончить");
    return {};
}

QString WriteReportPdf(const QString& path, const archive::ExamRecord& record, const QLocale& locale) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("ORVID-Figure"));
        writer.setTitle(QStringLiteral("Результаты теста «Фигуры»: %1, код %2").arg(record.name, record.code));
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        if (QString error = PrintReport(writer, record, locale); !error.isEmpty()) {
            file.cancelWriting();
            return error;
        }
    }
    if (!file.commit()) return file.errorString();
    return {};
}

}  // namespace results
