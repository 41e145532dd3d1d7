#pragma once

#include <QLocale>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "station/archive/record.h"

class QPagedPaintDevice;
class QPainter;

namespace results {

// The lines shown as an examination's report: a completed examination's report exactly as it
// was kept; for one that did not reach its time-out, a line saying so and what was recorded, in
// the report's own formats.
QStringList ReportLinesOf(const archive::ExamRecord& record, const QLocale& locale = QLocale::system());

// The date and time of the identification in the regional formats, as the report writes them.
QString IdentifiedText(const archive::ExamRecord& record, const QLocale& locale = QLocale::system());

// A monospace face that holds Cyrillic.
QString ReportFontFamily();

// One A4 page of an examination: the station's name, the examinee, the date, the report and both
// charts. `page` is in units of 1/96 inch.
// `norms`, when given, is the sentence placing the examination in its norm group, printed under
// the examinee.
void PaintReportPage(QPainter& painter, const QRectF& page, const archive::ExamRecord& record,
                     const QLocale& locale = QLocale::system(), const QString& norms = {});

// Paints the page on a printer or a PDF writer, already set up for A4. Returns what went wrong,
// empty on success.
QString PrintReport(QPagedPaintDevice& device, const archive::ExamRecord& record,
                    const QLocale& locale = QLocale::system(), const QString& norms = {});

// Writes the page as a PDF file (atomically: an old file is replaced only by a whole new one).
QString WriteReportPdf(const QString& path, const archive::ExamRecord& record,
                       const QLocale& locale = QLocale::system(), const QString& norms = {});

}  // namespace results
