// Runs the worked example's examination with the archive, as a station does, and is stopped
// outright (SIGKILL: no handler, no clean-up) at a chosen point.
//
//   archive_crash_driver DATABASE RESULTS-FOLDER FALLBACK-FOLDER LAST-TASK
//       stops after the answer of LAST-TASK is written, with the test still running, says
//       "answered" and waits to be killed;
//   archive_crash_driver DATABASE RESULTS-FOLDER FALLBACK-FOLDER 18 STEP
//       runs to the time-out and kills itself at STEP of keeping the result: committed,
//       writing (in the middle of the report's bytes), written, named or recorded.

#include <QCoreApplication>
#include <QFileDevice>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <map>

#include "examfakes.h"
#include "station/archive/resultsarchive.h"

namespace {

[[noreturn]] void Die() {
    std::raise(SIGKILL);
    for (;;) QThread::sleep(1);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 && args.size() != 6) {
        std::fprintf(stderr, "usage: archive_crash_driver DATABASE RESULTS FALLBACK LAST-TASK [STEP]\n");
        return 2;
    }
    const QString step = args.size() == 6 ? args[5] : QString();
    archive::ArchiveConfig config{args[1], args[2], args[3]};
    archive::ResultsArchive archive(
        config, [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); },
        [step](QFileDevice& file, const QByteArray& bytes) {
            if (step == QLatin1String("writing")) {
                file.write(bytes.left(bytes.size() / 2));
                file.flush();
                Die();
            }
            return archive::WriteAll(file, bytes);
        });
    const std::map<QString, archive::WriteStep> steps = {
        {QStringLiteral("committed"), archive::WriteStep::ResultCommitted},
        {QStringLiteral("written"), archive::WriteStep::ReportWritten},
        {QStringLiteral("named"), archive::WriteStep::ReportNamed},
        {QStringLiteral("recorded"), archive::WriteStep::ReportRecorded},
    };
    if (const auto it = steps.find(step); it != steps.end())
        archive.ObserveSteps([at = it->second](archive::WriteStep s) {
            if (s == at) Die();
        });
    archive.Start();
    archivetest::ExamRig rig(&archive);
    rig.RunWorkedExample(args[4].toInt());
    archive.WaitUntilWritten();
    std::printf("answered\n");
    std::fflush(stdout);
    for (;;) QThread::sleep(1);
}
