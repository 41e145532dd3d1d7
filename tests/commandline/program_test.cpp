// The program as a terminal user meets it: --help, --version, a wrong option, and the station
// started where there is no display.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

struct ProgramRun {
    int code = -1;  // -1: ended by a signal
    QString out, err;
};

class Program : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    // Runs the program with no display at all: no X server, no Wayland, Qt's default platform.
    ProgramRun Run(const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            env.remove(QString::fromLatin1(name));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ORVID_PROGRAM), arguments);
        EXPECT_TRUE(program.waitForStarted(10000));
        program.closeWriteChannel();
        EXPECT_TRUE(program.waitForFinished(30000));
        ProgramRun r;
        r.code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        r.out = QString::fromUtf8(program.readAllStandardOutput());
        r.err = QString::fromUtf8(program.readAllStandardError());
        return r;
    }

    QTemporaryDir m_home;
};

TEST_F(Program, HelpListsEveryModeOneLineEach) {
    const ProgramRun r = Run({QStringLiteral("--help")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    for (const char* mode : {"--set-sign-in", "--clear-sign-in", "--list", "--show N", "--export-csv",
                             "--results", "--export-pdf N", "--help", "--version"}) {
        const QStringList naming = lines.filter(QString::fromUtf8(mode));
        EXPECT_EQ(naming.size(), 1) << mode << "\n" << r.out.toStdString();
    }
}

TEST_F(Program, VersionPrintsTheVersion) {
    const ProgramRun r = Run({QStringLiteral("--version")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("ORVID-Figure " ORVID_VERSION "\n"));
}

TEST_F(Program, AWrongCommandLineIsRefusedWithTheUsage) {
    const QStringList wrong[] = {
        {QStringLiteral("--frobnicate")},
        {QStringLiteral("--show")},
        {QStringLiteral("--list"), QStringLiteral("--clear-sign-in")},
        {QStringLiteral("stray")},
    };
    for (const QStringList& arguments : wrong) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const ProgramRun r = Run(arguments);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("orvid-figure: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Использование:"))) << r.err.toStdString();
    }
    EXPECT_TRUE(Run({QStringLiteral("--frobnicate")}).err.contains(QStringLiteral("«--frobnicate»")));
}

// A refused command line runs nothing: the sign-in's settings stay as they were, whatever the
// line names and wherever a flag stands. The plain --clear-sign-in shows that they could change.
TEST_F(Program, ARefusedLineRunsNothing) {
    const QString settings = m_home.filePath(QStringLiteral("config/ORVID/ORVID-Figure.conf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
    const QByteArray kept = "[SignIn]\nUserName=old\n";
    const auto keep = [&] {
        QFile file(settings);
        return file.open(QIODevice::WriteOnly) && file.write(kept) == kept.size();
    };
    const auto now = [&] {
        QFile file(settings);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const struct {
        QStringList arguments;
        const char* named;
    } refused[] = {
        {{QStringLiteral("--clear-sign-in"), QStringLiteral("x")}, "«x»"},
        {{QStringLiteral("--clear-sign-in"), QStringLiteral("--set-sign-in")}, "«--set-sign-in»"},
        {{QStringLiteral("--clear-sign-in"), QStringLiteral("--central")}, "«--central»"},
        {{QStringLiteral("--central"), QStringLiteral("--clear-sign-in")}, "«--central»"},
        {{QStringLiteral("--clear-sign-in"), QStringLiteral("--from"), QStringLiteral("2026-09-01")}, "«--from»"},
        {{QStringLiteral("--clear-signin")}, "«--clear-signin»"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        ASSERT_TRUE(keep());
        const ProgramRun r = Run(c.arguments);
        EXPECT_EQ(r.code, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.named))) << r.err.toStdString();
        EXPECT_EQ(now(), kept);
    }
    ASSERT_TRUE(keep());
    const ProgramRun cleared = Run({QStringLiteral("--clear-sign-in")});
    EXPECT_EQ(cleared.code, 0) << cleared.err.toStdString();
    EXPECT_NE(now(), kept);
}

TEST_F(Program, WithoutADisplayTheStationSaysSoInOneLine) {
    const ProgramRun r = Run({});
    EXPECT_EQ(r.code, 1) << "ended by a signal: " << (r.code == -1) << "\n" << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    ASSERT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("графический сеанс"))) << r.err.toStdString();
}

TEST_F(Program, CommandLineModesNeedNoDisplay) {
    const ProgramRun list = Run({QStringLiteral("--list")});
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    const ProgramRun clear = Run({QStringLiteral("--clear-sign-in")});
    EXPECT_EQ(clear.code, 0) << clear.err.toStdString();
}

}  // namespace
