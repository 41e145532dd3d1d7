/*
 * Runs the archive's command-line commands in-process against a database made by simulated
 * examinations, and checks the exit code, the output and the error text of each run. Command
 * builds the call and captures both streams, while Fill stores one finished and one interrupted
 * examination. Fill has to come before Command wherever a test expects records; the tests without
 * it cover a damaged, missing or empty database. The two are tied together by the config of the
 * base fixture, since the archive writes to the databasePath that the command later reads.
 */
#include <QTextStream>

#include "archivefixture.h"
#include "examfakes.h"
#include "station/archive/archivecli.h"

namespace archivetest {
namespace {

// The two streams are kept apart so that a test can require a failed call to print nothing to out.
struct Outcome {
    int code;
    QString out;
    QString err;
};

class Cli : public ArchiveTest {
protected:
    // Only the first two arguments count. Whatever is not --show or --export-csv, even an empty
    // list, runs List, and a missing value is passed on as an empty string, since
    // QStringList::value gives a default one past the end. The default locale is fixed so that the
    // expected dates do not depend on the machine.
    Outcome Command(const QStringList& args, const QLocale& locale = QLocale(QLocale::Russian, QLocale::Russia)) {
        QString out, err;
        QTextStream o(&out), e(&err);
        // The mode and its value as the command line's table hands them over.
        const archive::ArchiveCommand command = args.value(0) == QLatin1String("--show") ? archive::ArchiveCommand::Show
                                                : args.value(0) == QLatin1String("--export-csv")
                                                    ? archive::ArchiveCommand::ExportCsv
                                                    : archive::ArchiveCommand::List;
        const int code = archive::RunArchiveCommand(command, args.value(1), config, locale, o, e);
        // Flushed before the strings are copied into the Outcome, so the result does not rely on
        // when QTextStream hands its text over.
        o.flush();
        e.flush();
        return {code, out, err};
    }

    // A complete worked example (№1) and an interrupted examination whose code tries to steer
    // the terminal (№2).
    void Fill() {
        // Both rigs feed this one archive in turn, which gives the examinations the numbers 1 and
        // 2 that the tests pass to --show. The archive is local, so it is destroyed before a
        // command opens the database.
        archive::ResultsArchive archive(config, Collect());
        archive.Start();
        ExamRig done(&archive);
        done.RunWorkedExample();
        ExamRig cut(&archive);
        // The code begins with terminal sequences that clear the screen and set the window title.
        // The listing must keep К-26 and drop the escape characters.
        cut.Identify("\x1b[2J\x1b]0;x\x07" "К-26", "Петров П.П.");
        cut.StartTest(1'000);
        cut.Answer(5);
        cut.Close();
        // A failure here ends Fill but not the test that called it, so the checks after the call
        // still run.
        ASSERT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
    }
};

TEST_F(Cli, ListShowsEveryExaminationWithItsStatus) {
    Fill();
    const Outcome run = Command({QStringLiteral("--list")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    // The heading and one row for each of the two examinations.
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("№")));
    // Dropping empty parts makes the check independent of the column widths. The name contains a
    // space and the date is followed by a time, so the row splits into nine words, ending in 11
    // correct and 15 answered.
    const QStringList first = lines[1].split(u' ', Qt::SkipEmptyParts);
    EXPECT_EQ(first, QStringList({QStringLiteral("1"), QStringLiteral("15.03.2024"), QStringLiteral("10:12:24"),
                                  QStringLiteral("К-25"), QStringLiteral("Тестовый"), QStringLiteral("Т.Т."),
                                  QStringLiteral("завершено"), QStringLiteral("11"), QStringLiteral("15")}));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("прервано")));
    // Counted from the end, so it does not matter how many words the code and the name split into
    // before the last two columns.
    EXPECT_EQ(lines[2].split(u' ', Qt::SkipEmptyParts).mid(lines[2].split(u' ', Qt::SkipEmptyParts).size() - 2),
              QStringList({QStringLiteral("-"), QStringLiteral("-")}))
        << "an interrupted examination has no result";
    EXPECT_FALSE(run.out.contains(QChar(0x1b))) << "terminal controls from a code never reach the terminal";
    EXPECT_TRUE(lines[2].contains(QStringLiteral("К-26")));
}

TEST_F(Cli, ShowPrintsTheReportOfACompleteExamination) {
    Fill();
    const Outcome run = Command({QStringLiteral("--show"), QStringLiteral("1")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // Empty parts are kept here, so that blank lines of the report still count in the positions
    // checked below.
    const QStringList lines = run.out.split(u'\n');
    ASSERT_EQ(lines.size(), 33);  // 32 lines, each ended
    EXPECT_EQ(lines[1], QStringLiteral("Код: К-25  Имя: Тестовый Т.Т.  Дата ПФО: 15.03.2024 10:12:24"));
    EXPECT_EQ(lines[10], QStringLiteral("7,02"));
    EXPECT_EQ(lines[31], QStringLiteral("   -1       0,00     3         20"));
}

// An interrupted examination is not an error for the command: it exits with 0, says so in its
// first line and prints a row for the one answer Fill gave.
TEST_F(Cli, ShowOfAnInterruptedExaminationSaysSoAndShowsTheAnswersSoFar) {
    Fill();
    const Outcome run = Command({QStringLiteral("--show"), QStringLiteral("2")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Обследование №2 прервано"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("    5       0,00     2     -    1\n"))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QChar(0x1b)));
}

// One call that must fail. The errorPart is UTF-8 text that has to occur somewhere in the error
// output, not the whole message.
struct BadCall {
    const char* label;
    QStringList args;
    // In the cases below, 2 stands for a value that is not a usable number and 1 for a well-formed
    // request that could not be carried out.
    int code;
    const char* errorPart;
};

class CliErrors : public Cli, public ::testing::WithParamInterface<BadCall> {};

TEST_P(CliErrors, ExitCodeAndMessage) {
    // With two records in place, number 99 fails because it is unknown and not because there is no
    // database.
    Fill();
    const Outcome run = Command(GetParam().args);
    EXPECT_EQ(run.code, GetParam().code);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().errorPart))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

// Zero is refused like abc, with 2, while 99 is a proper number without a record and gives 1. The
// labels become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Calls, CliErrors,
    ::testing::Values(
        BadCall{"ShowNotANumber", {QStringLiteral("--show"), QStringLiteral("abc")}, 2, "целым числом"},
        BadCall{"ShowZero", {QStringLiteral("--show"), QStringLiteral("0")}, 2, "целым числом"},
        BadCall{"ShowUnknown", {QStringLiteral("--show"), QStringLiteral("99")}, 1, "№99 в базе нет"},
        BadCall{"ExportIntoNowhere", {QStringLiteral("--export-csv"), QStringLiteral("/nonexistent/dir/x.csv")}, 1,
                "/nonexistent/dir/x.csv"}),
    [](const ::testing::TestParamInfo<BadCall>& p) { return std::string(p.param.label); });

TEST_F(Cli, DamagedDatabaseIsNamedInTheMessage) {
    // No archive has started in this test, so the folder does not exist yet and opening the file
    // would fail without this.
    QDir().mkpath(QFileInfo(config.databasePath).absolutePath());
    QFile file(config.databasePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file exists and can be opened, but it lacks the header that SQLite requires, so the
    // failure comes from its content.
    file.write(QByteArray(4096, 'x'));
    file.close();
    const Outcome run = Command({QStringLiteral("--list")});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QDir::toNativeSeparators(config.databasePath))) << run.err.toStdString();
}

// The check for the file matters because SQLite creates a missing database in its default open
// mode, which a reading command has to avoid.
TEST_F(Cli, NoDatabaseYetIsAnEmptyListNotAFailure) {
    const Outcome run = Command({QStringLiteral("--list")});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("Обследований нет.")));
    EXPECT_FALSE(QFileInfo::exists(config.databasePath)) << "listing creates nothing";
}

TEST_F(Cli, ExportWritesTheFileAndSaysHowMany) {
    Fill();
    const QString path = dir.filePath(QStringLiteral("all.csv"));
    const Outcome run = Command({QStringLiteral("--export-csv"), path});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Выгружено обследований: 2")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Rows end in CRLF, so the \r stays at the end of each part; the check below looks only at the
    // beginning.
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines.size(), 4);  // heading, two rows, and the end after the last line
    EXPECT_TRUE(lines[1].startsWith("1;2024-03-15 10:12:24;К-25;")) << "ISO dates in the table";
}

// Dates a person reads are in the regional format, as in the report; the CSV keeps ISO dates.
struct DateCase {
    const char* label;
    QLocale locale;
    const char* date;
};

class CliDates : public Cli, public ::testing::WithParamInterface<DateCase> {};

TEST_P(CliDates, ListAndShowWriteTheRegionalFormat) {
    Fill();
    const QString expected = QString::fromUtf8(GetParam().date);
    const Outcome list = Command({QStringLiteral("--list")}, GetParam().locale);
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    const QStringList lines = list.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // The two spaces on either side tie the match to the edges of the column. A longer text that
    // merely contains the expected date, such as one with a time zone after it, does not pass.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("  ") + expected + QStringLiteral("  "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(expected)) << lines[2].toStdString();

    const Outcome show = Command({QStringLiteral("--show"), QStringLiteral("2")}, GetParam().locale);
    ASSERT_EQ(show.code, 0) << show.err.toStdString();
    // The newline right after the date pins its end in the same way.
    EXPECT_TRUE(show.out.contains(QStringLiteral("Дата ПФО: ") + expected + u'\n')) << show.out.toStdString();
}

// The three forms differ in the length of the year, the order of day and month or the 12-hour
// clock, so one fixed format could satisfy at most one case.
INSTANTIATE_TEST_SUITE_P(
    Locales, CliDates,
    ::testing::Values(DateCase{"Russian", QLocale(QLocale::Russian, QLocale::Russia), "15.03.2024 10:12:24"},
                      DateCase{"German", QLocale(QLocale::German, QLocale::Germany), "15.03.24 10:12:24"},
                      DateCase{"English", QLocale(QLocale::English, QLocale::UnitedStates), "3/15/24 10:12:24 AM"}),
    [](const ::testing::TestParamInfo<DateCase>& p) { return std::string(p.param.label); });

// No examination yet, on a fresh machine (no database, not even its folder) or on a station that
// has started but examined nobody: the export is the heading alone, and a number is not there.
class CliEmpty : public Cli, public ::testing::WithParamInterface<bool> {};

TEST_P(CliEmpty, ExportWritesTheHeadingAndShowSaysTheNumberIsNotThere) {
    if (GetParam()) {
        archive::ResultsArchive archive(config, Collect());
        archive.Start();
        // The next line needs the file on the disk, so the writing that Start set off has to be
        // over first.
        archive.WaitUntilWritten();
        ASSERT_TRUE(QFileInfo::exists(config.databasePath));
    } else {
        // Confirms the premise of the fresh machine: the folder is missing too, not just the file.
        ASSERT_FALSE(QFileInfo::exists(QFileInfo(config.databasePath).absolutePath()));
    }
    const QString path = dir.filePath(QStringLiteral("empty.csv"));
    const Outcome run = Command({QStringLiteral("--export-csv"), path});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Выгружено обследований: 0"))) << run.out.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The first three bytes are the UTF-8 byte order mark, which lets spreadsheet programs
    // recognise the encoding.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF№;Дата ПФО;Код;")) << bytes.left(60).toStdString();
    EXPECT_EQ(bytes.count("\r\n"), 1) << "the heading and nothing else";

    const Outcome show = Command({QStringLiteral("--show"), QStringLiteral("1")});
    EXPECT_EQ(show.code, 1);
    EXPECT_TRUE(show.err.contains(QStringLiteral("Обследования №1 в базе нет."))) << show.err.toStdString();
    EXPECT_TRUE(show.out.isEmpty());

    const Outcome list = Command({QStringLiteral("--list")});
    EXPECT_EQ(list.code, 0);
    EXPECT_TRUE(list.out.contains(QStringLiteral("Обследований нет.")));
    // The parameter doubles as the expected state: after an export, a show and a list, the file
    // exists only if the station had made it.
    EXPECT_EQ(QFileInfo::exists(config.databasePath), GetParam()) << "reading creates nothing";
}

INSTANTIATE_TEST_SUITE_P(Archives, CliEmpty, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return std::string(p.param ? "StartedStation" : "FreshMachine");
                         });

// The database in a folder the user may only read: listing and showing open it read-only and
// work as usual.
TEST_F(Cli, ListAndShowWorkOnAReadOnlyFolder) {
    Fill();
    const QString folder = QFileInfo(config.databasePath).absolutePath();
    ObeyFilePermissions obey;
    // Files in the folder can still be read, but none can be created, not even the side files
    // SQLite may want next to a database.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Hidden files are included, so a side file left by either command would show up in the last
    // comparison.
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    const Outcome list = Command({QStringLiteral("--list")});
    const Outcome show = Command({QStringLiteral("--show"), QStringLiteral("1")});
    // Given back before the checks, so the temporary folder can be removed whatever their outcome.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral("К-25"))) << list.out.toStdString();
    EXPECT_EQ(show.code, 0) << show.err.toStdString();
    EXPECT_EQ(show.out.count(u'\n'), 32);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
}

// An export that cannot be written whole says so, fails, and leaves the older export as it was.
TEST_F(Cli, ExportToAFullDiskFailsAndKeepsTheOlderFile) {
    Fill();
    const QString mount = dir.filePath(QStringLiteral("full"));
    FullFilesystem full(mount);
    if (!full.Mounted()) GTEST_SKIP() << "this machine cannot mount a small filesystem for the test";
    // Room for the older export, then full again.
    const QString path = QDir(mount).filePath(QStringLiteral("export.csv"));
    // The space is taken up by the file named filler, so removing it is what makes room.
    QFile::remove(QDir(mount).filePath(QStringLiteral("filler")));
    const QByteArray older = "older export\r\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(older), older.size());
    }
    {
        QFile filler(QDir(mount).filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(512, 'x');
        // Stops at the first write or flush that fails. The flush is needed because QFile buffers,
        // and write alone would report success for bytes that never reached the disk. A small
        // block leaves little space at the end.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

    const Outcome run = Command({QStringLiteral("--export-csv"), path});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Не удалось выгрузить"))) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("Выгружено"))) << run.out.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old bytes must be whole, which rules out an export that empties the target before the
    // new content is written.
    EXPECT_EQ(file.readAll(), older);
    EXPECT_EQ(QDir(mount).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("export.csv"), QStringLiteral("filler")}))
        << "no partial file left beside it";
}

}  // namespace
}  // namespace archivetest
