// Two tests side by side in one temporary folder, as ctest -j runs them in one /tmp: one keeps an
// archive in a QTemporaryDir (ORVID-Figure-XXXXXX/results.sqlite, the name of the station's own
// fallbacks), the other starts the station's --list, which reads every such folder it finds in its
// temporary folder as a fallback of its own. Each test program, and each test script through
// private_tmp.sh, has a temporary folder of its own: the station does not see the other test's
// archive, which stays whole. Where the two share the folder, it does see it.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <ostream>
#include <vector>

#include "station/archive/resultsdatabase.h"

namespace {

enum class Tests { OwnFolders, SharedFolder };

struct Case {
    const char* name;
    Tests tests;
    QStringList station;  // the other test, which starts --list
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

int Examinations(const QString& database) {
    archive::ResultsDatabase db;
    if (!db.Open(database, archive::ResultsDatabase::Mode::ReadOnly).isEmpty()) return -1;
    int n = 0;
    db.ForEach([&n](const archive::ExamRecord&) { ++n; });
    return n;
}

class PrivateTmp : public ::testing::TestWithParam<Case> {};

TEST_P(PrivateTmp, StationOfOneTestSeesNoArchiveOfAnother) {
    const Case& c = GetParam();
    QTemporaryDir shared;  // the /tmp of the run
    QTemporaryDir home;
    ASSERT_TRUE(shared.isValid() && home.isValid());

    // As ctest starts a test: the run's environment, no folder of its own yet.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), shared.path());
    if (c.tests == Tests::OwnFolders)
        env.remove(QStringLiteral("ORVID_TEST_TMPDIR"));
    else
        env.insert(QStringLiteral("ORVID_TEST_TMPDIR"), shared.path());
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(QString::fromLatin1(name));

    QProcess keeper;
    keeper.setProcessEnvironment(env);
    keeper.start(QStringLiteral(PRIVATE_TMP_DRIVER), {QStringLiteral("keep")});
    ASSERT_TRUE(keeper.waitForStarted(10000));
    while (!keeper.canReadLine() && keeper.state() == QProcess::Running) keeper.waitForReadyRead(1000);
    const QString kept = QString::fromLocal8Bit(keeper.readLine()).trimmed();
    ASSERT_FALSE(kept.isEmpty()) << keeper.readAllStandardError().toStdString();
    ASSERT_EQ(Examinations(kept), 1) << kept.toStdString();

    QProcess station;
    station.setProcessEnvironment(env);
    station.start(c.station.first(), c.station.mid(1));
    ASSERT_TRUE(station.waitForStarted(10000));
    station.closeWriteChannel();
    ASSERT_TRUE(station.waitForFinished(60000));
    const QString out = QString::fromUtf8(station.readAllStandardOutput());
    EXPECT_EQ(station.exitCode(), 0) << station.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Обследований нет."))) << out.toStdString();

    if (c.tests == Tests::OwnFolders) {
        EXPECT_FALSE(out.contains(QStringLiteral("запасной базе"))) << out.toStdString();
        EXPECT_FALSE(out.contains(QDir::toNativeSeparators(kept))) << out.toStdString();
    } else {
        EXPECT_TRUE(out.contains(QStringLiteral("Обследования в запасной базе «%1»").arg(kept)))
            << out.toStdString();
    }
    EXPECT_EQ(Examinations(kept), 1) << kept.toStdString();

    keeper.closeWriteChannel();
    ASSERT_TRUE(keeper.waitForFinished(30000));
    EXPECT_EQ(keeper.exitCode(), 0);
    // Each test's folder went with it.
    EXPECT_EQ(QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

const std::vector<Case> cases = {
    {"TestPrograms", Tests::OwnFolders,
     {QStringLiteral(PRIVATE_TMP_DRIVER), QStringLiteral("run"), QStringLiteral(ORVID_PROGRAM),
      QStringLiteral("--list")}},
    {"TestScript", Tests::OwnFolders,
     {QStringLiteral("bash"), QStringLiteral(PRIVATE_TMP_SH), QStringLiteral(ORVID_PROGRAM),
      QStringLiteral("--list")}},
    {"SharedFolderShowsTheFault", Tests::SharedFolder,
     {QStringLiteral(PRIVATE_TMP_DRIVER), QStringLiteral("run"), QStringLiteral(ORVID_PROGRAM),
      QStringLiteral("--list")}},
};

INSTANTIATE_TEST_SUITE_P(Tests, PrivateTmp, ::testing::ValuesIn(cases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
