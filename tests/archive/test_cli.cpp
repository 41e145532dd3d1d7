#include <QTextStream>

#include "archivefixture.h"
#include "examfakes.h"
#include "station/archive/archivecli.h"

namespace archivetest {
namespace {

struct Outcome {
    int code;
    QString out;
    QString err;
};

class Cli : public ArchiveTest {
protected:
    Outcome Command(const QStringList& args) {
        QString out, err;
        QTextStream o(&out), e(&err);
        const int code = archive::RunArchiveCommand(QStringList{QStringLiteral("orvid-figure")} + args,
                                                    config, QLocale(QLocale::Russian, QLocale::Russia), o, e);
        o.flush();
        e.flush();
        return {code, out, err};
    }

    // A complete worked example (№1) and an interrupted examination whose code tries to steer
    // the terminal (№2).
    void Fill() {
        archive::ResultsArchive archive(config, Collect());
        archive.Start();
        ExamRig done(&archive);
        done.RunWorkedExample();
        ExamRig cut(&archive);
        cut.Identify("\x1b[2J\x1b]0;x\x07" "К-26", "Петров П.П.");
        cut.StartTest(1'000);
        cut.Answer(5);
        cut.Close();
        ASSERT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
    }
};

TEST_F(Cli, ListShowsEveryExaminationWithItsStatus) {
    Fill();
    const Outcome run = Command({QStringLiteral("--list")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("№")));
    const QStringList first = lines[1].split(u' ', Qt::SkipEmptyParts);
    EXPECT_EQ(first, QStringList({QStringLiteral("1"), QStringLiteral("2024-03-15"), QStringLiteral("10:12:24"),
                                  QStringLiteral("К-25"), QStringLiteral("Тестовый"), QStringLiteral("Т.Т."),
                                  QStringLiteral("завершено"), QStringLiteral("11"), QStringLiteral("15")}));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("прервано")));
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
    const QStringList lines = run.out.split(u'\n');
    ASSERT_EQ(lines.size(), 33);  // 32 lines, each ended
    EXPECT_EQ(lines[1], QStringLiteral("Код: К-25  Имя: Тестовый Т.Т.  Дата ПФО: 15.03.2024 10:12:24"));
    EXPECT_EQ(lines[10], QStringLiteral("7,02"));
    EXPECT_EQ(lines[31], QStringLiteral("   -1       0,00     3         20"));
}

TEST_F(Cli, ShowOfAnInterruptedExaminationSaysSoAndShowsTheAnswersSoFar) {
    Fill();
    const Outcome run = Command({QStringLiteral("--show"), QStringLiteral("2")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Обследование №2 прервано"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("    5       0,00     2     -    1\n"))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QChar(0x1b)));
}

struct BadCall {
    const char* label;
    QStringList args;
    int code;
    const char* errorPart;
};

class CliErrors : public Cli, public ::testing::WithParamInterface<BadCall> {};

TEST_P(CliErrors, ExitCodeAndMessage) {
    Fill();
    const Outcome run = Command(GetParam().args);
    EXPECT_EQ(run.code, GetParam().code);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().errorPart))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CliErrors,
    ::testing::Values(
        BadCall{"ShowWithoutNumber", {QStringLiteral("--show")}, 2, "Использование"},
        BadCall{"ShowNotANumber", {QStringLiteral("--show"), QStringLiteral("abc")}, 2, "целым числом"},
        BadCall{"ShowZero", {QStringLiteral("--show"), QStringLiteral("0")}, 2, "целым числом"},
        BadCall{"ShowUnknown", {QStringLiteral("--show"), QStringLiteral("99")}, 1, "№99 в базе нет"},
        BadCall{"TwoModes", {QStringLiteral("--list"), QStringLiteral("--show"), QStringLiteral("1")}, 2, "Использование"},
        BadCall{"ExportWithoutFile", {QStringLiteral("--export-csv")}, 2, "Использование"},
        BadCall{"ExportIntoNowhere", {QStringLiteral("--export-csv"), QStringLiteral("/nonexistent/dir/x.csv")}, 1,
                "/nonexistent/dir/x.csv"}),
    [](const ::testing::TestParamInfo<BadCall>& p) { return std::string(p.param.label); });

TEST_F(Cli, DamagedDatabaseIsNamedInTheMessage) {
    QDir().mkpath(QFileInfo(config.databasePath).absolutePath());
    QFile file(config.databasePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const Outcome run = Command({QStringLiteral("--list")});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QDir::toNativeSeparators(config.databasePath))) << run.err.toStdString();
}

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
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines.size(), 4);  // heading, two rows, and the end after the last line
    EXPECT_TRUE(lines[1].startsWith("1;2024-03-15 10:12:24;К-25;"));
}

TEST(CliDetection, OnlyTheArchiveOptionsLeaveTheStation) {
    const char* station[] = {"orvid-figure", "-platform", "offscreen"};
    const char* list[] = {"orvid-figure", "--list"};
    const char* show[] = {"orvid-figure", "--show", "3"};
    const char* exportCsv[] = {"orvid-figure", "--export-csv", "x.csv"};
    EXPECT_FALSE(archive::IsArchiveCommand(1, station));
    EXPECT_FALSE(archive::IsArchiveCommand(3, station));
    EXPECT_TRUE(archive::IsArchiveCommand(2, list));
    EXPECT_TRUE(archive::IsArchiveCommand(3, show));
    EXPECT_TRUE(archive::IsArchiveCommand(3, exportCsv));
}

}  // namespace
}  // namespace archivetest
