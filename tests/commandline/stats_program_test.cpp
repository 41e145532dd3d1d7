// orvid-figure --stats as a terminal user runs it: over the station's own archive, narrowed by
// dates, printed or written as CSV, and its wrong command lines.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "station/archive/resultsdatabase.h"

namespace {

struct ProgramRun {
    int code = -1;
    QString out, err;
};

class StatsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        m_database = m_home.filePath(QStringLiteral("results.sqlite"));
        ASSERT_TRUE(QDir().mkpath(m_home.filePath(QStringLiteral("config/ORVID"))));
        QFile settings(m_home.filePath(QStringLiteral("config/ORVID/ORVID-Figure.conf")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(("[archive]\ndatabasePath=" + m_database + "\n").toUtf8());
    }

    // Examinee i (code К-i) is tested on 1 September + i days and answers tasks 1..(i % 21) right;
    // examinees 0..4 come back two days later (retests, with every task right).
    void WriteArchive(int examinees) {
        archive::ResultsDatabase db;
        ASSERT_EQ(db.Open(m_database), QString());
        const auto add = [&](int i, int right, int day) {
            archive::ExamRecord r;
            r.code = QStringLiteral("К-%1").arg(i);
            r.name = QStringLiteral("Испытуемый %1").arg(i);
            r.identifiedAt = archive::WallTime(QDate(2026, 9, 1).addDays(day), QTime(10, 0));
            r.status = archive::ExamStatus::Complete;
            for (int k = 1; k <= right; ++k) r.tasks[static_cast<std::size_t>(k)] = {5.0, exam::AnswerKey[static_cast<std::size_t>(k)]};
            r.score = exam::TestScore{right, right, 5, 0, 0};
            ASSERT_EQ(db.Insert(r), QString());
        };
        for (int i = 0; i < examinees; ++i) add(i, i % 21, i);
        for (int i = 0; i < 5; ++i) add(i, 20, i + 2);
    }

    ProgramRun Run(const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ORVID_PROGRAM), arguments);
        EXPECT_TRUE(program.waitForStarted(10000));
        program.closeWriteChannel();
        EXPECT_TRUE(program.waitForFinished(60000));
        ProgramRun r;
        r.code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        r.out = QString::fromUtf8(program.readAllStandardOutput());
        r.err = QString::fromUtf8(program.readAllStandardError());
        return r;
    }

    QTemporaryDir m_home;
    QString m_database;
};

TEST_F(StatsProgram, PrintsTheGroupItsTasksAndTheConversionTable) {
    WriteArchive(42);
    const ProgramRun r = Run({QStringLiteral("--stats")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // 42 first examinations; the five later ones of К-0..К-4 are retests, 01.09 to 12.10.
    EXPECT_TRUE(r.out.contains(QStringLiteral("по 42 завершённым обследованиям этой станции"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("не учтены: 5."))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("N = 42 "))) << r.out.toStdString();
    // Task 20 is right only for score 20 (examinees 20 and 41): p = 2/42.
    EXPECT_TRUE(r.out.contains(QStringLiteral("слишком трудное"))) << r.out.toStdString();
    const QStringList lines = r.out.split(u'\n');
    const qsizetype table = lines.indexOf(QStringLiteral("Перевод сырого балла"));
    ASSERT_GE(table, 0) << r.out.toStdString();
    ASSERT_GT(lines.size(), table + 2 + 20);
    // Score 0: examinees 0, 21 and 42-… → 0 and 21 have score 0: 2 equal, none below.
    // PR = 100 (0 + 1) / 42 = 2.4, stanine 1.
    EXPECT_TRUE(lines[table + 2].simplified().startsWith(QStringLiteral("0 2 2"))) << lines[table + 2].toStdString();
}

TEST_F(StatsProgram, DatesNarrowTheGroupAndTooFewGetNoRanks) {
    WriteArchive(42);
    // 1 to 29 September: examinees 0..28, 29 of them, and the retests of К-0..К-4 dated within.
    const ProgramRun r = Run({QStringLiteral("--stats"), QStringLiteral("--from"), QStringLiteral("2026-09-01"),
                              QStringLiteral("--to"), QStringLiteral("29.09.2026")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("по 29 завершённым обследованиям"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Для норм слишком мало обследований"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Перевод сырого балла"))) << r.out.toStdString();

    const QString csv = m_home.filePath(QStringLiteral("norms.csv"));
    const ProgramRun written = Run({QStringLiteral("--stats"), QStringLiteral("--to"), QStringLiteral("2026-09-30"),
                                    QStringLiteral("--csv"), csv});
    ASSERT_EQ(written.code, 0) << written.err.toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("по 30 завершённым обследованиям"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Сырой балл"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Задание"))) << text.toStdString();
    // Every line ends with CR LF; the task table has 20 rows and the conversion table 21.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), text.count(u'\n'));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    const qsizetype conversion = lines.indexOf(lines.filter(QStringLiteral("Сырой балл")).value(0));
    ASSERT_GE(conversion, 0);
    EXPECT_EQ(lines.size() - conversion - 1 - 1, 21);  // the last split part is empty
}

TEST_F(StatsProgram, WrongArgumentsAndAMissingCentreAreSaid) {
    const struct {
        QStringList arguments;
        int code;
        const char* said;
    } cases[] = {
        {{QStringLiteral("--stats"), QStringLiteral("--from"), QStringLiteral("вчера")}, 2, "«вчера»"},
        {{QStringLiteral("--stats"), QStringLiteral("--from"), QStringLiteral("2026-10-01"), QStringLiteral("--to"),
          QStringLiteral("2026-09-01")},
         2, "позже"},
        {{QStringLiteral("--stats"), QStringLiteral("--to")}, 2, "ДАТА"},
        {{QStringLiteral("--stats"), QStringLiteral("--central")}, 3, "не настроено"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const ProgramRun r = Run(c.arguments);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.said))) << r.err.toStdString();
    }
    // An empty archive (none made yet) is an empty group, not a failure.
    const ProgramRun empty = Run({QStringLiteral("--stats")});
    EXPECT_EQ(empty.code, 0) << empty.err.toStdString();
    EXPECT_TRUE(empty.out.contains(QStringLiteral("нет завершённых обследований"))) << empty.out.toStdString();
}

}  // namespace
