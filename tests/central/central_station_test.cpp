// The station as the program wires it, at a testing centre: a whole examination played by real
// key events offscreen arrives at a real PostgreSQL server through the station's own delivery.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "../station/fixture.h"
#include "central_fixture.h"
#include "station/archive/resultsarchive.h"
#include "station/archive/resultsdatabase.h"
#include "station/central/centralstore.h"
#include "station/central/delivery.h"

using namespace centraltest;

namespace {

// What the centre holds once everything the station recorded so far has arrived there: the
// archive's writer is done with it, then the station's own delivery has made a round that began
// after that and found nothing left.
QString CentreHolds(station::Station& st, const QString& database, const QString& sql) {
    if (!st.Archive()) return QStringLiteral("(the station keeps no archive)");
    st.Archive()->WaitUntilWritten();
    central::Delivery* delivery = st.Delivery();
    if (!delivery) return QStringLiteral("(the station delivers to no centre)");
    if (!delivery->WaitUntilDelivered(std::chrono::seconds(60)))
        return QStringLiteral("(not delivered: %1)").arg(delivery->Snapshot().lastError);
    return Server::Get().Psql(database, sql);
}

TEST(CentreStation, TheProgramsOwnWiringDeliversAWholeExamination) {
    const QString database = NewCentralDatabase();
    const Server& s = Server::Get();
    // The station's settings, where the program looks for them, name the centre.
    const QString settingsPath = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/ORVID/ORVID-Figure.conf");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath).path()));
    {
        QFile settings(settingsPath);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[central]\nconnection=\"%1\"\nstationName=Кабинет 5\n")
                           .arg(s.Connection(database, QString::fromLatin1(Logins::StationA)))
                           .toUtf8());
    }
    QTemporaryDir dir;
    const ProcessLogins logins({AdminPassLine(), PassLine(QString::fromLatin1(Logins::StationA))});

    QStringList errors;
    station::SetErrorBoxHook([&](const QString& text) { errors << text; });
    fixture::HandClock clock;
    fixture::HandTimer* timer = nullptr;
    const QString archivePath = dir.filePath(QStringLiteral("results.sqlite"));
    auto st = std::make_unique<station::Station>(fixture::HandDrivenParts(dir.path(), clock, timer));
    st->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&st->Form()));
    QWindow* window = st->Form().windowHandle();
    const auto key = [&](Qt::Key k) { QTest::keyClick(window, k); };
    const auto type = [&](const QString& text) { fixture::TypeText(window, text); };
    st->Form().SystemCommand(exam::AboutCommandId);
    st->About().OkButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return st->Exam().Stage() == 1; }, 10000));
    type(QStringLiteral("Ц-5"));
    key(Qt::Key_Tab);
    type(QStringLiteral("Орлова О.О."));
    key(Qt::Key_Return);
    clock.now += 20000;
    key(Qt::Key_F1);
    ASSERT_EQ(st->Exam().Stage(), 3);
    key(Qt::Key_3);
    clock.now += 4000;
    key(Qt::Key_Right);
    key(Qt::Key_1);

    // Under way: the centre holds what the station recorded so far.
    EXPECT_EQ(CentreHolds(*st, database, QStringLiteral("SELECT code, status, station_name FROM examination")),
              QStringLiteral("Ц-5|in progress|Кабинет 5"));
    clock.now += 6000;
    timer->Fire();
    ASSERT_EQ(st->Exam().Stage(), 4);
    EXPECT_EQ(CentreHolds(*st, database, QStringLiteral("SELECT status, answered FROM examination")),
              QStringLiteral("complete|2"));
    st.reset();
    station::SetErrorBoxHook({});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // The centre's copy is the station's record.
    archive::ResultsDatabase local;
    ASSERT_EQ(local.Open(archivePath, archive::ResultsDatabase::Mode::ReadOnly), QString());
    std::optional<archive::ExamRecord> kept;
    ASSERT_EQ(local.Load(1, kept), QString());
    ASSERT_TRUE(kept);
    central::CentralStore store;
    ASSERT_EQ(store.Open(s.Connection(database, s.admin), false), QString());
    std::vector<central::CentralExam> centre;
    ASSERT_EQ(store.ForEach([&](const central::CentralExam& c) { centre.push_back(c); }, true), QString());
    ASSERT_EQ(centre.size(), 1u);
    std::optional<central::CentralExam> full;
    ASSERT_EQ(store.Load(centre[0].record.id, full), QString());
    ASSERT_TRUE(full);
    EXPECT_EQ(full->localId, kept->id);
    EXPECT_EQ(full->stationName, QStringLiteral("Кабинет 5"));
    EXPECT_EQ(full->record.name, QStringLiteral("Орлова О.О."));
    EXPECT_EQ(full->record.tasks, kept->tasks);
    EXPECT_EQ(full->record.path, kept->path);
    EXPECT_EQ(full->record.path.size(), 3u);
    EXPECT_EQ(full->record.report, kept->report);
    EXPECT_EQ(full->record.report.size(), 32);
    EXPECT_EQ(full->record.revision, kept->revision);

    QFile::remove(settingsPath);
}

}  // namespace
