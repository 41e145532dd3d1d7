// Plays a test of the suite, started as ctest starts one.
//   private_tmp_driver keep     an archive with one examination in a QTemporaryDir of the default
//                               name (ORVID-Figure-XXXXXX, as the tests' fixtures make theirs); prints
//                               its database's path and keeps it until its input ends
//   private_tmp_driver run PROGRAM ARGS...   runs a program, as a test starts the station

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include "examfakes.h"
#include "station/archive/resultsarchive.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ORVID-Figure"));
    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == QLatin1String("keep")) {
        QTemporaryDir dir;
        if (!dir.isValid()) return 1;
        const QString database = dir.filePath(QStringLiteral("results.sqlite"));
        int failures = 0;
        {
            archive::ResultsArchive archive({database, dir.filePath(QStringLiteral("results")),
                                             dir.filePath(QStringLiteral("fallback"))},
                                            [&failures](const std::string& message) {
                                                std::fprintf(stderr, "%s\n", message.c_str());
                                                ++failures;
                                            });
            archive.Start();
            archivetest::ExamRig rig(&archive);
            rig.RunWorkedExample(archivetest::WorkedExample::LastTask);
            rig.Close();
        }
        if (failures != 0) return 1;
        std::printf("%s\n", database.toLocal8Bit().constData());
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    if (args.size() >= 3 && args[1] == QLatin1String("run")) {
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(args[2], args.mid(3));
        if (!program.waitForFinished(-1) || program.exitStatus() != QProcess::NormalExit) return 1;
        return program.exitCode();
    }
    std::fprintf(stderr, "usage: private_tmp_driver keep | run PROGRAM ARGS...\n");
    return 2;
}
