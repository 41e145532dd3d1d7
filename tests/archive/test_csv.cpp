/*
 * Checks the CSV export from end to end. An archive records one completed and one interrupted
 * examination, the database is exported under several locales, and Python's csv module reads the
 * file back, so that a reader independent of the exporter judges the quoting. The archive lives in
 * a block of its own, which ends before the database is opened read-only for the export. Smaller
 * tests look at the quoting of single fields and at the error for a path that cannot be written.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "archivefixture.h"
#include "examfakes.h"
#include "station/archive/csvexport.h"

namespace archivetest {
namespace {

// Reads a CSV file with Python's csv module and gives back its rows.
std::vector<QStringList> ReadWithPython(const QString& path, QChar separator) {
    QProcess python;
    // strict=True makes the reader raise on malformed quoting, which shows as a non-zero exit
    // code. newline='' keeps line breaks inside quoted fields as they were written, and utf-8-sig
    // drops the byte order mark, which would otherwise stick to the first heading. json.dumps
    // escapes non-ASCII letters by default, so the encoding of the pipe does not matter.
    python.start(QStringLiteral(PYTHON3),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                 "    rows = list(csv.reader(f, delimiter=sys.argv[2], strict=True))\n"
                                 "sys.stdout.write(json.dumps(rows))\n"),
                  path, QString(separator)});
    // EXPECT and not ASSERT, because the fatal macros can only be used in functions returning
    // void. If Python printed no JSON, the result is simply empty, and the caller's check for
    // three rows stops the test.
    EXPECT_TRUE(python.waitForFinished(30'000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    std::vector<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue& field : row.toArray()) fields << field.toString();
        rows.push_back(fields);
    }
    return rows;
}

// The marks the export must choose for a locale. With a decimal comma the separator is a
// semicolon, so fractions need no quoting.
struct LocaleCase {
    const char* label;
    QLocale::Language language;
    QLocale::Territory territory;
    QChar separator;
    QChar decimal;
};

class CsvExport : public ArchiveTest, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(CsvExport, RoundTripsThroughARealCsvReader) {
    const LocaleCase& c = GetParam();
    {
        archive::ResultsArchive archive(config, Collect());
        archive.Start();
        ExamRig complete(&archive);
        complete.RunWorkedExample();
        // An interrupted examination whose fields need quoting, a code a spreadsheet would
        // compute, and an instruction time above a thousand seconds.
        ExamRig interrupted(&archive);
        interrupted.Identify("=1+2", "Иванов; \"Ваня\",\nИ.И.");
        interrupted.StartTest(1'234'500);
        interrupted.Answer(3);
        // Task 1 gets answer 3 and 2'000 ms, read back below as 3 and 2.000. Closing without a
        // time-out is what leaves the record interrupted.
        interrupted.Next(2'000);
        interrupted.Close();
        ASSERT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
    }
    {
        // The station now turns a line break typed into a name into a blank; a name kept before
        // it did so may still hold one, and the export must quote it.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("csv-raw"));
        raw.setDatabaseName(config.databasePath);
        ASSERT_TRUE(raw.open());
        QSqlQuery q(raw);
        // The code is stored as typed, without the apostrophe the export puts before it, so the
        // plain =1+2 finds the row.
        ASSERT_TRUE(q.prepare(QStringLiteral("UPDATE examination SET name = ? WHERE code = '=1+2'")));
        q.addBindValue(QStringLiteral("Иванов; \"Ваня\",\nИ.И."));
        ASSERT_TRUE(q.exec());
        EXPECT_EQ(q.numRowsAffected(), 1);
        // removeDatabase wants no query or connection object still in use: the empty query lets go
        // of the statement, and the end of the block drops the connection object.
        q = QSqlQuery();
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("csv-raw"));
    archive::ResultsDatabase db;
    ASSERT_TRUE(db.Open(config.databasePath, archive::ResultsDatabase::Mode::ReadOnly).isEmpty());
    const QString path = dir.filePath(QStringLiteral("export.csv"));
    int rows = 0;
    // The count is of examinations, without the heading: 2 here, against 3 rows read back.
    const QString error = archive::ExportCsv(db, path, QLocale(c.language, c.territory), &rows);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(rows, 2);

    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().startsWith("\xEF\xBB\xBF")) << "a byte order mark";

    const auto table = ReadWithPython(path, c.separator);
    ASSERT_EQ(table.size(), 3u);
    // 12 general columns, then an answer and a time for each task: 12 + 2 * 20 = 52, so the last
    // index is 51.
    for (const QStringList& row : table) EXPECT_EQ(row.size(), 12 + 2 * exam::TaskCount);
    const auto dec = [&](QString number) { return number.replace(u'.', c.decimal); };

    const QStringList& head = table[0];
    EXPECT_EQ(head[2], QStringLiteral("Код"));
    EXPECT_EQ(head[12], QStringLiteral("Ответ 1"));
    EXPECT_EQ(head[51], QStringLiteral("Время 20, сек"));

    const QStringList& worked = table[1];
    EXPECT_EQ(worked.mid(0, 12),
              QStringList({QStringLiteral("1"), QStringLiteral("2024-03-15 10:12:24"),
                           QStringLiteral("К-25"), QStringLiteral("Тестовый Т.Т."),
                           QStringLiteral("завершено"), dec(QStringLiteral("183.462")),
                           QStringLiteral("2024-03-15 10:22:27"), QStringLiteral("11"),
                           QStringLiteral("15"), dec(QStringLiteral("21.889")), dec(QStringLiteral("7.016")), dec(QStringLiteral("32.05"))}));
    // Task k has its answer in column 10 + 2k and its time in 11 + 2k: task 1 in 12 and 13, task
    // 20 in 50 and 51. A task without an answer gives an empty field.
    for (int k = 1; k <= exam::TaskCount; ++k) {
        const int answer = WorkedExample::Answers[k];
        EXPECT_EQ(worked[10 + 2 * k], answer == exam::NoAnswer ? QString() : QString::number(answer)) << k;
        EXPECT_EQ(worked[11 + 2 * k],
                  dec(QString::number(static_cast<double>(WorkedExample::TaskMs[k]) / 1000.0, 'f', 3)))
            << k;
    }

    const QStringList& cut = table[2];
    // The apostrophe keeps a spreadsheet from reading the code as a formula.
    EXPECT_EQ(cut[2], QStringLiteral("'=1+2"));
    EXPECT_EQ(cut[3], QStringLiteral("Иванов; \"Ваня\",\nИ.И."));
    EXPECT_EQ(cut[4], QStringLiteral("прервано"));
    EXPECT_EQ(cut[5], dec(QStringLiteral("1234.500"))) << "no thousands separator";
    for (int i = 7; i < 12; ++i) EXPECT_TRUE(cut[i].isEmpty()) << "an interrupted examination has no result";
    EXPECT_EQ(cut[12], QStringLiteral("3"));
    EXPECT_EQ(cut[13], dec(QStringLiteral("2.000")));
}

INSTANTIATE_TEST_SUITE_P(
    Locales, CsvExport,
    ::testing::Values(LocaleCase{"Russian", QLocale::Russian, QLocale::Russia, u';', u','},
                      LocaleCase{"German", QLocale::German, QLocale::Germany, u';', u','},
                      LocaleCase{"English", QLocale::English, QLocale::UnitedStates, u',', u'.'}),
    [](const ::testing::TestParamInfo<LocaleCase>& p) { return std::string(p.param.label); });

// Under the Russian locale the separator is a semicolon, so a comma passes unquoted. TextField
// puts its apostrophe in before the quoting, so it ends up inside the quotes; the hyphen in К-25
// is not the first character and stays as it is.
TEST(CsvField, QuotesOnlyWhatNeedsIt) {
    const archive::CsvWriter w(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(w.Field(QStringLiteral("a,b")), QStringLiteral("a,b"));
    EXPECT_EQ(w.Field(QStringLiteral("a;b")), QStringLiteral("\"a;b\""));
    EXPECT_EQ(w.Field(QStringLiteral("say \"hi\"")), QStringLiteral("\"say \"\"hi\"\"\""));
    EXPECT_EQ(w.Field(QStringLiteral("a\r\nb")), QStringLiteral("\"a\r\nb\""));
    EXPECT_EQ(w.TextField(QStringLiteral("-5")), QStringLiteral("'-5"));
    EXPECT_EQ(w.TextField(QStringLiteral("@x;y")), QStringLiteral("\"'@x;y\""));
    EXPECT_EQ(w.TextField(QStringLiteral("К-25")), QStringLiteral("К-25"));
}

TEST_F(ArchiveTest, ExportToAnUnwritablePlaceSaysWhy) {
    {
        // Starting an archive makes the database, so the read-only open below succeeds and the
        // missing folder is what makes the export fail.
        archive::ResultsArchive archive(config, Collect());
        archive.Start();
    }
    archive::ResultsDatabase db;
    ASSERT_TRUE(db.Open(config.databasePath, archive::ResultsDatabase::Mode::ReadOnly).isEmpty());
    const QString error = archive::ExportCsv(db, dir.filePath(QStringLiteral("no/such/folder/x.csv")),
                                             QLocale::c());
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace archivetest
