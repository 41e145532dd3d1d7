#include "filenames.h"

#include <QRegularExpression>
#include <QStringList>

namespace archive {

namespace {

bool Invisible(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:  // direction marks and overrides, zero-width characters
        case QChar::Other_Surrogate:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

bool ForbiddenInName(char32_t c) {
    // Separators of every system, and what Windows refuses in a name.
    return c == U'/' || c == U'\\' || c == U':' || c == U'*' || c == U'?' || c == U'"' ||
           c == U'<' || c == U'>' || c == U'|' || QChar::category(c) == QChar::Separator_Space;
}

bool IsDeviceName(const QString& name) {
    // Windows opens a device for these names whatever extension follows them.
    const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QRegularExpression device(
        QStringLiteral("^(CON|PRN|AUX|NUL|CONIN\\$|CONOUT\\$|(COM|LPT)[0-9\u00B9\u00B2\u00B3])$"));
    return device.match(stem).hasMatch();
}

QString TrimDotsAndUnderscores(QString text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && (text[begin] == u'.' || text[begin] == u'_')) ++begin;
    while (end > begin && (text[end - 1] == u'.' || text[end - 1] == u'_')) --end;
    return text.mid(begin, end - begin);
}

}  // namespace

QString FileNameSafeCode(const QString& code) {
    QString safe;
    int kept = 0;
    for (char32_t c : code.normalized(QString::NormalizationForm_C).toUcs4()) {
        if (Invisible(c)) continue;
        if (kept == MaxCodeCharsInFileName) break;
        safe += ForbiddenInName(c) ? QString(u'_') : QString::fromUcs4(&c, 1);
        ++kept;
    }
    static const QRegularExpression dots(QStringLiteral("\\.{2,}"));
    safe.replace(dots, QStringLiteral("_"));
    safe = TrimDotsAndUnderscores(safe);
    if (safe.isEmpty()) return QStringLiteral("без_кода");
    if (IsDeviceName(safe)) safe.prepend(u'_');
    return safe;
}

QString ReportFileName(const QDateTime& identifiedAt, const QString& code, int attempt) {
    QString name = identifiedAt.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + u'_' +
                   FileNameSafeCode(code);
    if (attempt > 1) name += QStringLiteral(" (%1)").arg(attempt);
    return name + QStringLiteral(".txt");
}

}  // namespace archive
