#pragma once

#include <QLocale>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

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

// The page of an examination: the station's name, the examinee, the date, the labelled figures,
// the report and both charts, at their normal sizes; texts too wide for the page wrap. Where it
// does not all fit, `newPage` (when given) turns the page and the charts go on the next one.
// `page` is in units of 1/96 inch. Returns the number of pages, 0 when a new page failed.
// `norms`, when given, is the sentence placing the examination in its norm group, printed under
// the examinee.
int PaintReportPages(QPainter& painter, const QRectF& page, const archive::ExamRecord& record,
                     const QLocale& locale = QLocale::system(), const QString& norms = {},
                     const std::function<bool()>& newPage = {});

// Paints the pages on a printer or a PDF writer, already set up for A4. Returns what went wrong,
// empty on success.
QString PrintReport(QPagedPaintDevice& device, const archive::ExamRecord& record,
                    const QLocale& locale = QLocale::system(), const QString& norms = {});

// Writes the page as a PDF file (atomically: an old file is replaced only by a whole new one).
QString WriteReportPdf(const QString& path, const archive::ExamRecord& record,
                       const QLocale& locale = QLocale::system(), const QString& norms = {});

}  // namespace results
