// The [central] settings as a station reads them: each value as the user wrote it, the README's
// example literally, and a value that cannot be read said instead of a default taking its place.
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "station/central/centralconfig.h"

namespace {

// The README's settings example for a centre's station, as the administrator copies it.
QString ReadmeCentralExample() {
    QFile readme(QStringLiteral(ORVID_README));
    if (!readme.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype section = text.indexOf(QStringLiteral("## Several stations"));
    const qsizetype begin = text.indexOf(QStringLiteral("```ini\n[central]"), section);
    const qsizetype end = text.indexOf(QStringLiteral("```"), begin + 7);
    if (section < 0 || begin < 0 || end < 0) return {};
    return text.mid(begin + 7, end - begin - 7);
}

class CentralSettings : public ::testing::Test {
protected:
    QString Write(const QString& text) {
        const QString path = m_dir.filePath(QStringLiteral("ORVID-Figure.conf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(CentralSettings, TheReadmesExampleReadsAsWritten) {
    const QString example = ReadmeCentralExample();
    ASSERT_TRUE(example.contains(QStringLiteral("stationName=Room 2, PC 3"))) << example.toStdString();
    QSettings settings(Write(example), QSettings::IniFormat);
    const central::CentralConfig config = central::LoadCentralConfig(settings);
    EXPECT_EQ(config.error, QString());
    EXPECT_EQ(config.stationName, QStringLiteral("Room 2, PC 3"));
    EXPECT_EQ(config.connection, QStringLiteral("host=db.example dbname=orvid user=station01"));
    EXPECT_EQ(config.readConnection, QStringLiteral("host=db.example dbname=orvid user=reader01"));
    EXPECT_FALSE(config.stationId.isNull());
}

TEST_F(CentralSettings, ValuesWithCommasReadAsWritten) {
    struct Case {
        const char* line;
        const char* name;
    } cases[] = {
        {"stationName=Room 2, PC 3", "Room 2, PC 3"},
        {"stationName=Room 2,PC 3", "Room 2,PC 3"},
        {"stationName = Кабинет 5 ,  ПК 1", "Кабинет 5 ,  ПК 1"},
        {"stationName=\"Room 2, PC 3\"", "Room 2, PC 3"},
        {"stationName=Room 2", "Room 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QSettings settings(Write(QStringLiteral("[central]\nconnection=host=db1,db2 dbname=orvid user=s\n%1\n")
                                     .arg(QString::fromUtf8(c.line))),
                           QSettings::IniFormat);
        const central::CentralConfig config = central::LoadCentralConfig(settings);
        EXPECT_EQ(config.error, QString());
        EXPECT_EQ(config.stationName, QString::fromUtf8(c.name));
        // Several hosts are written with a comma too.
        EXPECT_EQ(config.connection, QStringLiteral("host=db1,db2 dbname=orvid user=s"));
    }
}

TEST_F(CentralSettings, AValueThatCannotBeReadStopsTheDeliveryAndIsSaid) {
    struct Case {
        const char* line;
        const char* said;
    } cases[] = {
        {"stationId=not-a-number", "stationId"},
        {"stationName=@ByteArray(\\x1\\x2)", "central/stationName"},
        {"readConnection=@ByteArray(host=db)", "central/readConnection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QString path = Write(QStringLiteral("[central]\nconnection=host=db dbname=orvid user=s\n%1\n")
                                       .arg(QString::fromUtf8(c.line)));
        const QByteArray before = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QSettings settings(path, QSettings::IniFormat);
        const central::CentralConfig config = central::LoadCentralConfig(settings);
        EXPECT_TRUE(config.Enabled());
        EXPECT_TRUE(config.error.contains(QString::fromUtf8(c.said))) << config.error.toStdString();
        EXPECT_TRUE(config.stationId.isNull()) << "no new station number instead";
        settings.sync();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << "the settings are left as they are";
    }
}

}  // namespace
