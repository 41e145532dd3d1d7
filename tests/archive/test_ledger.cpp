// The delivery ledger: which examinations wait for which centre, the acknowledgements kept per
// centre, and what the station met through each of its connections.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "archivefixture.h"
#include "station/archive/deliveryledger.h"

namespace archivetest {
namespace {

using archive::DeliveryLedger;
using archive::ResultsDatabase;

class Ledger : public ArchiveTest {
protected:
    // Adds examinations with revision 1, identified a minute apart from 9:00 on 1 March 2026.
    void Record(int count) {
        ResultsDatabase db;
        ASSERT_EQ(db.Open(config.databasePath), QString());
        for (int n = 0; n < count; ++n) {
            archive::ExamRecord r;
            r.code = QStringLiteral("L-%1").arg(n);
            r.name = QStringLiteral("Испытуемый %1").arg(n);
            r.identifiedAt = archive::WallTime(QDate(2026, 3, 1), QTime(9, n));
            r.revision = 1;
            ASSERT_EQ(db.Insert(r), QString());
        }
    }
    // Gives examination `id` a new revision.
    void Change(qint64 id, qint64 revision) {
        ResultsDatabase db;
        ASSERT_EQ(db.Open(config.databasePath), QString());
        std::optional<archive::ExamRecord> r;
        ASSERT_EQ(db.Load(id, r), QString());
        ASSERT_TRUE(r);
        const exam::TaskTable stored = r->tasks;
        r->revision = revision;
        ASSERT_EQ(db.Update(*r, stored), QString());
    }
    static std::vector<qint64> Pending(DeliveryLedger& ledger, const QString& centre) {
        std::vector<DeliveryLedger::Waiting> waiting;
        EXPECT_EQ(ledger.Pending(centre, waiting), QString());
        std::vector<qint64> ids;
        for (const auto& w : waiting) ids.push_back(w.id);
        return ids;
    }
};

using Ids = std::vector<qint64>;

TEST_F(Ledger, AcknowledgementsBelongToTheCentreThatGaveThem) {
    Record(3);
    DeliveryLedger ledger;
    ASSERT_EQ(ledger.Open(config.databasePath), QString());
    const QString a = QStringLiteral("centre-a"), b = QStringLiteral("centre-b");
    EXPECT_EQ(Pending(ledger, a), (Ids{1, 2, 3}));
    ASSERT_EQ(ledger.Acknowledge(a, 1, 1), QString());
    ASSERT_EQ(ledger.Acknowledge(a, 2, 1), QString());
    EXPECT_EQ(Pending(ledger, a), (Ids{3}));
    // A centre the station has not delivered to yet gets everything.
    EXPECT_EQ(Pending(ledger, b), (Ids{1, 2, 3}));
    ASSERT_EQ(ledger.Acknowledge(b, 3, 1), QString());
    EXPECT_EQ(Pending(ledger, a), (Ids{3}));
    EXPECT_EQ(Pending(ledger, b), (Ids{1, 2}));
    EXPECT_EQ(Pending(ledger, QString()), (Ids{1, 2, 3})) << "no centre known: everything waits";

    // A new revision waits again; a late acknowledgement of an older one changes nothing.
    Change(1, 2);
    EXPECT_EQ(Pending(ledger, a), (Ids{1, 3}));
    ASSERT_EQ(ledger.Acknowledge(a, 1, 2), QString());
    ASSERT_EQ(ledger.Acknowledge(a, 1, 1), QString());
    EXPECT_EQ(Pending(ledger, a), (Ids{3}));

    DeliveryLedger::Backlog backlog;
    ASSERT_EQ(ledger.Summary(a, backlog), QString());
    EXPECT_EQ(backlog.count, 1);
    ASSERT_TRUE(backlog.oldestIdentifiedAt);
    EXPECT_EQ(*backlog.oldestIdentifiedAt, archive::WallTime(QDate(2026, 3, 1), QTime(9, 2)));
    ASSERT_EQ(ledger.Summary(b, backlog), QString());
    EXPECT_EQ(backlog.count, 2);
    EXPECT_EQ(*backlog.oldestIdentifiedAt, archive::WallTime(QDate(2026, 3, 1), QTime(9, 0)));
}

TEST_F(Ledger, RemembersTheCentreAndTheRefusalOfEachConnection) {
    Record(1);
    const QString one = QStringLiteral("host=db1 dbname=orvid user=s1");
    const QString two = QStringLiteral("host=db2 dbname=orvid user=s1");
    const QDateTime at = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    {
        DeliveryLedger ledger;
        ASSERT_EQ(ledger.Open(config.databasePath), QString());
        DeliveryLedger::ConnectionState state;
        ASSERT_EQ(ledger.State(one, state), QString());
        EXPECT_TRUE(state.centre.isEmpty());
        EXPECT_FALSE(state.retryAt);
        ASSERT_EQ(ledger.Refused(one, QStringLiteral("password authentication failed"), at, at.addSecs(60)),
                  QString());
        ASSERT_EQ(ledger.Met(two, QStringLiteral("centre-b")), QString());
    }
    // Read back by another connection, as --central-status does beside the station.
    DeliveryLedger reader;
    ASSERT_EQ(reader.Open(config.databasePath, DeliveryLedger::Mode::ReadOnly), QString());
    DeliveryLedger::ConnectionState state;
    ASSERT_EQ(reader.State(one, state), QString());
    EXPECT_TRUE(state.centre.isEmpty());
    EXPECT_EQ(state.refusal, QStringLiteral("password authentication failed"));
    EXPECT_EQ(state.refusedAt, at);
    EXPECT_EQ(state.retryAt, at.addSecs(60));
    ASSERT_EQ(reader.State(two, state), QString());
    EXPECT_EQ(state.centre, QStringLiteral("centre-b"));
    EXPECT_FALSE(state.retryAt);
    EXPECT_NE(reader.Met(one, QStringLiteral("x")), QString()) << "a reader writes nothing";

    // A login that goes through clears the refusal and keeps the centre.
    DeliveryLedger ledger;
    ASSERT_EQ(ledger.Open(config.databasePath), QString());
    ASSERT_EQ(ledger.Met(one, QStringLiteral("centre-a")), QString());
    ASSERT_EQ(ledger.State(one, state), QString());
    EXPECT_EQ(state.centre, QStringLiteral("centre-a"));
    EXPECT_TRUE(state.refusal.isEmpty());
    EXPECT_FALSE(state.refusedAt);
    EXPECT_FALSE(state.retryAt);
    // A later refusal keeps the centre last met.
    ASSERT_EQ(ledger.Refused(one, QStringLiteral("no"), at, at.addSecs(90)), QString());
    ASSERT_EQ(ledger.State(one, state), QString());
    EXPECT_EQ(state.centre, QStringLiteral("centre-a"));
    EXPECT_EQ(state.retryAt, at.addSecs(90));
}

TEST_F(Ledger, LeavesAloneWhatIsNotTheStationsCurrentArchive) {
    Record(1);
    const QString other = dir.filePath(QStringLiteral("other.sqlite"));
    {
        const QString name = QStringLiteral("ledger-other");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(other);
            ASSERT_TRUE(db.open());
            QSqlQuery(db).exec(QStringLiteral("CREATE TABLE examination (x)"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    const QString version1 = dir.filePath(QStringLiteral("version1.sqlite"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FIXTURES "/version1.sqlite"), version1));
    QFile::setPermissions(version1, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    struct Case {
        QString path;
        const char* said;
    } cases[] = {
        {dir.filePath(QStringLiteral("none.sqlite")), "ещё нет"},
        {other, "другой программы"},
        {version1, "ещё не обновлена"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray before = [&] {
            QFile f(c.path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        DeliveryLedger ledger;
        const QString error = ledger.Open(c.path);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.said))) << error.toStdString();
        EXPECT_FALSE(ledger.IsOpen());
        std::vector<DeliveryLedger::Waiting> waiting;
        EXPECT_NE(ledger.Pending(QStringLiteral("c"), waiting), QString());
        QFile f(c.path);
        EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), before) << "nothing written";
    }
}

// An archive of the version before acknowledgements named their centre: the upgrade lets them go
// (they may belong to any centre) and keeps every examination; its centre then gets everything.
TEST_F(Ledger, Version2AcknowledgementsAreLetGoByTheUpgrade) {
    Record(2);
    const QString name = QStringLiteral("ledger-v2");
    const auto run = [&](const QStringList& statements) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(config.databasePath);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const QString& sql : statements) EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    };
    // The tables of version 2, with the first examination acknowledged.
    run({QStringLiteral("DROP TABLE central_connection"), QStringLiteral("DROP TABLE central_delivery"),
         QStringLiteral("CREATE TABLE central_delivery (examination_id INTEGER PRIMARY KEY REFERENCES "
                        "examination(id) ON DELETE CASCADE, revision INTEGER NOT NULL, delivered_at TEXT NOT NULL)"),
         QStringLiteral("INSERT INTO central_delivery VALUES (1, 1, '2026-03-01T10:00:00.000Z')"),
         QStringLiteral("PRAGMA user_version = 2")});
    {
        DeliveryLedger ledger;
        EXPECT_TRUE(ledger.Open(config.databasePath).contains(QStringLiteral("ещё не обновлена")));
        // Read as it is, without a change.
        EXPECT_EQ(ReadAll(config.databasePath).size(), 2u);
    }
    {
        ResultsDatabase db;
        ASSERT_EQ(db.Open(config.databasePath), QString());
        EXPECT_EQ(db.Version(), 3);
    }
    DeliveryLedger ledger;
    ASSERT_EQ(ledger.Open(config.databasePath), QString());
    EXPECT_EQ(Pending(ledger, QStringLiteral("centre-a")), (Ids{1, 2}));
    const auto records = ReadAll(config.databasePath);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].code, QStringLiteral("L-0"));
    EXPECT_EQ(records[1].revision, 1);
}

}  // namespace
}  // namespace archivetest
