#pragma once

#include <QString>

namespace results {

// The results window: `orvid-figure --results`, in the application object the command line has
// made. Asks for the operator's sign-in first when one is set. Returns the program's exit code.
int RunResultsWindow();

// `orvid-figure --export-pdf N FILE`: the page of examination N (`number` as typed) as a PDF
// file, without a display. Returns 0 done, 1 the archive or the file failed, 2 N is not a number
// of an examination.
int ExportPdfCommand(const QString& number, const QString& file);

}  // namespace results
