#include "systemerror.h"
#include "csvexport.h"

#include <QFileInfo>
#include <QSaveFile>

#include "exam/constants.h"
#include "reportfiles.h"
#include "resultsdatabase.h"

namespace archive {

namespace {

QString DateTimeText(const QDateTime& t) {
    return t.date().toString(Qt::ISODate) + u' ' + t.time().toString(Qt::ISODate);
}

}  // namespace

CsvWriter::CsvWriter(const QLocale& locale)
    : m_locale(locale),
      m_separator(locale.decimalPoint() == QStringLiteral(",") ? u';' : u',') {
    m_locale.setNumberOptions(QLocale::OmitGroupSeparator);
}

QString CsvWriter::Number(double value, int decimals) const {
    return m_locale.toString(value, 'f', decimals);
}

QString CsvWriter::Field(const QString& text) const {
    const bool quote = text.contains(m_separator) || text.contains(u'"') ||
                       text.contains(u'\n') || text.contains(u'\r');
    if (!quote) return text;
    QString escaped = text;
    escaped.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString CsvWriter::TextField(const QString& text) const {
    // A leading apostrophe makes a spreadsheet show the text as it is instead of computing it.
    static const QString formulaStart = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formulaStart.contains(text.front())) return Field(u'\'' + text);
    return Field(text);
}

QByteArray CsvWriter::Line(const QStringList& fields) const {
    return fields.join(m_separator).toUtf8() + "\r\n";
}

QByteArray CsvWriter::Header(const CsvWriter& writer) {
    QStringList fields{QStringLiteral("№"),           QStringLiteral("Дата ПФО"),
                       QStringLiteral("Код"),         QStringLiteral("Имя"),
                       QStringLiteral("Состояние"),   QStringLiteral("T-инструкции, сек"),
                       QStringLiteral("Окончание теста"), QStringLiteral("N+"),
                       QStringLiteral("Ответов"),     QStringLiteral("Tcp, сек"),
                       QStringLiteral("SD, сек"),     QStringLiteral("V, %")};
    for (int k = 1; k <= exam::TaskCount; ++k)
        fields << QStringLiteral("Ответ %1").arg(k) << QStringLiteral("Время %1, сек").arg(k);
    for (QString& f : fields) f = writer.Field(f);
    return writer.Line(fields);
}

QByteArray CsvWriter::Row(const ExamRecord& r) const {
    QStringList fields;
    fields.reserve(12 + 2 * exam::TaskCount);
    fields << QString::number(r.id) << DateTimeText(r.identifiedAt)
           << TextField(r.code) << TextField(r.name) << Field(StatusText(r.status))
           << (r.instructionSeconds ? Number(*r.instructionSeconds, 3) : QString())
           << (r.endTime ? DateTimeText(*r.endTime) : QString());
    // Only a complete examination has a result; an interrupted one never counts as one.
    if (r.score && r.status == ExamStatus::Complete) {
        fields << QString::number(r.score->Correct) << QString::number(r.score->Answered)
               << Number(r.score->MeanSeconds, 3) << Number(r.score->SdSeconds, 3)
               << Number(r.score->VariationPercent, 2);
    } else {
        fields << QString() << QString() << QString() << QString() << QString();
    }
    for (int k = 1; k <= exam::TaskCount; ++k) {
        const exam::TaskResult& t = r.tasks[k];
        fields << (t.Answer == exam::NoAnswer ? QString() : QString::number(t.Answer))
               << Number(t.Seconds, 3);
    }
    return Line(fields);
}

QString ExportCsv(ResultsDatabase* database, const QString& path, const QLocale& locale,
                  int* rows) {
    const CsvWriter writer(locale);
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return SystemErrorText(file.errorString());
    // The export holds examinees' names: readable by the user only unless the user's own file
    // it replaces said otherwise.
    if (!existed) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray chunk = QByteArray("\xEF\xBB\xBF") + CsvWriter::Header(writer);
    QString writeError;
    int count = 0;
    // Each chunk is flushed to the file and checked: a write held back in a buffer would fail
    // only when the file is closed, where it would go unnoticed and an empty or cut file would
    // take the old one's place.
    const auto flush = [&] {
        if (writeError.isEmpty()) writeError = WriteAll(file, chunk);
        chunk.clear();
    };
    QString readError;
    if (database)
        readError = database->ForEach([&](const ExamRecord& record) {
            chunk += writer.Row(record);
            ++count;
            if (chunk.size() > (1 << 20)) flush();
        }, false, false);
    flush();
    if (!readError.isEmpty()) {
        file.cancelWriting();
        return readError;
    }
    if (!writeError.isEmpty()) {
        file.cancelWriting();
        return writeError;
    }
    if (!file.commit()) return SystemErrorText(file.errorString());
    if (rows) *rows = count;
    return {};
}

}  // namespace archive
