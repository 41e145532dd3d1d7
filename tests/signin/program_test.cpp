// The sign-in commands of the station's own program: no display, piped input, and the settings
// at the place the station reads them from.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "station/signin/settingssignin.h"

namespace {

struct ProgramRun {
    int code = -1;
    QByteArray out, err;
};

// Runs the station's built program as a child process whose home and configuration folders lie in
// a temporary folder, then opens the settings it wrote from the test's own process. Start and
// StationSettings must agree on that place: the child gets `config` as its XDG_CONFIG_HOME, and
// the store is opened at config/ORVID/ORVID-Figure.conf.
class StationProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    ProgramRun Start(const QString& option, const QByteArray& input) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        // A window would need a display: there is none to be had.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // With the xcb platform named and no display to connect to, a Qt window application would
        // fail to start, so exit code 0 shows that the command needs none.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ORVID_PROGRAM), {option});
        EXPECT_TRUE(program.waitForStarted(10000));
        program.write(input);
        // Ends the child's input, so a read past the given lines meets the end of input and does
        // not wait.
        program.closeWriteChannel();
        EXPECT_TRUE(program.waitForFinished(30000));
        ProgramRun r;
        // A crash has no meaningful exit code and is reported as -1, apart from the 0 and 1
        // expected below.
        r.code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        r.out = program.readAllStandardOutput();
        r.err = program.readAllStandardError();
        return r;
    }
    station::SignInStore StationSettings() const {
        return station::SignInStore(
            m_home.filePath(QStringLiteral("config/ORVID/ORVID-Figure.conf")));
    }

    QTemporaryDir m_home;
};

TEST_F(StationProgram, SetsAndClearsTheSignInWithoutADisplay) {
    // Three lines of input: the user name, the password and the password again.
    const ProgramRun set = Start(QStringLiteral("--set-sign-in"), "Оператор\nсекрет 1\nсекрет 1\n");
    ASSERT_EQ(set.code, 0) << set.err.toStdString();
    EXPECT_TRUE(set.out.contains("ORVID-Figure.conf")) << set.out.toStdString();
    EXPECT_EQ(StationSettings().Load().iterations, station::SignInHashing::DefaultIterations);
    EXPECT_TRUE(station::SettingsSignIn(StationSettings()).Accepts("Оператор", "секрет 1"));
    EXPECT_FALSE(station::SettingsSignIn(StationSettings()).Accepts("", ""));

    const ProgramRun mismatch = Start(QStringLiteral("--set-sign-in"), "Другой\nраз\nдва\n");
    EXPECT_EQ(mismatch.code, 1);
    EXPECT_TRUE(mismatch.err.contains("не совпадают")) << mismatch.err.toStdString();
    // The refused change must leave the earlier sign-in in force, read here afresh from the file.
    EXPECT_TRUE(station::SettingsSignIn(StationSettings()).Accepts("Оператор", "секрет 1"));

    const ProgramRun clear = Start(QStringLiteral("--clear-sign-in"), "");
    ASSERT_EQ(clear.code, 0) << clear.err.toStdString();
    EXPECT_EQ(StationSettings().Load().state, station::StoredSignIn::State::Default);
}

}  // namespace
