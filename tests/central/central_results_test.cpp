// The windows of a testing centre's station against a real PostgreSQL server. Here the results
// window: its own archive or the examinations of all the centre's stations, delivered by two
// stations' own wiring in separate processes and read back through the reader's login.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

#include "central_fixture.h"
#include "station/central/centralstore.h"
#include "station/results/examlist.h"
#include "station/results/resultswindow.h"
#include "station/window/application.h"

using namespace centraltest;
using results::ExamListModel;
using results::ResultsWindow;

namespace {

QStringList Column(const ExamListModel& model, int column) {
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.data(model.index(row, column), Qt::DisplayRole).toString();
    return values;
}

// Until the window has nothing more to read from the centre.
bool Settled(ResultsWindow& window) { return QTest::qWaitFor([&] { return !window.Reading(); }, 30000); }

class CentreResultsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        m_database = NewCentralDatabase();
        const Server& s = Server::Get();
        m_reader = s.Connection(m_database, QString::fromLatin1(Logins::Reader));

        m_first = MakeStation(QStringLiteral("Кабинет 1"), Logins::StationA);
        m_second = MakeStation(QStringLiteral("Кабинет 2"), Logins::StationB);
        m_first->Launch();
        m_second->Launch();
        m_first->Send(QStringLiteral("exams 2"));
        for (const char* command : {"begin Б-7", "answer 1 2", "answer 2 4", "finish", "begin Б-8",
                                    "answer 3 1", "answer 4 2"})
            m_second->Send(QString::fromUtf8(command));
        for (Station* station : {m_first.get(), m_second.get()})
            ASSERT_EQ(station->Send(QStringLiteral("wait 30"), 60000), QStringLiteral("delivered"));
        m_first->Quit();
        m_second->Quit();
    }
    std::unique_ptr<Station> MakeStation(const QString& name, const char* login) {
        const Server& s = Server::Get();
        return std::make_unique<Station>(name, s.Connection(m_database, QString::fromLatin1(login)), m_reader,
                                         QStringList{PassLine(QString::fromLatin1(login))});
    }

    std::vector<central::CentralExam> Centre() const {
        std::vector<central::CentralExam> exams;
        EXPECT_EQ(central::ReadCentralExaminations(m_reader, exams), QString());
        return exams;
    }

    // This process reads as the reader (and the administrator).
    ProcessLogins m_logins{{AdminPassLine(), PassLine(QString::fromLatin1(Logins::Reader))}};
    QTemporaryDir m_dir;
    QString m_database, m_reader;
    QLocale m_locale{QLocale::Russian, QLocale::Russia};
    std::unique_ptr<Station> m_first, m_second;
};

TEST_F(CentreResultsWindow, ShowsThisStationOrAllStationsWithTheirNames) {
    ResultsWindow window(m_first->ArchivePath(), m_locale, m_reader);
    window.show();
    ASSERT_TRUE(Settled(window));
    ASSERT_TRUE(window.HasCentre());
    auto* scope = window.findChild<QComboBox*>(QStringLiteral("Scope"));
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->currentText(), QStringLiteral("этой станции"));
    // This station: its own two examinations, no station column.
    EXPECT_EQ(window.Model()->rowCount(), 2);
    EXPECT_TRUE(window.List()->isColumnHidden(ExamListModel::StationColumn));

    scope->setCurrentIndex(1);
    EXPECT_TRUE(window.CurrentScope() == ResultsWindow::Scope::AllStations);
    ASSERT_TRUE(Settled(window));
    EXPECT_EQ(window.Problem(), QString());
    EXPECT_FALSE(window.List()->isColumnHidden(ExamListModel::StationColumn));
    // Right after the date.
    EXPECT_EQ(window.List()->horizontalHeader()->visualIndex(ExamListModel::StationColumn), 1);

    // Every examination of the centre, each with its station and the score its row should have.
    const auto centre = Centre();
    ASSERT_EQ(centre.size(), 4u);
    ASSERT_EQ(window.Model()->rowCount(), 4);
    std::map<qint64, const central::CentralExam*> byId;
    for (const central::CentralExam& c : centre) byId[c.record.id] = &c;
    for (int row = 0; row < 4; ++row) {
        const results::ExamListRow& r = window.Model()->RowAt(row);
        ASSERT_TRUE(byId.count(r.id)) << r.id;
        const central::CentralExam& c = *byId[r.id];
        SCOPED_TRACE(c.record.code.toStdString());
        EXPECT_EQ(r.station, c.stationName);
        EXPECT_EQ(r.code, c.record.code);
        EXPECT_EQ(r.status, c.record.status);
        EXPECT_EQ(window.Model()->data(window.Model()->index(row, ExamListModel::NumberColumn), Qt::DisplayRole)
                      .toString(),
                  QString::number(c.record.id));
    }
    QStringList stations = Column(*window.Model(), ExamListModel::StationColumn);
    stations.sort();
    EXPECT_EQ(stations, (QStringList{"Кабинет 1", "Кабинет 1", "Кабинет 2", "Кабинет 2"}));
    // The examination still under way at the second station: what its answers give so far.
    const int going = window.Model()->RowOfId([&] {
        for (const auto& c : centre)
            if (c.record.code == QStringLiteral("Б-8")) return c.record.id;
        return qint64(0);
    }());
    ASSERT_GE(going, 0);
    EXPECT_EQ(window.Model()->data(window.Model()->index(going, ExamListModel::StatusColumn), Qt::DisplayRole)
                  .toString(),
              QStringLiteral("идёт"));
    EXPECT_EQ(window.Model()->data(window.Model()->index(going, ExamListModel::ScoreColumn), Qt::DisplayRole)
                  .toString(),
              QStringLiteral("отвечено 2"));  // what is right is not shown before the end
    // Read from the centre, it shows its progress and nothing of the key.
    const qint64 goingId = window.Model()->RowAt(going).id;
    window.SelectExam(goingId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Shown() && window.Shown()->id == goingId; }, 30000));
    const QString goingReport = window.findChild<QPlainTextEdit*>(QStringLiteral("Report"))->toPlainText();
    EXPECT_TRUE(goingReport.startsWith(QStringLiteral("Обследование идёт"))) << goingReport.toStdString();
    EXPECT_FALSE(goingReport.contains(QStringLiteral("Ключ"))) << goingReport.toStdString();
    EXPECT_FALSE(goingReport.contains(u'+')) << goingReport.toStdString();

    // The filter finds a station by its name.
    window.findChild<QLineEdit*>(QStringLiteral("Filter"))->setText(QStringLiteral("кабинет 2"));
    ASSERT_EQ(window.Model()->rowCount(), 2);
    const results::ExamListRow finished = [&] {
        for (int row = 0; row < 2; ++row)
            if (window.Model()->RowAt(row).code == QStringLiteral("Б-7")) return window.Model()->RowAt(row);
        return results::ExamListRow{};
    }();
    ASSERT_GT(finished.id, 0);

    // The chosen examination is read from the centre, report and path included.
    window.SelectExam(finished.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Shown() && window.Shown()->id == finished.id; }, 30000));
    EXPECT_EQ(window.ShownStation(), QStringLiteral("Кабинет 2"));
    EXPECT_EQ(window.Shown()->report.size(), 32);
    EXPECT_EQ(window.Shown()->path.size(), 3u);  // answer 1, the move to 2, answer 2
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("Heading"))->text().contains(
        QStringLiteral("станция «Кабинет 2»")));

    // The CSV holds the list as it is narrowed, station first.
    const QString csv = m_dir.filePath(QStringLiteral("centre.csv"));
    int rows = 0;
    ASSERT_EQ(window.ExportCsv(csv, &rows), QString());
    EXPECT_EQ(rows, 2);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Станция;№;"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Кабинет 2;"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Кабинет 2;"))) << lines[2].toStdString();
    // The right count ("N+", the 9th field) only for the examination that has ended.
    for (const QString& line : lines.mid(1)) {
        const QStringList fields = line.split(u';');
        ASSERT_GT(fields.size(), 8);
        EXPECT_EQ(fields[8].isEmpty(), fields[3] == QStringLiteral("Б-8")) << line.toStdString();
    }

    // Back to this station: its own numbers again, nothing of the centre's shown.
    window.findChild<QLineEdit*>(QStringLiteral("Filter"))->clear();
    scope->setCurrentIndex(0);
    ASSERT_TRUE(Settled(window));
    EXPECT_EQ(window.Problem(), QString());
    EXPECT_EQ(window.Model()->rowCount(), 2);
    EXPECT_TRUE(window.List()->isColumnHidden(ExamListModel::StationColumn));
    EXPECT_EQ(window.ShownStation(), QString());
    EXPECT_EQ(Column(*window.Model(), ExamListModel::StationColumn), (QStringList{"", ""}));
}

// F5 under "всех станций" reads the chosen examination again, once, and shows it: one still under
// way at a station shows the answers it has delivered since.
TEST_F(CentreResultsWindow, ReloadReadsTheChosenExaminationOfTheCentreAgain) {
    m_second->Launch();
    m_second->Send(QStringLiteral("begin Б-9"));
    m_second->Send(QStringLiteral("answer 1 2"));
    ASSERT_EQ(m_second->Send(QStringLiteral("wait 30"), 60000), QStringLiteral("delivered"));

    ResultsWindow window(m_first->ArchivePath(), m_locale, m_reader);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.SetScope(ResultsWindow::Scope::AllStations);
    ASSERT_TRUE(Settled(window));
    qint64 going = 0;
    for (const central::CentralExam& c : Centre())
        if (c.record.code == QStringLiteral("Б-9")) going = c.record.id;
    ASSERT_GT(going, 0);
    window.SelectExam(going);
    ASSERT_TRUE(Settled(window));
    ASSERT_TRUE(window.Shown());
    ASSERT_EQ(window.Shown()->id, going);
    EXPECT_EQ(window.Shown()->path.size(), 1u);

    m_second->Send(QStringLiteral("answer 2 4"));
    m_second->Send(QStringLiteral("answer 3 1"));
    ASSERT_EQ(m_second->Send(QStringLiteral("wait 30"), 60000), QStringLiteral("delivered"));
    auto* heading = window.findChild<QLabel*>(QStringLiteral("Heading"));
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        QTest::keyClick(&window, Qt::Key_F5);
        ASSERT_TRUE(Settled(window));
        ASSERT_TRUE(window.Shown());
        EXPECT_EQ(window.Shown()->id, going);
        EXPECT_EQ(window.Shown()->path.size(), 5u);  // answer 1, move, answer 2, move, answer 3
        EXPECT_EQ(window.Shown()->tasks[3].Answer, 1);
        EXPECT_FALSE(heading->text().startsWith(QStringLiteral("Чтение"))) << heading->text().toStdString();
        EXPECT_TRUE(heading->text().contains(QStringLiteral("Б-9"))) << heading->text().toStdString();
    }
    m_second->Quit();
}

// An answer of the centre that arrives after the psychologist chose this station again is not
// shown over this station's list. The centre's answer is held on the server: the administrator
// locks the table of examinations until this station's list is on screen, so the centre answers
// last, on purpose.
TEST_F(CentreResultsWindow, ALateAnswerOfTheCentreIsDropped) {
    const Server& server = Server::Get();
    const QString lockName = QStringLiteral("lock");
    {
        QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), lockName);
        lock.setHostName(server.host);
        lock.setPort(server.port.toInt());
        lock.setDatabaseName(m_database);
        lock.setUserName(server.admin);
        ASSERT_TRUE(lock.open()) << lock.lastError().text().toStdString();
        QSqlQuery q(lock);
        ASSERT_TRUE(lock.transaction());
        ASSERT_TRUE(q.exec(QStringLiteral("LOCK TABLE examination IN ACCESS EXCLUSIVE MODE")))
            << q.lastError().text().toStdString();
    }
    bool locked = true;
    const auto release = qScopeGuard([&] {
        {
            QSqlDatabase lock = QSqlDatabase::database(lockName, false);
            if (locked) lock.rollback();
            lock.close();
        }
        QSqlDatabase::removeDatabase(lockName);
    });
    // The reader's login waiting for the lock: the centre's read has begun and is held.
    const auto held = [&] {
        return server.Psql(m_database, QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a "
                                                      "USING (pid) WHERE NOT l.granted AND a.usename = '%1'")
                                           .arg(QString::fromLatin1(Logins::Reader)))
                   .trimmed() == QStringLiteral("1");
    };

    ResultsWindow window(m_first->ArchivePath(), m_locale, m_reader);
    ASSERT_TRUE(Settled(window));
    QSignalSpy shown(&window, &ResultsWindow::ListRead);
    window.SetScope(ResultsWindow::Scope::AllStations);
    // Until the read is held, or the window says why it could not read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held() || !window.Problem().isEmpty(); }, 30000))
        << "the centre's read was not held on the lock";
    ASSERT_EQ(window.Problem(), QString());
    window.SetScope(ResultsWindow::Scope::ThisStation);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 1; }, 30000));
    ASSERT_TRUE(window.Reading()) << "the centre's answer is still to come";
    EXPECT_EQ(window.Model()->rowCount(), 2);

    // The centre answers now, after this station's list.
    {
        QSqlDatabase lock = QSqlDatabase::database(lockName, false);
        ASSERT_TRUE(lock.rollback());
        locked = false;
    }
    ASSERT_TRUE(Settled(window));
    EXPECT_EQ(shown.size(), 1) << "the late list is not shown";
    EXPECT_EQ(window.CurrentScope(), ResultsWindow::Scope::ThisStation);
    EXPECT_EQ(window.Model()->rowCount(), 2);
    EXPECT_EQ(Column(*window.Model(), ExamListModel::StationColumn), (QStringList{"", ""}));
    EXPECT_TRUE(window.List()->isColumnHidden(ExamListModel::StationColumn));
    EXPECT_EQ(window.Problem(), QString());
}

// A centre that cannot be read is said in the window; this station's list still works.
TEST_F(CentreResultsWindow, AnUnreadableCentreIsSaidAndThisStationStillWorks) {
    const struct {
        const char* what;
        QString connection;
    } cases[] = {
        {"a login without a password", Server::Get().Connection(m_database, QStringLiteral("nobody_here"))},
        {"a missing database", Server::Get().Connection(QStringLiteral("no_such_db"), QString::fromLatin1(Logins::Reader))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResultsWindow window(m_first->ArchivePath(), m_locale, c.connection);
        window.SetScope(ResultsWindow::Scope::AllStations);
        ASSERT_TRUE(Settled(window));
        EXPECT_TRUE(window.Problem().startsWith(QStringLiteral("Не удалось прочитать центральное хранилище: ")))
            << window.Problem().toStdString();
        EXPECT_EQ(window.Model()->rowCount(), 0);
        EXPECT_FALSE(window.Shown());
        const QString csv = m_dir.filePath(QStringLiteral("none.csv"));
        EXPECT_NE(window.ExportCsv(csv), QString());
        EXPECT_FALSE(QFile::exists(csv));
        window.SetScope(ResultsWindow::Scope::ThisStation);
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(window.Problem(), QString());
        EXPECT_EQ(window.Model()->rowCount(), 2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The settings of a station run inside this process stay inside the test.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QApplication app(argc, argv);
    station::PrepareApplication(app);
    app.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
