// A station as the program wires it for a testing centre: the results archive from the
// station's settings, and the delivery to the centre, woken by the archive after each change it
// has written. The examinations are played from commands on the standard input, one a line,
// each answered with a line on the standard output:
//   begin CODE        an examinee identified, the test started
//   answer TASK N     an answer recorded (a move to the task first)
//   finish            the time-out: scored, with its report
//   abandon           the window closed before the time-out
//   exams N           N whole examinations one after the other
//   wait SECONDS      until the centre has everything: "delivered" or "waiting"
//   logins            "N refused|reached|away": the logins started so far and how the last ended
//   quit              the end of the station
// --retry FIRST,LAST[,REFUSED] (milliseconds) sets the delays between logins; --die-after-commit
// ends the process with SIGKILL once the centre has committed a revision and before the archive
// records the acknowledgement.
#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "exam/constants.h"
#include "station/archive/archiveconfig.h"
#include "station/archive/resultsarchive.h"
#include "station/central/delivery.h"

namespace {

exam::LocalDateTime Now() {
    const QDateTime t = QDateTime::currentDateTime();
    return {t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
            t.time().minute(), t.time().second(), t.time().msec()};
}

class Examinee {
public:
    explicit Examinee(exam::ExamJournal& journal) : m_journal(journal) {}

    void Begin(const std::string& code) {
        m_tasks = {};
        m_ms = 0;
        m_current = 1;
        m_journal.IdentificationAccepted(code, "Испытуемый " + code, Now());
        m_journal.TestStarted(12.5);
    }
    void Answer(int task, int answer) {
        m_ms += 1500;
        if (task != m_current) {
            m_tasks[m_current].Seconds += 1.5;
            m_current = task;
            m_journal.PathStepTaken({exam::PathStep::Kind::Move, m_ms, task, 0});
            m_journal.ResultsChanged(m_tasks, m_current);
        }
        m_tasks[task].Answer = answer;
        m_journal.PathStepTaken({exam::PathStep::Kind::Answer, m_ms, task, answer});
        m_journal.ResultsChanged(m_tasks, m_current);
    }
    void Finish() {
        exam::TestScore score;
        for (int k = 1; k <= exam::TaskCount; ++k) {
            if (m_tasks[k].Answer == exam::NoAnswer) continue;
            ++score.Answered;
            if (m_tasks[k].Answer == exam::AnswerKey[k]) ++score.Correct;
        }
        score.MeanSeconds = 1.5;
        std::vector<std::string> lines;
        for (int i = 1; i <= 32; ++i) lines.push_back("строка отчёта " + std::to_string(i));
        m_journal.TestFinished(score, m_tasks, lines, Now());
    }
    void Abandon() { m_journal.ExaminationAbandoned(m_tasks); }

private:
    exam::ExamJournal& m_journal;
    exam::TaskTable m_tasks{};
    std::int64_t m_ms = 0;
    int m_current = 1;
};

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    central::DeliveryOptions options;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--retry") && i + 1 < args.size()) {
            const QStringList ms = args[++i].split(u',');
            options.firstRetry = std::chrono::milliseconds(ms.value(0).toInt());
            options.lastRetry = std::chrono::milliseconds(ms.value(1).toInt());
            if (ms.size() > 2) options.refusedRetry = std::chrono::milliseconds(ms.value(2).toInt());
        } else if (args[i] == QLatin1String("--die-after-commit")) {
            options.afterCentralCommit = [](qint64 id, qint64 revision) {
                std::printf("committed %lld %lld\n", static_cast<long long>(id),
                            static_cast<long long>(revision));
                std::fflush(stdout);
                std::raise(SIGKILL);
            };
        }
    }

    // The same places and the same settings file as the program's own.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ORVID"),
                       QStringLiteral("ORVID-Figure"));
    const archive::ArchiveConfig config = archive::LoadArchiveConfig(settings);
    // The delivery outlives the archive: the archive's last writes still wake it.
    std::unique_ptr<central::Delivery> delivery;
    archive::ResultsArchive results(config, [](const std::string& text) {
        std::fprintf(stderr, "archive: %s\n", text.c_str());
    });
    results.Start();
    delivery = central::StartDeliveryIfConfigured(settings, config.databasePath, options);
    if (delivery) results.NotifyWhenWritten([d = delivery.get()] { d->Notify(); });
    Examinee examinee(results);

    std::string line;
    int serial = 0;
    while (std::getline(std::cin, line)) {
        QTextStream words(QByteArray::fromStdString(line));
        QString command;
        words >> command;
        if (command == QLatin1String("begin")) {
            QString code;
            words >> code;
            examinee.Begin(code.toStdString());
        } else if (command == QLatin1String("answer")) {
            int task = 0, answer = 0;
            words >> task >> answer;
            examinee.Answer(task, answer);
        } else if (command == QLatin1String("finish")) {
            examinee.Finish();
        } else if (command == QLatin1String("abandon")) {
            examinee.Abandon();
        } else if (command == QLatin1String("exams")) {
            int count = 0;
            words >> count;
            for (int n = 0; n < count; ++n) {
                examinee.Begin("E-" + std::to_string(++serial));
                for (int k = 1; k <= exam::TaskCount; ++k) examinee.Answer(k, 1 + (k + n) % 5);
                examinee.Finish();
            }
        } else if (command == QLatin1String("wait")) {
            int seconds = 0;
            words >> seconds;
            results.WaitUntilWritten();
            const bool done = delivery && delivery->WaitUntilDelivered(std::chrono::seconds(seconds));
            std::cout << (done ? "delivered" : "waiting") << '\n' << std::flush;
            continue;
        } else if (command == QLatin1String("logins")) {
            const central::Delivery::State state = delivery ? delivery->Snapshot() : central::Delivery::State{};
            std::cout << state.attempts << ' '
                      << (state.connected ? "reached" : state.refused ? "refused" : "away") << '\n'
                      << std::flush;
            continue;
        } else if (command == QLatin1String("quit")) {
            std::cout << "ok\n" << std::flush;
            break;
        }
        std::cout << "ok\n" << std::flush;
    }
    return 0;
}
