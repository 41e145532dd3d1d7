// Runs the worked example's examination with the archive up to the answer of a given task and
// then waits, with the test still running, until it is killed.
//
//   archive_crash_driver DATABASE RESULTS-FOLDER FALLBACK-FOLDER LAST-TASK

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

#include "examfakes.h"
#include "station/archive/resultsarchive.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: archive_crash_driver DATABASE RESULTS FALLBACK LAST-TASK\n");
        return 2;
    }
    archive::ArchiveConfig config{args[1], args[2], args[3]};
    archive::ResultsArchive archive(config, [](const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
    });
    archive.Start();
    archivetest::ExamRig rig(&archive);
    rig.RunWorkedExample(args[4].toInt());
    std::printf("answered\n");
    std::fflush(stdout);
    for (;;) QThread::sleep(1);
}
