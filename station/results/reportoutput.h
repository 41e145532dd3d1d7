#pragma once

#include <QLocale>
#include <QString>

#include "station/archive/record.h"

class QWidget;

namespace results {

// The shown examination on paper and in files, as the window's actions do it: each asks the
// psychologist (a print dialog, a file dialog) and says in a box what went wrong.

// A file name in the documents folder for the examination (date, code, number), or for the
// list when there is none.
QString SuggestedFileName(const archive::ExamRecord* record, const QString& extension);

// Asks for a printer and prints the examination's page (with the norms' sentence, when given).
void PrintWithDialog(QWidget* parent, const archive::ExamRecord& record, const QLocale& locale,
                     const QString& norms = {});

// Asks where to save the examination's page as a PDF and writes it. Returns the file written,
// empty when none was.
QString SavePdfWithDialog(QWidget* parent, const archive::ExamRecord& record, const QLocale& locale,
                          const QString& norms = {});

}  // namespace results
