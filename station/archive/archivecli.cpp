#include "archivecli.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <vector>

#include "csvexport.h"
#include "exam/constants.h"
#include "exam/format.h"
#include "resultsdatabase.h"
#include "station/regional/regional.h"
#include "upkeep.h"

namespace archive {

namespace {

constexpr int MaxColumnChars = 32;

}  // namespace

// Text typed at the station goes to a terminal: controls and invisible direction marks could
// move the cursor or reorder what the reader sees, so they are shown as a replacement mark.
QString Printable(const QString& text) {
    QString shown;
    for (char32_t c : text.toUcs4()) {
        const auto category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            shown += QChar(QChar::ReplacementCharacter);
        else
            shown += QString::fromUcs4(&c, 1);
    }
    return shown;
}

namespace {

qsizetype Width(const QString& text) { return text.toUcs4().size(); }

QString Cell(const QString& text, qsizetype width, bool right = false) {
    QString cut = text;
    if (Width(cut) > MaxColumnChars) {
        const auto chars = cut.toUcs4();
        cut = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), MaxColumnChars - 1) + QChar(0x2026);
    }
    const QString pad(width - Width(cut), u' ');
    return right ? pad + cut : cut + pad;
}

int OpenForReading(ResultsDatabase& db, const ArchiveConfig& config, QTextStream& err,
                   bool* missing) {
    *missing = !QFileInfo::exists(config.databasePath);
    if (*missing) return 0;
    if (const QString error = db.Open(config.databasePath, ResultsDatabase::Mode::ReadOnly);
        !error.isEmpty()) {
        err << QStringLiteral("Не удалось открыть базу результатов «%1»: %2.\n")
                   .arg(QDir::toNativeSeparators(config.databasePath), error);
        return 1;
    }
    return 0;
}

}  // namespace

// A date and time as the report writes them: the locale's short date, a blank and its long time
// (without a time zone); the time left out when it is midnight to the second.
QString DateText(const QDateTime& t, const QLocale& locale) {
    return station::LocaleSettings(locale).DateTimeText(t);
}

QStringList ListHeading() {
    return {QStringLiteral("№"),         QStringLiteral("Дата ПФО"), QStringLiteral("Код"),
            QStringLiteral("Имя"),       QStringLiteral("Состояние"), QStringLiteral("N+"),
            QStringLiteral("Ответов")};
}

QStringList ListRow(const ExamRecord& r, const QLocale& locale) {
    const bool scored = r.status == ExamStatus::Complete && r.score;
    return {QString::number(r.id), DateText(r.identifiedAt, locale), Printable(r.code),
            Printable(r.name), StatusText(r.status),
            scored ? QString::number(r.score->Correct) : QStringLiteral("-"),
            scored ? QString::number(r.score->Answered) : QStringLiteral("-")};
}

void PrintListing(const QStringList& heading, const std::vector<QStringList>& rows,
                  const std::function<bool(qsizetype)>& rightAligned, QTextStream& out) {
    std::vector<qsizetype> widths;
    for (const QString& h : heading) widths.push_back(Width(h));
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[i] = std::max<qsizetype>(widths[i], std::min<qsizetype>(Width(row[i]), MaxColumnChars));
    const auto print = [&](const QStringList& row) {
        QStringList cells;
        for (qsizetype i = 0; i < row.size(); ++i)
            cells << Cell(row[i], widths[i], rightAligned(i));
        out << cells.join(QStringLiteral("  ")).trimmed() << '\n';
    };
    print(heading);
    for (const QStringList& row : rows) print(row);
    if (rows.empty()) out << QStringLiteral("Обследований нет.\n");
}

namespace {

int List(const ArchiveConfig& config, const QLocale& locale, QTextStream& out, QTextStream& err) {
    ResultsDatabase db;
    bool missing = false;
    if (const int code = OpenForReading(db, config, err, &missing); code != 0) return code;
    std::vector<QStringList> rows;
    if (!missing) {
        const QString error = db.ForEach([&](const ExamRecord& r) { rows.push_back(ListRow(r, locale)); }, false);
        if (!error.isEmpty()) {
            err << QStringLiteral("Не удалось прочитать базу результатов «%1»: %2.\n")
                       .arg(QDir::toNativeSeparators(config.databasePath), error);
            return 1;
        }
    }
    PrintListing(ListHeading(), rows, [](qsizetype i) { return i == 0 || i >= 5; }, out);
    PrintFallbackExaminations(config, out);
    return 0;
}

int Show(const QString& number, const ArchiveConfig& config, const QLocale& locale,
         QTextStream& out, QTextStream& err) {
    bool ok = false;
    const qint64 id = number.toLongLong(&ok);
    if (!ok || id <= 0) {
        err << QStringLiteral("Номер обследования должен быть целым числом больше нуля: «%1».\n")
                   .arg(Printable(number));
        return 2;
    }
    ResultsDatabase db;
    bool missing = false;
    if (const int code = OpenForReading(db, config, err, &missing); code != 0) return code;
    std::optional<ExamRecord> record;
    if (!missing) {
        if (const QString error = db.Load(id, record); !error.isEmpty()) {
            err << QStringLiteral("Не удалось прочитать базу результатов «%1»: %2.\n")
                       .arg(QDir::toNativeSeparators(config.databasePath), error);
            return 1;
        }
    }
    if (!record) {
        err << QStringLiteral("Обследования №%1 в базе нет.\n").arg(id);
        return 1;
    }
    ShowRecord(*record, locale, out);
    return 0;
}

}  // namespace

void ShowRecord(const ExamRecord& r, const QLocale& locale, QTextStream& out) {
    const ExamRecord* record = &r;
    const qint64 id = r.id;
    if (record->status == ExamStatus::Complete) {
        for (const QString& line : record->report) out << Printable(line) << '\n';
        return;
    }
    // No report exists for an examination left before its time-out; what was recorded is shown
    // so that the psychologist sees how far it went.
    out << (record->status == ExamStatus::Interrupted
                ? QStringLiteral("Обследование №%1 прервано до окончания теста; результата нет.\n")
                : QStringLiteral("Обследование №%1 не закончено; результата нет.\n"))
               .arg(id);
    out << QStringLiteral("Код: %1  Имя: %2  Дата ПФО: %3\n")
               .arg(Printable(record->code), Printable(record->name),
                    DateText(record->identifiedAt, locale));
    const std::string separator = locale.decimalPoint().toStdString();
    if (record->instructionSeconds)
        out << QString::fromStdString("T-инструкции " +
                                      exam::FormatFixed(*record->instructionSeconds, 7, 0, separator) +
                                      " сек")
            << '\n';
    out << QString::fromStdString(exam::PadLeft("Ответ", 5) + exam::PadLeft("Время", 11) +
                                  exam::PadLeft("Ключ", 6) + exam::PadLeft("N", 11))
        << '\n';
    for (int k = 1; k <= exam::TaskCount; ++k) {
        const exam::TaskResult& t = record->tasks[k];
        out << QString::fromStdString(exam::FormatInt(t.Answer, 5) +
                                      exam::FormatFixed(t.Seconds, 11, 2, separator) +
                                      exam::FormatInt(exam::AnswerKey[k], 6))
            << Cell(TaskMark(k, t.Answer), 6, true)
            << QString::fromStdString(exam::FormatInt(k, 5)) << '\n';
    }
}

namespace {

int Export(const QString& file, const ArchiveConfig& config, const QLocale& locale,
           QTextStream& out, QTextStream& err) {
    ResultsDatabase db;
    bool missing = false;
    if (const int code = OpenForReading(db, config, err, &missing); code != 0) return code;
    int rows = 0;
    // With no archive yet there is nothing to export but the heading.
    const QString error = ExportCsv(missing ? nullptr : &db, file, locale, &rows);
    return ReportExport(file, error, rows, out, err);
}

}  // namespace

int ReportExport(const QString& file, const QString& error, int rows, QTextStream& out,
                 QTextStream& err) {
    if (!error.isEmpty()) {
        err << QStringLiteral("Не удалось выгрузить обследования в файл «%1»: %2.\n")
                   .arg(QDir::toNativeSeparators(file), error);
        return 1;
    }
    out << QStringLiteral("Выгружено обследований: %1 в файл «%2».\n")
               .arg(rows)
               .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
    return 0;
}

int RunArchiveCommand(ArchiveCommand command, const QString& value) {
    QTextStream out(stdout), err(stderr);
    return RunArchiveCommand(command, value, LoadArchiveConfig(), station::RegionalLocale(), out, err);
}

int RunArchiveCommand(ArchiveCommand command, const QString& value, const ArchiveConfig& config,
                      const QLocale& locale, QTextStream& out, QTextStream& err) {
    switch (command) {
        case ArchiveCommand::List:
            return List(config, locale, out, err);
        case ArchiveCommand::Show:
            return Show(value, config, locale, out, err);
        case ArchiveCommand::ExportCsv:
            return Export(value, config, locale, out, err);
    }
    return 2;
}

}  // namespace archive
