#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>

#include "archivefixture.h"
#include "examfakes.h"

namespace archivetest {
namespace {

using archive::ExamStatus;

constexpr QFileDevice::Permissions ReadOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::ExeUser;

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// A failure put in the way of the archive. `prepare` makes it, returns false where this machine
// cannot make it; the place it spoils is the database path or the results folder.
struct Obstacle {
    const char* label;
    std::function<bool(archive::ArchiveConfig&, const QTemporaryDir&, std::optional<FullFilesystem>&)> prepare;
};

class Obstructed : public ArchiveTest, public ::testing::WithParamInterface<Obstacle> {
protected:
    void SetUp() override {
        if (!GetParam().prepare(config, dir, full)) GTEST_SKIP() << "this machine cannot make the failure";
    }
    void TearDown() override {
        // Give the temporary folder back its rights so that it can be removed.
        for (const QString& d : {dir.filePath(QStringLiteral("ro")), dir.filePath(QStringLiteral("data")),
                                 config.resultsFolder})
            if (QFileInfo(d).isDir()) QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ObeyFilePermissions obey;
    std::optional<FullFilesystem> full;
};

// The database cannot be written from the start: the examination runs as usual, the results go
// to a fallback database, and one message says what failed, where, and where they went.
class DatabaseObstructed : public Obstructed {};

TEST_P(DatabaseObstructed, ResultGoesToTheFallbackDatabaseAndTheMessageSaysWhere) {
    archive::ResultsArchive archive(config, Collect());
    archive.Start();
    ExamRig rig(&archive);
    rig.RunWorkedExample();

    EXPECT_EQ(rig.Exam().Stage(), exam::StageFinished);
    ASSERT_EQ(errors.size(), 1) << AllErrors().toStdString();
    const QStringList fallbacks = FallbackFolders();
    ASSERT_EQ(fallbacks.size(), 1);
    const QString fallbackDb = QDir(fallbacks[0]).filePath(QStringLiteral("results.sqlite"));
    EXPECT_TRUE(errors[0].contains(Native(config.databasePath))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(Native(fallbackDb))) << errors[0].toStdString();
    EXPECT_EQ(archive.DatabasePath(), fallbackDb);
    EXPECT_EQ(UnixMode(fallbacks[0]), 0700);
    EXPECT_EQ(UnixMode(fallbackDb), 0600);

    const auto records = ReadAll(fallbackDb);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, ExamStatus::Complete);
    EXPECT_EQ(records[0].report.size(), 32);
    EXPECT_TRUE(QFileInfo(records[0].reportFile).isFile()) << "the report file is not affected";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DatabaseObstructed,
    ::testing::Values(
        Obstacle{"DamagedFile",
                 [](archive::ArchiveConfig& c, const QTemporaryDir&, auto&) {
                     WriteFile(c.databasePath, QByteArray(8192, '\x5A'));
                     return true;
                 }},
        Obstacle{"FolderInTheWay",
                 [](archive::ArchiveConfig& c, const QTemporaryDir&, auto&) {
                     return QDir().mkpath(c.databasePath);
                 }},
        Obstacle{"FileInTheWayOfTheFolder",
                 [](archive::ArchiveConfig& c, const QTemporaryDir& d, auto&) {
                     WriteFile(d.filePath(QStringLiteral("data")), "not a folder");
                     c.databasePath = d.filePath(QStringLiteral("data/results.sqlite"));
                     return true;
                 }},
        Obstacle{"ReadOnlyFolder",
                 [](archive::ArchiveConfig& c, const QTemporaryDir&, auto&) {
                     const QString folder = QFileInfo(c.databasePath).absolutePath();
                     return QDir().mkpath(folder) && QFile::setPermissions(folder, ReadOnlyFolder);
                 }},
        Obstacle{"FullDisk",
                 [](archive::ArchiveConfig& c, const QTemporaryDir& d, auto& full) {
                     full.emplace(d.filePath(QStringLiteral("full")));
                     c.databasePath = d.filePath(QStringLiteral("full/results.sqlite"));
                     return full->Mounted();
                 }}),
    [](const ::testing::TestParamInfo<Obstacle>& p) { return std::string(p.param.label); });

// The report file cannot be written where it should go: it goes to the fallback folder, and the
// message names the results folder, the reason and the file it went to.
class ReportObstructed : public Obstructed {};

TEST_P(ReportObstructed, ReportGoesToTheFallbackFolderAndTheMessageSaysWhere) {
    archive::ResultsArchive archive(config, Collect(), [](QFileDevice& file, const QByteArray& bytes) {
        // Writing fails as on a full disk, only in the folder the injected case names.
        if (QFileInfo(file.fileName()).absolutePath().endsWith(QStringLiteral("/injected")))
            return QStringLiteral("No space left on device");
        return archive::WriteAll(file, bytes);
    });
    archive.Start();
    ExamRig rig(&archive);
    rig.RunWorkedExample();

    EXPECT_EQ(rig.Exam().Stage(), exam::StageFinished);
    ASSERT_EQ(errors.size(), 1) << AllErrors().toStdString();
    const QStringList fallbacks = FallbackFolders();
    ASSERT_EQ(fallbacks.size(), 1);
    const QString expectedFile =
        QDir(fallbacks[0]).filePath(QStringLiteral("2024-03-15_10-12-24_К-25.txt"));
    EXPECT_TRUE(errors[0].contains(Native(config.resultsFolder))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(Native(expectedFile))) << errors[0].toStdString();

    const auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, ExamStatus::Complete);
    EXPECT_EQ(records[0].reportFile, expectedFile);
    QFile file(expectedFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), archive::ReportFileStore::Encode(records[0].report));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ReportObstructed,
    ::testing::Values(
        Obstacle{"FileInTheWay",
                 [](archive::ArchiveConfig& c, const QTemporaryDir&, auto&) {
                     WriteFile(c.resultsFolder, "not a folder");
                     return true;
                 }},
        Obstacle{"ReadOnlyFolder",
                 [](archive::ArchiveConfig& c, const QTemporaryDir&, auto&) {
                     return QDir().mkpath(c.resultsFolder) &&
                            QFile::setPermissions(c.resultsFolder, ReadOnlyFolder);
                 }},
        Obstacle{"MissingFolderThatCannotBeMade",
                 [](archive::ArchiveConfig& c, const QTemporaryDir& d, auto&) {
                     const QString parent = d.filePath(QStringLiteral("ro"));
                     c.resultsFolder = parent + QStringLiteral("/ORVID-Figure");
                     return QDir().mkpath(parent) && QFile::setPermissions(parent, ReadOnlyFolder);
                 }},
        Obstacle{"InjectedWriterFails",
                 [](archive::ArchiveConfig& c, const QTemporaryDir& d, auto&) {
                     c.resultsFolder = d.filePath(QStringLiteral("Documents/injected"));
                     return true;
                 }},
        Obstacle{"FullDisk",
                 [](archive::ArchiveConfig& c, const QTemporaryDir& d, auto& full) {
                     full.emplace(d.filePath(QStringLiteral("full")));
                     c.resultsFolder = d.filePath(QStringLiteral("full"));
                     return full->Mounted();
                 }}),
    [](const ::testing::TestParamInfo<Obstacle>& p) { return std::string(p.param.label); });

TEST_F(ArchiveTest, ReportThatNoPlaceTakesStaysInMemoryAndTheMessageSaysSo) {
    archive::ResultsArchive archive(config, Collect(), [](QFileDevice&, const QByteArray&) {
        return QStringLiteral("No space left on device");
    });
    archive.Start();
    ExamRig rig(&archive);
    rig.RunWorkedExample();

    ASSERT_EQ(errors.size(), 1) << AllErrors().toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("No space left on device")));
    EXPECT_TRUE(errors[0].contains(QStringLiteral("в памяти программы"))) << errors[0].toStdString();
    ASSERT_TRUE(archive.LastExamination().has_value());
    EXPECT_EQ(archive.LastExamination()->report.size(), 32);
    EXPECT_TRUE(archive.LastExamination()->reportFile.isEmpty());
    const auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, ExamStatus::Complete);
    EXPECT_EQ(records[0].report.size(), 32) << "the report is still in the database";
    EXPECT_TRUE(records[0].reportFile.isEmpty()) << "no file is claimed that does not exist";
}

// Another program holds the database locked in the middle of the test: the next answer waits
// briefly, then everything recorded so far moves to the fallback database with one message, and
// the test goes on there.
TEST_F(ArchiveTest, DatabaseLockedDuringTheTestMovesToTheFallback) {
    archive::ResultsArchive archive(config, Collect());
    archive.Start();
    ExamRig rig(&archive);
    rig.Identify(WorkedExample::Code, WorkedExample::Name);
    rig.StartTest(WorkedExample::InstructionMs);
    rig.Answer(2);

    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        other.setDatabaseName(config.databasePath);
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));

        rig.Next(12'231);
        rig.Answer(4);
        rig.Next(20'908);
        ASSERT_EQ(errors.size(), 1) << AllErrors().toStdString();
        EXPECT_TRUE(errors[0].contains(Native(config.databasePath))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QStringLiteral("locked"))) << errors[0].toStdString();

        lock.exec(QStringLiteral("ROLLBACK"));
        lock.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    rig.TimeOut(1'000, {2024, 3, 15, 10, 22, 27, 0});

    EXPECT_EQ(errors.size(), 1) << "one message, not one per key press";
    const QStringList fallbacks = FallbackFolders();
    ASSERT_EQ(fallbacks.size(), 1);
    const auto moved = ReadAll(QDir(fallbacks[0]).filePath(QStringLiteral("results.sqlite")));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].status, ExamStatus::Complete);
    EXPECT_EQ(moved[0].tasks[1].Answer, 2) << "the answer given before the lock moved along";
    EXPECT_EQ(moved[0].tasks[2].Answer, 4);
    EXPECT_DOUBLE_EQ(moved[0].tasks[1].Seconds, 12.231);
    EXPECT_DOUBLE_EQ(moved[0].instructionSeconds.value_or(-1), 183.462);
}

// The fallback cannot be written either: the examination still goes on, and the message says the
// results are only in memory, never that they were saved.
TEST_F(ArchiveTest, NoWritablePlaceAtAllIsSaidPlainly) {
    WriteFile(config.databasePath, QByteArray(8192, '\x5A'));
    config.fallbackFolder = dir.filePath(QStringLiteral("no-tmp"));
    WriteFile(config.fallbackFolder, "not a folder");
    archive::ResultsArchive archive(config, Collect());
    archive.Start();
    ExamRig rig(&archive);
    rig.RunWorkedExample();

    EXPECT_EQ(rig.Exam().Stage(), exam::StageFinished);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors[0].contains(QStringLiteral("только в памяти"))) << errors[0].toStdString();
    EXPECT_TRUE(archive.DatabasePath().isEmpty());
    ASSERT_TRUE(archive.LastExamination().has_value());
    EXPECT_EQ(archive.LastExamination()->report.size(), 32);
    EXPECT_EQ(archive.LastExamination()->status, ExamStatus::Complete);
    for (const QString& e : errors) EXPECT_FALSE(e.contains(QStringLiteral("сохраняются в"))) << e.toStdString();
}

}  // namespace
}  // namespace archivetest
