// The connection text of the settings: what reaches the driver, and what is refused.
#include <QSqlDatabase>

#include <gtest/gtest.h>

#include "station/central/connection.h"

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

struct Readable {
    const char* text;
    Pairs parameters;
};

TEST(ConnectionString, ReadsWhatPostgresClientsTake) {
    const Readable cases[] = {
        {"service=orvid", {{"service", "orvid"}}},
        {"host=db.example dbname=orvid user=station",
         {{"host", "db.example"}, {"dbname", "orvid"}, {"user", "station"}}},
        {"  host = db.example   port=5433 ", {{"host", "db.example"}, {"port", "5433"}}},
        {"dbname='results of 2026' user=st", {{"dbname", "results of 2026"}, {"user", "st"}}},
        {R"(application_name='it\'s \\ here')", {{"application_name", R"(it's \ here)"}}},
        {"dbname=''", {{"dbname", ""}}},
        {"HOST=x sslmode=verify-full", {{"host", "x"}, {"sslmode", "verify-full"}}},
        {"passfile=/etc/orvid/pgpass", {{"passfile", "/etc/orvid/pgpass"}}},
    };
    for (const Readable& c : cases) {
        SCOPED_TRACE(c.text);
        const central::ConnectionString parsed = central::ParseConnectionString(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed.error, QString());
        EXPECT_EQ(parsed.parameters, c.parameters);
    }
}

TEST(ConnectionString, RefusesPasswordsAndWhatCannotBeRead) {
    const struct {
        const char* text;
        const char* said;
    } cases[] = {
        {"host=db password=secret", "пароль"},
        {"host=db PASSWORD='secret'", "пароль"},
        {"postgresql://station:secret@db/orvid", "ключ=значение"},
        {"host=db dbname", "нет знака"},
        {"=orvid", "нет знака"},
        {"dbname='orvid", "не закрыта кавычка"},
        {"options='-c a=1;b=2'", "«;»"},
        {"   ", "пуста"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const central::ConnectionString parsed = central::ParseConnectionString(QString::fromUtf8(c.text));
        EXPECT_TRUE(parsed.parameters.empty());
        EXPECT_TRUE(parsed.error.contains(QString::fromUtf8(c.said))) << parsed.error.toStdString();
        EXPECT_FALSE(parsed.error.contains(QStringLiteral("secret")));
    }
}

TEST(ConnectionString, ConfiguresTheDriverWithoutAPassword) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("configure"));
    {
        const auto parsed = central::ParseConnectionString(
            QStringLiteral("host=db.example port=6432 dbname=orvid user=st service=x connect_timeout=2"));
        EXPECT_EQ(central::Configure(db, parsed), QString());
        EXPECT_EQ(db.hostName(), QStringLiteral("db.example"));
        EXPECT_EQ(db.port(), 6432);
        EXPECT_EQ(db.databaseName(), QStringLiteral("orvid"));
        EXPECT_EQ(db.userName(), QStringLiteral("st"));
        EXPECT_EQ(db.password(), QString());
        const QString options = db.connectOptions();
        EXPECT_TRUE(options.contains(QStringLiteral("service='x'"))) << options.toStdString();
        EXPECT_TRUE(options.contains(QStringLiteral("connect_timeout='2'")));
        EXPECT_FALSE(options.contains(QStringLiteral("connect_timeout=5")));
        EXPECT_TRUE(options.contains(QStringLiteral("keepalives_idle=")));
        // A value with blanks and quotes stays one option.
        const auto quoted = central::ParseConnectionString(QStringLiteral(R"(options='-c x=1 -c y=\'z\'')"));
        EXPECT_EQ(central::Configure(db, quoted), QString());
        EXPECT_TRUE(db.connectOptions().startsWith(QStringLiteral(R"(options='-c x=1 -c y=\'z\'')")))
            << db.connectOptions().toStdString();
        EXPECT_NE(central::Configure(db, central::ParseConnectionString(QStringLiteral("port=http"))), QString());
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("configure"));
}

}  // namespace
