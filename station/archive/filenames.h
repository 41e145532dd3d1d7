#pragma once

#include <QDateTime>
#include <QString>

namespace archive {

// At most this many characters of the examinee's code go into a file name.
inline constexpr int MaxCodeCharsInFileName = 40;

// The examinee's code as a part of a file name that it can never turn into another path: no
// separators or characters that some system forbids, no "..", no controls or invisible
// direction marks, no device name such as CON or NUL, at most MaxCodeCharsInFileName
// characters, never empty.
QString FileNameSafeCode(const QString& code);

// "2024-03-15_10-12-24_К-25.txt"; from the second attempt on, "2024-03-15_10-12-24_К-25 (2).txt".
QString ReportFileName(const QDateTime& identifiedAt, const QString& code, int attempt = 1);

}  // namespace archive
