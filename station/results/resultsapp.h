#pragma once

namespace results {

// The results window: `orvid-figure --results`. Asks for the operator's sign-in first when one
// is set. Returns the program's exit code.
int RunResultsWindow(int argc, char* argv[]);

// `orvid-figure --export-pdf N FILE`: the page of examination N as a PDF file, without a display.
// Returns 0 done, 1 the archive or the file failed, 2 the arguments are wrong.
int ExportPdfCommand(int argc, char* argv[]);

}  // namespace results
