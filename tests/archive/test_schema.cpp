// The archive's file: its mark and version, the upgrade of an archive kept before the path was
// recorded, the path itself, and the refusal of another program's database.

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "archivefixture.h"
#include "examfakes.h"

namespace archivetest {
namespace {

using archive::ExamStatus;
using archive::ResultsDatabase;
using Kind = exam::PathStep::Kind;

// Runs statements on a file through a plain connection of its own, the way another program would.
class RawFile {
public:
    // The connection name comes from a counter because Qt keeps connections in one table for the
    // whole process, and adding a name already there would replace the other connection. The first
    // object gets raw-1, the next raw-2, so two RawFile objects can live side by side.
    explicit RawFile(const QString& path) : m_name(QStringLiteral("raw-%1").arg(++s_count)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~RawFile() {
        // The handle returned here is a temporary that dies with the statement, so no copy of the
        // connection is left when removeDatabase runs; Qt warns about a connection still in use.
        // The false stops Qt from reopening the file if it is already closed.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    void Exec(const QString& sql) {
        // The query is local to the call, so it is finished before the destructor closes the
        // connection. The same holds for the other helpers here.
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QString Text(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        // A query that yields no row fails the test as well as one that does not run. The check
        // does not stop the test: an empty string is then returned, or 0 from Number.
        EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
        return q.value(0).toString();
    }
    qint64 Number(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
        return q.value(0).toLongLong();
    }
    // Every row of a table, each value with its type, in the order of `orderBy`.
    QStringList Rows(const QString& table, const QStringList& columns, const QString& orderBy) {
        // The columns are named by the caller instead of taken with a star, so the same list can
        // be read before and after an upgrade that adds columns, and the two results compared
        // directly.
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                               .arg(columns.join(u','), table, orderBy)));
        QStringList rows;
        while (q.next()) {
            QStringList values;
            // A value becomes type:value, for example qlonglong:1, and a null becomes NULL. A
            // column whose storage type changed therefore fails the comparison even if its text is
            // the same, and an empty string, written QString:, is not mistaken for a null.
            for (int i = 0; i < columns.size(); ++i)
                values << (q.value(i).isNull() ? QStringLiteral("NULL")
                                               : QString::fromLatin1(q.value(i).typeName()) + u':' +
                                                     q.value(i).toString());
            rows << values.join(u'|');
        }
        return rows;
    }

private:
    static inline int s_count = 0;
    QString m_name;
};

// A file that cannot be opened gives an empty array, while an existing but empty file still gives
// a 32-byte digest. ForeignDatabase::SetUp relies on this difference to notice that its file was
// not made.
QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Only columns that a version 1 file already has may stand here, because the list is also used to
// read the file before its upgrade. A column added later, such as session, would make that first
// query fail.
const QStringList ExamColumnsOfVersion1{
    QStringLiteral("id"),          QStringLiteral("code"),         QStringLiteral("name"),
    QStringLiteral("identified_at"), QStringLiteral("instruction_seconds"), QStringLiteral("end_time"),
    QStringLiteral("status"),      QStringLiteral("current_task"), QStringLiteral("correct"),
    QStringLiteral("answered"),    QStringLiteral("mean_seconds"), QStringLiteral("sd_seconds"),
    QStringLiteral("variation_percent"), QStringLiteral("report"), QStringLiteral("report_file")};
const QStringList TaskColumns{QStringLiteral("examination_id"), QStringLiteral("task"),
                              QStringLiteral("answer"),         QStringLiteral("seconds"),
                              QStringLiteral("answer_key"),     QStringLiteral("mark")};

class Schema : public ArchiveTest {
protected:
    // The archive the station kept before the path was recorded, copied to this test's folder.
    QString Version1Copy() {
        const QString path = dir.filePath(QStringLiteral("version1.sqlite"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(FIXTURES "/version1.sqlite"), path));
        // QFile::copy carries over the permissions of the source. If the fixture is read-only in
        // the source tree, the copy would be too, and the upgrade could not write to it.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }
};

TEST_F(Schema, NewArchiveCarriesItsMarkAndVersion) {
    ResultsDatabase db;
    // Open reports through its return value: an empty string means success, anything else is the
    // message. The tests below compare against QString() for the same reason.
    ASSERT_EQ(db.Open(config.databasePath), QString());
    EXPECT_EQ(db.Version(), 3);
    // The archive is closed first, so that the raw connection reads what was left in the file and
    // not the state of an open archive.
    db.Close();
    RawFile raw(config.databasePath);
    EXPECT_EQ(raw.Number(QStringLiteral("PRAGMA application_id")), 0x4F524647);
    EXPECT_EQ(raw.Number(QStringLiteral("PRAGMA user_version")), 3);
}

// The fixture was made by the station as it was before the path was recorded (see
// fixtures/make_version1_archive.cpp): a complete, an interrupted and an unfinished examination.
TEST_F(Schema, Version1ArchiveIsUpgradedInPlaceWithNothingLost) {
    // The copy is looked at in stages: raw rows and a read-only pass first, then the upgrade, then
    // both again for comparison, and at last fixed values. The fixed values catch an error that
    // the reader would make the same way before and after.
    const QString path = Version1Copy();
    QStringList examsBefore, tasksBefore;
    {
        RawFile raw(path);
        // These two make sure the fixture really is an old archive with no mark. If someone
        // regenerated it with the present program, the test would otherwise pass without upgrading
        // anything.
        ASSERT_EQ(raw.Number(QStringLiteral("PRAGMA user_version")), 1);
        ASSERT_EQ(raw.Number(QStringLiteral("PRAGMA application_id")), 0);
        examsBefore = raw.Rows(QStringLiteral("examination"), ExamColumnsOfVersion1, QStringLiteral("id"));
        tasksBefore = raw.Rows(QStringLiteral("task_result"), TaskColumns,
                               QStringLiteral("examination_id, task"));
    }
    ASSERT_EQ(examsBefore.size(), 3);
    ASSERT_EQ(tasksBefore.size(), 60);

    // Read as it is, without writing, before the upgrade.
    const std::vector<archive::ExamRecord> asKept = ReadAll(path);
    ASSERT_EQ(asKept.size(), 3u);
    // Compared with the fixture itself and not with an earlier digest of the copy, so this also
    // shows that the raw connection above changed nothing.
    EXPECT_EQ(Digest(path), Digest(QStringLiteral(FIXTURES "/version1.sqlite"))) << "a reader writes nothing";

    {
        ResultsDatabase db;
        // Opening for writing is what triggers the upgrade; no separate call is needed. Version()
        // then reports 3, the same as for a new archive.
        ASSERT_EQ(db.Open(path), QString());
        EXPECT_EQ(db.Version(), 3);
    }
    {
        RawFile raw(path);
        EXPECT_EQ(raw.Number(QStringLiteral("PRAGMA user_version")), 3);
        EXPECT_EQ(raw.Number(QStringLiteral("PRAGMA application_id")), 0x4F524647);
        EXPECT_EQ(raw.Rows(QStringLiteral("examination"), ExamColumnsOfVersion1, QStringLiteral("id")),
                  examsBefore);
        EXPECT_EQ(raw.Rows(QStringLiteral("task_result"), TaskColumns, QStringLiteral("examination_id, task")),
                  tasksBefore);
        // The count proves two things: the table now exists, since the query would fail without
        // it, and the upgrade made up no steps for the old examinations.
        EXPECT_EQ(raw.Number(QStringLiteral("SELECT count(*) FROM path_step")), 0);
        EXPECT_EQ(raw.Number(QStringLiteral("SELECT count(*) FROM central_delivery")), 0);
        EXPECT_EQ(raw.Text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        EXPECT_EQ(raw.Number(QStringLiteral("SELECT count(*) FROM pragma_foreign_key_check")), 0);
    }

    const std::vector<archive::ExamRecord> upgraded = ReadAll(path);
    ASSERT_EQ(upgraded.size(), 3u);
    // Both lists come from the same reader, one read before the upgrade and one after. For the
    // score only its presence is compared here; the figures of the complete examination are
    // checked further down.
    for (std::size_t i = 0; i < upgraded.size(); ++i) {
        const archive::ExamRecord& was = asKept[i];
        const archive::ExamRecord& now = upgraded[i];
        EXPECT_EQ(now.id, was.id);
        EXPECT_EQ(now.code, was.code);
        EXPECT_EQ(now.name, was.name);
        EXPECT_EQ(now.identifiedAt, was.identifiedAt);
        EXPECT_EQ(now.instructionSeconds, was.instructionSeconds);
        EXPECT_EQ(now.endTime, was.endTime);
        EXPECT_EQ(now.status, was.status);
        EXPECT_EQ(now.currentTask, was.currentTask);
        EXPECT_EQ(now.score.has_value(), was.score.has_value());
        EXPECT_EQ(now.report, was.report);
        EXPECT_EQ(now.reportFile, was.reportFile);
        EXPECT_EQ(now.tasks, was.tasks);
        // The flag is what separates an examination kept without its path from one whose path
        // happens to be empty; the empty path alone would not tell them apart.
        EXPECT_FALSE(now.pathRecorded) << "kept before the path was recorded";
        EXPECT_TRUE(now.path.empty());
        EXPECT_TRUE(now.session.isEmpty());
        EXPECT_EQ(now.revision, 1);
    }

    // What the station of that time kept, field by field.
    const archive::ExamRecord& done = upgraded[0];
    EXPECT_EQ(done.code, QStringLiteral("К-25"));
    EXPECT_EQ(done.name, QStringLiteral("Тестовый Т.Т."));
    EXPECT_EQ(done.status, ExamStatus::Complete);
    EXPECT_EQ(done.identifiedAt, archive::WallTime(QDate(2024, 3, 15), QTime(10, 12, 24)));
    EXPECT_EQ(done.endTime, archive::WallTime(QDate(2024, 3, 15), QTime(10, 22, 27)));
    // Stored as a double and read back unchanged, so exact equality holds. The derived figures
    // below get a tolerance, because their expected values are written here in rounded form.
    EXPECT_EQ(done.instructionSeconds, 183.462);
    ASSERT_TRUE(done.score.has_value());
    EXPECT_EQ(done.score->Correct, 11);
    EXPECT_EQ(done.score->Answered, 15);
    EXPECT_NEAR(done.score->MeanSeconds, 21.889067, 1e-6);
    EXPECT_NEAR(done.score->SdSeconds, 7.016106, 1e-6);
    // The variation is the deviation as a percentage of the mean: 7.016106 / 21.889067 * 100 is
    // about 32.053. It is given to three decimals, hence the wider tolerance.
    EXPECT_NEAR(done.score->VariationPercent, 32.053, 1e-3);
    EXPECT_EQ(done.report.size(), 32);
    // Only the end of the path is compared, leaving the folder before it open. The file name is
    // built from the time of identification, 10:12:24, and the code К-25, both checked above.
    EXPECT_TRUE(done.reportFile.endsWith(QStringLiteral("/reports/2024-03-15_10-12-24_К-25.txt")))
        << done.reportFile.toStdString();
    EXPECT_EQ(done.currentTask, WorkedExample::LastTask);
    // Tasks count from 1, so index 0 is left out. The example keeps milliseconds and the archive
    // seconds, hence the division by 1000.
    for (int k = 1; k <= exam::TaskCount; ++k) {
        EXPECT_EQ(done.tasks[k].Answer, WorkedExample::Answers[k]) << k;
        EXPECT_DOUBLE_EQ(done.tasks[k].Seconds, static_cast<double>(WorkedExample::TaskMs[k]) / 1000.0) << k;
    }

    const archive::ExamRecord& cut = upgraded[1];
    // The semicolon and the double quotes belong to the name and have to come through unchanged.
    EXPECT_EQ(cut.name, QStringLiteral("Петров; \"П.П.\""));
    EXPECT_EQ(cut.status, ExamStatus::Interrupted);
    EXPECT_EQ(cut.instructionSeconds, 61.25);
    EXPECT_FALSE(cut.score.has_value());
    EXPECT_TRUE(cut.report.isEmpty());
    EXPECT_EQ(cut.currentTask, 3);
    EXPECT_EQ(cut.tasks[1], (exam::TaskResult{4.125, 5}));
    EXPECT_EQ(cut.tasks[2], (exam::TaskResult{7.5, 3}));
    // Task 3 was the current one when the examination was cut off, so it has neither a time nor an
    // answer, while tasks 1 and 2 keep theirs.
    EXPECT_EQ(cut.tasks[3], (exam::TaskResult{0.0, exam::NoAnswer}));

    const archive::ExamRecord& running = upgraded[2];
    EXPECT_EQ(running.code, QStringLiteral("К-27"));
    // Opening a ResultsDatabase upgrades the file but leaves an unfinished examination alone.
    // Marking it interrupted happens when ResultsArchive starts, as the next test shows.
    EXPECT_EQ(running.status, ExamStatus::InProgress) << "opening the file changes no record";
    EXPECT_EQ(running.tasks[1], (exam::TaskResult{15.01, 4}));
    EXPECT_EQ(running.currentTask, 2);
}

TEST_F(Schema, UpgradedArchiveGoesOnWithTheStation) {
    config.databasePath = Version1Copy();
    {
        // The archive lives in a block of its own, so it is gone before the errors and the records
        // are looked at.
        archive::ResultsArchive archive(config, Collect());
        archive.Start();
        ExamRig rig(&archive);
        rig.RunWorkedExample();
    }
    ASSERT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
    const auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2].status, ExamStatus::Interrupted) << "the start-up check ran on the old records";
    // The old record came out of the upgrade with revision 1; marking it interrupted counts as a
    // change and raises it to 2.
    EXPECT_EQ(records[2].revision, 2);
    // The new examination takes the id after the three old ones, so numbering goes on across the
    // upgrade.
    EXPECT_EQ(records[3].id, 4);
    EXPECT_TRUE(records[3].pathRecorded);
    EXPECT_FALSE(records[3].path.empty());
}

// An upgrade that fails half-way leaves the archive exactly as it was: one transaction.
TEST_F(Schema, FailedUpgradeChangesNothing) {
    const QString path = Version1Copy();
    {
        // Something in the way of the last step of the upgrade.
        RawFile raw(path);
        // SQLite keeps tables and views under one set of names, so the view occupies the name of
        // the table the upgrade has to create. The file still says version 1, and so the upgrade
        // is attempted.
        raw.Exec(QStringLiteral("CREATE VIEW central_delivery AS SELECT 1"));
    }
    // Taken after the view was added, since the view is part of the state that has to survive.
    const QByteArray before = Digest(path);
    {
        ResultsDatabase db;
        const QString error = db.Open(path);
        EXPECT_TRUE(error.contains(QStringLiteral("обновление"))) << error.toStdString();
        EXPECT_FALSE(db.IsOpen());
    }
    EXPECT_EQ(Digest(path), before);
    RawFile raw(path);
    // The digest covers the main file alone. These queries show what SQLite makes of it on a fresh
    // opening, including anything a journal beside it might bring back. The column session and the
    // table path_step stand for the steps that had been done before the blocked one.
    EXPECT_EQ(raw.Number(QStringLiteral("PRAGMA user_version")), 1);
    EXPECT_EQ(raw.Number(QStringLiteral("SELECT count(*) FROM pragma_table_info('examination') "
                                        "WHERE name = 'session'")),
              0);
    EXPECT_EQ(raw.Number(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'path_step'")), 0);
    EXPECT_EQ(raw.Number(QStringLiteral("SELECT count(*) FROM examination")), 3);
}

TEST_F(Schema, PathSessionAndRevisionRoundTrip) {
    ResultsDatabase db;
    ASSERT_EQ(db.Open(config.databasePath), QString());
    archive::ExamRecord r;
    r.code = QStringLiteral("К-1");
    r.name = QStringLiteral("Путь П.П.");
    r.identifiedAt = archive::WallTime(QDate(2026, 12, 16), QTime(9, 0, 0));
    r.pathRecorded = true;
    r.session = QStringLiteral("station-a");
    r.revision = 1;
    r.path = {{Kind::Answer, 1'500, 1, 3}, {Kind::Move, 2'750, 2, 0}};
    // Insert has to write the new id into r, because Update and Load below find the record by it.
    ASSERT_EQ(db.Insert(r), QString());
    // Copied before tasks[20] changes, so that Update receives the table as it was last stored
    // beside the record as it should become.
    const exam::TaskTable stored = r.tasks;
    r.path.push_back({Kind::Move, 9'000, 20, 0});
    r.path.push_back({Kind::Answer, 419'999, 20, 5});
    r.tasks[20] = {6.249, 5};
    r.revision = 2;
    // A session that was stored and then cleared has to come back empty, not as the earlier
    // station-a.
    r.session.clear();
    ASSERT_EQ(db.Update(r, stored), QString());

    const std::vector<exam::PathStep> expected = r.path;
    std::optional<archive::ExamRecord> loaded;
    ASSERT_EQ(db.Load(r.id, loaded), QString());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->path, expected);
    EXPECT_TRUE(loaded->pathRecorded);
    EXPECT_EQ(loaded->revision, 2);
    EXPECT_TRUE(loaded->session.isEmpty());
    EXPECT_EQ(loaded->tasks[20], (exam::TaskResult{6.249, 5}));

    // A second record in between, so that the merge of ForEach has to keep the paths apart.
    archive::ExamRecord other = r;
    // The copy carries the id of the first record; zero makes Insert treat it as a new one.
    other.id = 0;
    other.path = {{Kind::Move, 1, 2, 0}};
    other.session = QStringLiteral("station-b");
    ASSERT_EQ(db.Insert(other), QString());
    const auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].path, expected);
    EXPECT_EQ(records[1].path, other.path);
    EXPECT_EQ(records[1].session, QStringLiteral("station-b"));

    RawFile raw(config.databasePath);
    // Ordering by examination and then seq puts the first record's steps in front, so the first
    // two rows are the ones inserted at the start. Numbering begins at 1, and the 0 that a move
    // carries as its answer is stored as NULL, not as a number.
    EXPECT_EQ(raw.Rows(QStringLiteral("path_step"),
                       {QStringLiteral("seq"), QStringLiteral("kind"), QStringLiteral("answer")},
                       QStringLiteral("examination_id, seq"))
                  .first(2),
              QStringList({QStringLiteral("qlonglong:1|QString:answer|qlonglong:3"),
                           QStringLiteral("qlonglong:2|QString:move|NULL")}));
}

// A start on a full disk: the station goes to its fallback, and the database it could not set up
// leaves no empty file behind that a later start would take for an archive.
TEST_F(Schema, StartOnAFullDiskLeavesNoDatabaseFile) {
    FullFilesystem full(dir.filePath(QStringLiteral("full")));
    if (!full.Mounted()) GTEST_SKIP() << "this machine cannot mount a small filesystem for the test";
    config.databasePath = dir.filePath(QStringLiteral("full/results.sqlite"));
    archive::ResultsArchive archive(config, Collect());
    archive.Start();
    // The error, the path and the folder are looked at only after the archive has finished its
    // pending work.
    archive.WaitUntilWritten();
    ASSERT_EQ(errors.size(), 1) << AllErrors().toStdString();
    EXPECT_NE(archive.DatabasePath(), config.databasePath);
    // The empty suffix stands for the database itself; the others are the files SQLite may keep
    // beside it: write-ahead log, shared memory and rollback journal.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(config.databasePath + QLatin1String(suffix))) << suffix;
}

// Databases that are not the station's: each is refused whether opened to write or to read,
// and stays byte for byte as it was.
struct Stranger {
    // Becomes part of the test's name, so it has to be unique among the cases and made of letters
    // and digits, as GoogleTest requires.
    const char* label;
    QStringList statements;
    // A piece of the expected message, held as UTF-8 bytes; the test decodes it with fromUtf8
    // because it is in Russian.
    const char* reason;
};

class ForeignDatabase : public ArchiveTest, public ::testing::WithParamInterface<Stranger> {
protected:
    void SetUp() override {
        // SQLite creates a missing file but not a missing folder, so the folder must exist before
        // the raw connection opens.
        QDir().mkpath(QFileInfo(config.databasePath).absolutePath());
        {
            // The block closes the connection before the digest is taken, so that the digest
            // covers the finished file.
            RawFile raw(config.databasePath);
            for (const QString& sql : GetParam().statements) raw.Exec(sql);
        }
        before = Digest(config.databasePath);
        ASSERT_FALSE(before.isEmpty());
    }
    QByteArray before;
};

TEST_P(ForeignDatabase, IsRefusedAndLeftUntouched) {
    // The modes are tried in turn on the same file, writing first, and the digest at the end
    // covers both attempts and the station's own run.
    for (const auto mode : {ResultsDatabase::Mode::ReadWrite, ResultsDatabase::Mode::ReadOnly}) {
        ResultsDatabase db;
        const QString error = db.Open(config.databasePath, mode);
        EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().reason))) << error.toStdString();
        EXPECT_FALSE(db.IsOpen());
    }
    // The station says so, names the file, and keeps its results in the fallback.
    {
        archive::ResultsArchive archive(config, Collect());
        archive.Start();
        ExamRig rig(&archive);
        rig.RunWorkedExample();
        archive.WaitUntilWritten();
        // One error for the whole run: the refusal is reported once, and keeping the results in
        // the fallback adds no further message.
        ASSERT_EQ(errors.size(), 1) << AllErrors().toStdString();
        EXPECT_TRUE(errors[0].contains(QDir::toNativeSeparators(config.databasePath)));
        EXPECT_TRUE(errors[0].contains(QString::fromUtf8(GetParam().reason))) << errors[0].toStdString();
        ASSERT_EQ(FallbackFolders().size(), 1);
        EXPECT_EQ(archive.DatabasePath(),
                  QDir(FallbackFolders()[0]).filePath(QStringLiteral("results.sqlite")));
    }
    EXPECT_EQ(Digest(config.databasePath), before);
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(config.databasePath + QLatin1String(suffix))) << suffix;
}

// The cases go through mark, version and tables. A foreign mark is enough for refusal even with no
// tables. An archive of version 1 has no mark, so a file with version 1 and no task_result is
// refused by its tables, and version 7 is refused although both table names are there. 1330792007
// is 0x4F524647 in decimal, the station's own mark; with version 4, one above the present 3, the
// message speaks of a newer version instead of another program.
INSTANTIATE_TEST_SUITE_P(
    Files, ForeignDatabase,
    ::testing::Values(
        Stranger{"OtherTables",
                 {QStringLiteral("CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT)"),
                  QStringLiteral("INSERT INTO contacts (name) VALUES ('Анна')")},
                 "другой программы"},
        Stranger{"OtherApplicationId",
                 {QStringLiteral("PRAGMA application_id = 1234"),
                  QStringLiteral("CREATE TABLE t (x)")},
                 "другой программы"},
        Stranger{"OtherApplicationIdOtherwiseEmpty",
                 {QStringLiteral("PRAGMA application_id = 1234")},
                 "другой программы"},
        Stranger{"VersionOneWithoutOurTables",
                 {QStringLiteral("PRAGMA user_version = 1"), QStringLiteral("CREATE TABLE examination (x)")},
                 "другой программы"},
        Stranger{"OurTablesUnderAnotherVersion",
                 {QStringLiteral("PRAGMA user_version = 7"),
                  QStringLiteral("CREATE TABLE examination (x)"), QStringLiteral("CREATE TABLE task_result (x)")},
                 "другой программы"},
        Stranger{"NewerArchive",
                 {QStringLiteral("PRAGMA application_id = 1330792007"), QStringLiteral("PRAGMA user_version = 4"),
                  QStringLiteral("CREATE TABLE examination (x)")},
                 "более новой версией"}),
    [](const ::testing::TestParamInfo<Stranger>& p) { return std::string(p.param.label); });

}  // namespace
}  // namespace archivetest
