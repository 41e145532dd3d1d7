// The program itself in its archive modes: run as a psychologist runs it, without a display.

#include <QProcess>
#include <QSettings>

#include "archivefixture.h"
#include "examfakes.h"

namespace archivetest {
namespace {

class Program : public ArchiveTest {
protected:
    // The program's data, documents and settings in folders of this test's own.
    Program() {
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("xdg-data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("xdg-config")));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
        // Where the station keeps its database with no settings of its own.
        config.databasePath = dir.filePath(QStringLiteral("xdg-data/ORVID-Figure/results.sqlite"));
    }

    void Fill() {
        archive::ResultsArchive archive(config, Collect());
        archive.Start();
        ExamRig rig(&archive);
        rig.RunWorkedExample();
        ASSERT_TRUE(errors.isEmpty()) << AllErrors().toStdString();
    }

    struct Outcome {
        int code;
        QString out, err;
    };
    Outcome Run(const QStringList& args) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ORVID_PROGRAM), args);
        EXPECT_TRUE(program.waitForFinished(30'000));
        return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
                QString::fromUtf8(program.readAllStandardOutput()),
                QString::fromUtf8(program.readAllStandardError())};
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
};

TEST_F(Program, ListsShowsAndExportsWithoutADisplay) {
    Fill();
    const Outcome list = Run({QStringLiteral("--list")});
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral("К-25"))) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral("завершено")));

    const Outcome show = Run({QStringLiteral("--show"), QStringLiteral("1")});
    ASSERT_EQ(show.code, 0) << show.err.toStdString();
    EXPECT_EQ(show.out.count(u'\n'), 32);
    EXPECT_TRUE(show.out.contains(QStringLiteral("\n21,89\n")));

    const QString csv = dir.filePath(QStringLiteral("all.csv"));
    const Outcome exported = Run({QStringLiteral("--export-csv"), csv});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The system's locale decides: a Russian one separates by semicolons, with a decimal comma.
    EXPECT_TRUE(bytes.contains(";183,462;")) << bytes.left(400).toStdString();
}

TEST_F(Program, EnglishLocaleExportsWithCommasAndPoints) {
    Fill();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    const QString csv = dir.filePath(QStringLiteral("all.csv"));
    const Outcome exported = Run({QStringLiteral("--export-csv"), csv});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(",183.462,"));
}

// --list dates the examinations in the locale's formats; the C locale, which has none, in the
// station's Russian ones (never "15 Mar 2024").
TEST_F(Program, ListDatesFollowTheLocaleAndTheCLocaleGetsRussianOnes) {
    Fill();
    const struct {
        const char* locale;
        const char* date;
    } cases[] = {
        {"C", "15.03.2024 10:12:24"},
        {"C.UTF-8", "15.03.2024 10:12:24"},
        {"en_US.UTF-8", "3/15/24 10:12:24 AM"},
        {"ru_RU.UTF-8", "15.03.2024 10:12:24"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(c.locale));
        const Outcome list = Run({QStringLiteral("--list")});
        ASSERT_EQ(list.code, 0) << list.err.toStdString();
        EXPECT_TRUE(list.out.contains(QString::fromLatin1(c.date))) << list.out.toStdString();
    }
}

TEST_F(Program, DatabasePathComesFromTheStationsSettings) {
    config.databasePath = dir.filePath(QStringLiteral("elsewhere/archive.sqlite"));
    Fill();
    {
        QSettings settings(dir.filePath(QStringLiteral("xdg-config/ORVID/ORVID-Figure.conf")),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("archive/databasePath"), config.databasePath);
    }
    const Outcome list = Run({QStringLiteral("--list")});
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral("К-25"))) << list.out.toStdString();
}

TEST_F(Program, WrongArgumentsGiveTheUsage) {
    const Outcome run = Run({QStringLiteral("--show")});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--export-csv")));
}

}  // namespace
}  // namespace archivetest
