/*
 * Makes storage fail before or during an examination and checks that the examination still runs to
 * its end, where its result lands and what the message says. Failures present from the start are
 * Obstacle functions run in SetUp, which may change the config before the test builds its archive;
 * those that come and go are Outage objects that the test begins and ends itself. The tests drive
 * a ResultsArchive through an ExamRig, let pending writes finish and then read the database files
 * directly. Two tests go on to start another archive on the same config, to see what becomes of a
 * result found in a fallback.
 */
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

#include <functional>

#include "archivefixture.h"
#include "examfakes.h"
#include "station/archive/archivecli.h"
#include "station/archive/upkeep.h"

namespace archivetest {
namespace {

using archive::ExamStatus;

// Read and enter without write, so nothing can be created in the folder. The flags are given both
// for the owner and for the current user.
constexpr QFileDevice::Permissions ReadOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::ExeUser;

// Creates missing parent folders and replaces existing content. It must return void because
// ASSERT_TRUE leaves the function with a plain return; a failure ends this helper but not its
// caller. The bytes are flushed when the file goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Messages show paths with the platform's separators, so a path is converted before it is looked
// for in one.
QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// A failure put in the way of the archive. `prepare` makes it, returns false where this machine
// cannot make it; the place it spoils is the database path or the results folder.
struct Obstacle {
    const char* label;
    // The config comes by reference because some cases move the database or the results folder.
    // The optional belongs to the fixture, so a filesystem built in it stays mounted after the
    // function returns.
    std::function<bool(archive::ArchiveConfig&, const QTemporaryDir&, std::optional<FullFilesystem>&)> prepare;
};

class Obstructed : public ArchiveTest, public ::testing::WithParamInterface<Obstacle> {
protected:
    // Runs before the test body, so the archive is built on the changed config. A skip here keeps
    // the body from running, but TearDown still follows.
    void SetUp() override {
        if (!GetParam().prepare(config, dir, full)) GTEST_SKIP() << "this machine cannot make the failure";
    }
    // Tests for a folder first, because in some cases one of these paths is a plain file or does
    // not exist.
    void TearDown() override {
        // Give the temporary folder back its rights so that it can be removed.
        for (const QString& d : {dir.filePath(QStringLiteral("ro")), dir.filePath(QStringLiteral("data")),
                                 config.resultsFolder})
            if (QFileInfo(d).isDir()) QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ObeyFilePermissions obey;
    // Members of a derived class are destroyed before those of its base, so this goes before the
    // base fixture's dir, in which the filesystem is mounted.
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
    // Writing may still be under way when the rig returns, so the message and the files are
    // checked only after this wait.
    archive.WaitUntilWritten();

    EXPECT_EQ(rig.Exam().Stage(), exam::StageFinished);
    // One message for the whole examination: the writes that follow into the fallback must not
    // each bring another.
    ASSERT_EQ(errors.size(), 1) << AllErrors().toStdString();
    const QStringList fallbacks = FallbackFolders();
    ASSERT_EQ(fallbacks.size(), 1);
    const QString fallbackDb = QDir(fallbacks[0]).filePath(QStringLiteral("results.sqlite"));
    EXPECT_TRUE(errors[0].contains(Native(config.databasePath))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(Native(fallbackDb))) << errors[0].toStdString();
    // DatabasePath names the database in use, which is no longer the one in the config.
    EXPECT_EQ(archive.DatabasePath(), fallbackDb);
    // Octal Unix modes: only the owner may enter the folder or read the file, which holds a
    // person's name and results.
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
                     // The file can be opened but has no SQLite header, so it fails when it is
                     // read as a database.
                     WriteFile(c.databasePath, QByteArray(8192, '\x5A'));
                     return true;
                 }},
        Obstacle{"FolderInTheWay",
                 [](archive::ArchiveConfig& c, const QTemporaryDir&, auto&) {
                     // Makes a folder at the path of the database file itself, so no file can be
                     // opened there.
                     return QDir().mkpath(c.databasePath);
                 }},
        Obstacle{"FileInTheWayOfTheFolder",
                 [](archive::ArchiveConfig& c, const QTemporaryDir& d, auto&) {
                     // With data being a plain file, the folder that data/results.sqlite needs
                     // cannot be created.
                     WriteFile(d.filePath(QStringLiteral("data")), "not a folder");
                     c.databasePath = d.filePath(QStringLiteral("data/results.sqlite"));
                     return true;
                 }},
        Obstacle{"ReadOnlyFolder",
                 [](archive::ArchiveConfig& c, const QTemporaryDir&, auto&) {
                     // The folder is there but takes no new files, and the database does not exist
                     // yet, so it cannot be created.
                     const QString folder = QFileInfo(c.databasePath).absolutePath();
                     return QDir().mkpath(folder) && QFile::setPermissions(folder, ReadOnlyFolder);
                 }},
        Obstacle{"FullDisk",
                 [](archive::ArchiveConfig& c, const QTemporaryDir& d, auto& full) {
                     // Built in the fixture's optional, as a local object would be gone before the
                     // test runs. When mounting fails the config has been changed already, but the
                     // false returned skips the test.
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
        // The real write is needed in the other cases, whose obstacles are real, and also for the
        // fallback folder in the injected case, where the second attempt has to succeed.
        return archive::WriteAll(file, bytes);
    });
    archive.Start();
    ExamRig rig(&archive);
    rig.RunWorkedExample();
    archive.WaitUntilWritten();

    EXPECT_EQ(rig.Exam().Stage(), exam::StageFinished);
    ASSERT_EQ(errors.size(), 1) << AllErrors().toStdString();
    const QStringList fallbacks = FallbackFolders();
    ASSERT_EQ(fallbacks.size(), 1);
    // The name is the same as in the results folder, and only the folder differs: 15.03.2024
    // 10:12:24 with code К-25 becomes 2024-03-15_10-12-24_К-25.txt.
    const QString expectedFile =
        QDir(fallbacks[0]).filePath(QStringLiteral("2024-03-15_10-12-24_К-25.txt"));
    EXPECT_TRUE(errors[0].contains(Native(config.resultsFolder))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(Native(expectedFile))) << errors[0].toStdString();

    const auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, ExamStatus::Complete);
    // The record has to name the place the file really went to, so that it can be found from the
    // database.
    EXPECT_EQ(records[0].reportFile, expectedFile);
    QFile file(expectedFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares whole bytes, so a file cut short or encoded in another way in the fallback does not
    // pass.
    EXPECT_EQ(file.readAll(), archive::ReportFileStore::Encode(records[0].report));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ReportObstructed,
    ::testing::Values(
        Obstacle{"FileInTheWay",
                 [](archive::ArchiveConfig& c, const QTemporaryDir&, auto&) {
                     // A plain file takes the path of the results folder, so the folder can be
                     // neither created nor entered.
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
                     // The obstacle lies one level up: the results folder is missing and its
                     // parent accepts no new entries. TearDown gives ro its rights back by name,
                     // so the two names must agree.
                     const QString parent = d.filePath(QStringLiteral("ro"));
                     c.resultsFolder = parent + QStringLiteral("/ORVID-Figure");
                     return QDir().mkpath(parent) && QFile::setPermissions(parent, ReadOnlyFolder);
                 }},
        Obstacle{"InjectedWriterFails",
                 [](archive::ArchiveConfig& c, const QTemporaryDir& d, auto&) {
                     // The writer in the test looks for /injected at the end of the folder's path,
                     // so this name must stay the same as there.
                     c.resultsFolder = d.filePath(QStringLiteral("Documents/injected"));
                     return true;
                 }},
        Obstacle{"FullDisk",
                 [](archive::ArchiveConfig& c, const QTemporaryDir& d, auto& full) {
                     full.emplace(d.filePath(QStringLiteral("full")));
                     // The mount point itself is the results folder. It exists already, so
                     // creating it is not the step that fails; writing into it is.
                     c.resultsFolder = d.filePath(QStringLiteral("full"));
                     return full->Mounted();
                 }}),
    [](const ::testing::TestParamInfo<Obstacle>& p) { return std::string(p.param.label); });

TEST_F(ArchiveTest, ReportThatNoPlaceTakesStaysInMemoryAndTheMessageSaysSo) {
    // Fails for any file, in the fallback folder as well, so the report finds no place on the disk
    // while the database works normally.
    archive::ResultsArchive archive(config, Collect(), [](QFileDevice&, const QByteArray&) {
        return QStringLiteral("No space left on device");
    });
    archive.Start();
    ExamRig rig(&archive);
    rig.RunWorkedExample();
    archive.WaitUntilWritten();

    // Two places refuse the report, the results folder and the fallback, yet there is a single
    // message.
    ASSERT_EQ(errors.size(), 1) << AllErrors().toStdString();
    // The system's reason in the station's language.
    EXPECT_TRUE(errors[0].contains(QString::fromUtf8("на диске нет места"))) << errors[0].toStdString();
    EXPECT_FALSE(errors[0].contains(QStringLiteral("No space"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("в памяти программы"))) << errors[0].toStdString();
    // This is the copy in memory that the message speaks of: the report is whole and the file name
    // is empty.
    ASSERT_TRUE(archive.LastExamination().has_value());
    EXPECT_EQ(archive.LastExamination()->report.size(), 32);
    EXPECT_TRUE(archive.LastExamination()->reportFile.isEmpty());
    const auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, ExamStatus::Complete);
    EXPECT_EQ(records[0].report.size(), 32) << "the report is still in the database";
    EXPECT_TRUE(records[0].reportFile.isEmpty()) << "no file is claimed that does not exist";
}

// Another program holding the database, as long as it wants, for the test's writes.
class Locker {
public:
    // Uses a connection name of its own, apart from Qt's default connection. BEGIN EXCLUSIVE takes
    // the lock at once and not at the first write, and until the transaction ends no other
    // connection can write.
    explicit Locker(const QString& path) {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        other.setDatabaseName(path);
        EXPECT_TRUE(other.open());
        m_query.emplace(other);
        EXPECT_TRUE(m_query->exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }
    ~Locker() { Release(); }
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;
    void Release() {
        // An empty optional means the lock was released already, so the destructor does nothing
        // after an explicit Release.
        if (!m_query) return;
        m_query->exec(QStringLiteral("ROLLBACK"));
        // The query has to go before the connection is closed and removed, because Qt warns about
        // removing a connection that is still in use and its queries stop working.
        m_query.reset();
        // The false keeps Qt from opening the connection again. The handle is a temporary that is
        // gone at the end of the statement, so removeDatabase finds none left here.
        QSqlDatabase::database(Name, false).close();
        QSqlDatabase::removeDatabase(Name);
    }

private:
    // Being fixed, the name allows one Locker at a time: adding a connection under a name in use
    // replaces the earlier one.
    static constexpr const char* Name = "locker";
    std::optional<QSqlQuery> m_query;
};

// Builds the sentence as the message words it: the text X with the path /a/b gives X «/a/b». with
// the full stop. Only the second literal goes through arg, so a percent sign in the text stays as
// it is.
QString Where(const char* text, const QString& path) {
    return QString::fromUtf8(text) + QStringLiteral(" «%1».").arg(Native(path));
}

// Something keeps the database from being written for a while; it starts with Begin and ends
// with End.
class Outage {
public:
    // Tests own an outage through a pointer to this base, so the destructor must be virtual for
    // the lock or the filesystem to be released, also when a test leaves early.
    virtual ~Outage() = default;
    virtual void Begin() = 0;
    virtual void End() = 0;
};

class LockOutage final : public Outage {
public:
    // Only remembers the path. A lock taken here would shut the archive out from the start, while
    // the test needs a first part that is written normally.
    explicit LockOutage(QString path) : m_path(std::move(path)) {}
    void Begin() override { m_locker.emplace(m_path); }
    // Destroying the Locker rolls its transaction back, which frees the database.
    void End() override { m_locker.reset(); }

private:
    QString m_path;
    std::optional<Locker> m_locker;
};

class FullDiskOutage final : public Outage {
public:
    // The filesystem is there from construction on, because the archive must create its database
    // on it. Begin and End only take its space and give it back.
    explicit FullDiskOutage(const QString& mountPoint) : m_fs(mountPoint) {}
    bool Mounted() const { return m_fs.Mounted(); }
    void Begin() override { m_fs.Fill(); }
    void End() override { m_fs.Free(); }

private:
    SmallFilesystem m_fs;
};

struct MidTestFailure {
    const char* label;
    const char* said;  // what the message quotes of the database's refusal
    // Makes the outage, moving the database where it needs to be; null where this machine
    // cannot make it.
    std::function<std::unique_ptr<Outage>(archive::ArchiveConfig&, const QTemporaryDir&)> make;
};

class FailureInTheTest : public ArchiveTest, public ::testing::WithParamInterface<MidTestFailure> {};

// The database cannot be written for a while in the middle of the test: nothing opens in front
// of the examinee, every key still counts, and once the database takes writes again the whole
// record is back there, completed under its number; the psychologist reads what happened after
// the test, with where the results are.
TEST_P(FailureInTheTest, EndsWithTheWholeRecordInTheConfiguredDatabase) {
    // Comes before the archive because the full-disk case changes databasePath. Being declared
    // first it is also destroyed last, so the filesystem outlives the archive that writes to it.
    const std::unique_ptr<Outage> outage = GetParam().make(config, dir);
    if (!outage) GTEST_SKIP() << "this machine cannot make the failure";
    archive::ResultsArchive archive(config, Collect());
    archive.Start();
    ExamRig rig(&archive);
    rig.Identify(WorkedExample::Code, WorkedExample::Name);
    rig.StartTest(WorkedExample::InstructionMs);
    rig.Answer(2);
    // Makes sure that the record, with its first answer, is in the configured database before the
    // outage begins.
    archive.WaitUntilWritten();

    outage->Begin();
    rig.Next(12'231);
    rig.Answer(4);
    rig.Next(20'908);
    // Waits while the outage lasts, so that the refusal has been met and the fallback taken.
    // Without this the writes could slip past End and succeed, and the test would prove nothing.
    archive.WaitUntilWritten();
    EXPECT_TRUE(errors.isEmpty()) << "a message during the test: " << AllErrors().toStdString();
    EXPECT_NE(archive.DatabasePath(), config.databasePath) << "the record goes on in the fallback";
    outage->End();

    rig.Answer(1);
    // The third task ends after 1'000 ms, which gives the 1.0 seconds checked below. Three tasks
    // are answered in all, hence the 3 in Answered.
    rig.TimeOut(1'000, {2024, 3, 15, 10, 22, 27, 0});
    archive.WaitUntilWritten();

    ASSERT_EQ(errors.size(), 1) << AllErrors().toStdString();
    EXPECT_TRUE(errors[0].contains(Native(config.databasePath))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QString::fromUtf8(GetParam().said))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(Where("Результаты обследования записаны в базу результатов", config.databasePath)))
        << errors[0].toStdString();
    // The archive has returned to the configured database by itself, without a new start.
    EXPECT_EQ(archive.DatabasePath(), config.databasePath);
    // Where the results are, as it is when the message is shown: the configured database (and the
    // report's file) and no other place; the fallback that held them for a while is gone by then.
    static const QRegularExpression quoted(QStringLiteral("«([^»]*)»"));
    int places = 0;
    // Goes through each quoted place in the message. The configured database is counted, and
    // anything else has to lie under the results folder, so a quoted fallback path fails the test.
    for (auto m = quoted.globalMatch(errors[0]); m.hasNext();) {
        const QString place = m.next().captured(1);
        if (place == Native(config.databasePath)) {
            ++places;
            continue;
        }
        EXPECT_TRUE(place.startsWith(Native(config.resultsFolder))) << errors[0].toStdString();
    }
    EXPECT_GE(places, 1);
    // Only the stem of the word is searched for, so that its different endings are caught.
    EXPECT_FALSE(errors[0].contains(QString::fromUtf8("запасн"))) << errors[0].toStdString();

    const auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 1u);
    const archive::ExamRecord& r = records[0];
    // Still the number from before the outage: the record was completed in place and not added as
    // a second one.
    EXPECT_EQ(r.id, 1);
    EXPECT_EQ(r.status, ExamStatus::Complete);
    EXPECT_EQ(r.tasks[1].Answer, 2);
    EXPECT_EQ(r.tasks[2].Answer, 4) << "answered while the database could not be written";
    EXPECT_EQ(r.tasks[3].Answer, 1) << "answered after that";
    EXPECT_DOUBLE_EQ(r.tasks[1].Seconds, 12.231);
    EXPECT_DOUBLE_EQ(r.tasks[2].Seconds, 20.908);
    EXPECT_DOUBLE_EQ(r.tasks[3].Seconds, 1.0);
    // A missing value turns into -1, which fails the comparison instead of reading an empty
    // optional.
    EXPECT_DOUBLE_EQ(r.instructionSeconds.value_or(-1), 183.462);
    ASSERT_TRUE(r.score.has_value());
    EXPECT_EQ(r.score->Answered, 3);
    using Kind = exam::PathStep::Kind;
    // Times in the path run from the start of the test, not from the start of a task: the move to
    // task 3 comes at 12'231 + 20'908 = 33'139. An answer bears the time of the move before it, as
    // no time passes in between, and a move has 0 in place of an answer.
    EXPECT_EQ(r.path, (std::vector<exam::PathStep>{{Kind::Answer, 0, 1, 2},
                                                  {Kind::Move, 12'231, 2, 0},
                                                  {Kind::Answer, 12'231, 2, 4},
                                                  {Kind::Move, 33'139, 3, 0},
                                                  {Kind::Answer, 33'139, 3, 1}}))
        << "the path whole, the steps of the outage included";
    EXPECT_TRUE(r.session.isEmpty());
    EXPECT_TRUE(archive::FallbackDatabases(config).isEmpty()) << "nothing left behind in a fallback";
    EXPECT_TRUE(FallbackFolders().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureInTheTest,
    ::testing::Values(
        MidTestFailure{"Locked", "заблокирована",
                       [](archive::ArchiveConfig& c, const QTemporaryDir&) -> std::unique_ptr<Outage> {
                           // Leaves the config alone and takes the path only; the database will
                           // exist by the time Begin opens it.
                           return std::make_unique<LockOutage>(c.databasePath);
                       }},
        MidTestFailure{"FullDisk", "на диске нет места",
                       [](archive::ArchiveConfig& c, const QTemporaryDir& d) -> std::unique_ptr<Outage> {
                           auto full = std::make_unique<FullDiskOutage>(d.filePath(QStringLiteral("small")));
                           // Checked before the config is changed. The null pointer makes the test
                           // skip.
                           if (!full->Mounted()) return nullptr;
                           c.databasePath = d.filePath(QStringLiteral("small/results.sqlite"));
                           return full;
                       }}),
    [](const ::testing::TestParamInfo<MidTestFailure>& p) { return std::string(p.param.label); });

// The database stays locked to the end: the result is kept in the fallback, the listing shows
// it there with where it is, and the next start brings it back in place of the record the
// configured database kept in progress, never leaving it as a plain interruption.
TEST_F(ArchiveTest, ResultLeftInTheFallbackIsListedAndBroughtBackAtTheNextStart) {
    // Declared outside the block because the path is read from the archive but still needed after
    // it is destroyed.
    QString fallbackDb;
    {
        archive::ResultsArchive archive(config, Collect());
        archive.Start();
        ExamRig rig(&archive);
        rig.Identify(WorkedExample::Code, WorkedExample::Name);
        rig.StartTest(WorkedExample::InstructionMs);
        archive.WaitUntilWritten();
        // Taken only after the start of the test has been written, so the configured database is
        // left with a record in progress and everything later has to go elsewhere.
        Locker locker(config.databasePath);
        // Replays the worked example step by step, because the lock has to fall between the start
        // and the first answer. Tasks without an answer are passed with Next alone, and the last
        // one is left out, as it ends with the time-out.
        for (int k = 1; k < WorkedExample::LastTask; ++k) {
            if (WorkedExample::Answers[k] != exam::NoAnswer) rig.Answer(WorkedExample::Answers[k]);
            rig.Next(WorkedExample::TaskMs[k]);
        }
        rig.Answer(WorkedExample::Answers[WorkedExample::LastTask]);
        rig.TimeOut(WorkedExample::TaskMs[WorkedExample::LastTask], {2024, 3, 15, 10, 22, 27, 0});
        archive.WaitUntilWritten();
        fallbackDb = archive.DatabasePath();
        ASSERT_NE(fallbackDb, config.databasePath);
        ASSERT_EQ(errors.size(), 1) << AllErrors().toStdString();
        EXPECT_TRUE(errors[0].contains(Where("Результаты обследования записаны в запасную базу", fallbackDb)))
            << errors[0].toStdString();
        // Released before the listing, which has to read the configured database as well as the
        // fallback.
        locker.Release();

        QString out, err;
        QTextStream o(&out), e(&err);
        ASSERT_EQ(archive::RunArchiveCommand(archive::ArchiveCommand::List, {}, config, QLocale(QLocale::Russian, QLocale::Russia), o, e),
                  0);
        o.flush();
        EXPECT_TRUE(out.contains(QStringLiteral("Обследования в запасной базе «%1»:").arg(Native(fallbackDb))))
            << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("К-25  Тестовый Т.Т.  завершено  11  15"))) << out.toStdString();
    }
    std::vector<exam::PathStep> path;
    {
        const auto kept = ReadAll(config.databasePath);
        ASSERT_EQ(kept.size(), 1u);
        // Destroying the archive did not bring the result back, although the lock was gone by
        // then. The configured record still has its old state, and the next start has to replace
        // it.
        EXPECT_EQ(kept[0].status, ExamStatus::InProgress);
        const auto fallen = ReadAll(fallbackDb);
        ASSERT_EQ(fallen.size(), 1u);
        EXPECT_EQ(fallen[0].status, ExamStatus::Complete);
        // Kept so that the path can be compared step by step after the result has moved.
        path = fallen[0].path;
        EXPECT_EQ(path.size(), 32u);
    }
    // Collect reports into the same list, and the message about the lock was expected. Emptied
    // here, the list shows only what the next start says.
    errors.clear();
    archive::ResultsArchive next(config, Collect());
    next.Start();
    next.WaitUntilWritten();
    EXPECT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
    const auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 1u);
    // The number stays 1 and the record is still the only one, so the result took the place of the
    // one in progress.
    EXPECT_EQ(records[0].id, 1);
    EXPECT_EQ(records[0].status, ExamStatus::Complete);
    ASSERT_TRUE(records[0].score.has_value());
    EXPECT_EQ(records[0].score->Correct, 11);
    EXPECT_EQ(records[0].report.size(), 32);
    EXPECT_EQ(records[0].path, path);
    for (int k = 1; k <= exam::TaskCount; ++k)
        EXPECT_EQ(records[0].tasks[k].Answer, WorkedExample::Answers[k]) << "task " << k;
    // Once the result is back, the fallback must be gone, or a later start would find the same
    // result again.
    EXPECT_TRUE(archive::FallbackDatabases(config).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(fallbackDb));
}

// A copy left in a fallback of a result the configured database holds complete already (the
// station stopped before it took the copy away) goes without a second record.
TEST_F(ArchiveTest, CopyOfACompleteResultLeftInAFallbackIsNotAddedTwice) {
    {
        // There is no explicit wait here: the record must be complete once the archive has been
        // destroyed at the end of the block.
        archive::ResultsArchive archive(config, Collect());
        archive.Start();
        ExamRig rig(&archive);
        rig.RunWorkedExample();
    }
    auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 1u);
    // The folder's name has to be one that FallbackDatabases recognises. The assertion before the
    // next start confirms it; otherwise the copy would be overlooked and the test would pass for
    // the wrong reason.
    const QString copyPath = QDir(config.fallbackFolder).filePath(QStringLiteral("ORVID-Figure-abc123/results.sqlite"));
    {
        archive::ResultsDatabase copy;
        ASSERT_EQ(copy.Open(copyPath), QString());
        archive::ExamRecord r = records[0];
        // The number is cleared before the insert, and the other fields stay those of the finished
        // record.
        r.id = 0;
        ASSERT_EQ(copy.Insert(r), QString());
    }
    ASSERT_EQ(archive::FallbackDatabases(config), QStringList{copyPath});

    archive::ResultsArchive next(config, Collect());
    next.Start();
    next.WaitUntilWritten();
    records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, ExamStatus::Complete);
    EXPECT_TRUE(archive::FallbackDatabases(config).isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
}

// The fallback cannot be written either: the examination still goes on, and the message says the
// results are only in memory, never that they were saved.
TEST_F(ArchiveTest, NoWritablePlaceAtAllIsSaidPlainly) {
    // Two obstacles at once: the database file is no database, and a plain file stands where the
    // fallback folder should be. Both are set before the archive is built on this config.
    WriteFile(config.databasePath, QByteArray(8192, '\x5A'));
    config.fallbackFolder = dir.filePath(QStringLiteral("no-tmp"));
    WriteFile(config.fallbackFolder, "not a folder");
    archive::ResultsArchive archive(config, Collect());
    archive.Start();
    ExamRig rig(&archive);
    rig.RunWorkedExample();
    archive.WaitUntilWritten();

    EXPECT_EQ(rig.Exam().Stage(), exam::StageFinished);
    // The number of messages is left open here; what counts is that the first one says the results
    // are only in memory.
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors[0].contains(QStringLiteral("только в памяти"))) << errors[0].toStdString();
    // An empty path means that no database is in use at all.
    EXPECT_TRUE(archive.DatabasePath().isEmpty());
    ASSERT_TRUE(archive.LastExamination().has_value());
    EXPECT_EQ(archive.LastExamination()->report.size(), 32);
    EXPECT_EQ(archive.LastExamination()->status, ExamStatus::Complete);
    // Looks at each message, since a later one speaking of saved results would contradict the
    // first.
    for (const QString& e : errors) EXPECT_FALSE(e.contains(QStringLiteral("сохраняются в"))) << e.toStdString();
}

}  // namespace
}  // namespace archivetest
