// Keeps one examination in an archive through the station's examination core and its results
// archive, as a station run does: the worked example to its time-out ("complete"), or its first
// five tasks and then the window closed ("interrupted"), or its first five tasks with the test
// still running when the station stops, as the record of a station still at work ("running").
//
//   results_e2e_driver DATABASE RESULTS-FOLDER FALLBACK-FOLDER complete|interrupted|running

#include <QCoreApplication>

#include <cstdio>

#include "examfakes.h"
#include "station/archive/resultsarchive.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 || (args[4] != "complete" && args[4] != "interrupted" && args[4] != "running")) {
        std::fprintf(stderr, "usage: results_e2e_driver DATABASE RESULTS FALLBACK complete|interrupted|running\n");
        return 2;
    }
    int failures = 0;
    archive::ArchiveConfig config{args[1], args[2], args[3]};
    {
        archive::ResultsArchive archive(config, [&failures](const std::string& message) {
            std::fprintf(stderr, "%s\n", message.c_str());
            ++failures;
        });
        archive.Start();
        archivetest::ExamRig rig(&archive);
        rig.RunWorkedExample(args[4] == "complete" ? archivetest::WorkedExample::LastTask : 5);
        if (args[4] != "running") rig.Close();
    }
    return failures == 0 ? 0 : 1;
}
