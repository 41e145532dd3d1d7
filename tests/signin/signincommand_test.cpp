// --set-sign-in and --clear-sign-in with piped input and on a terminal.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "station/signin/signincommand.h"

namespace {

using station::SettingsSignIn;
using station::SignInStore;
using station::StoredSignIn;

// The lowest iteration count SignInHashing allows, given both to the command and to
// SignInStore::Set, so that hashing in case after case stays quick.
constexpr int FastIterations = station::SignInHashing::MinIterations;

// Returns all that was written to f, from its start. The flush and rewind are needed because a
// stream may not go straight from writing to reading. f stays open for the caller to close.
QByteArray ReadBack(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    QByteArray bytes;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, static_cast<qsizetype>(n));
    return bytes;
}

// What one run left behind; code stays -1 until the command has returned its own, 0 or 1 in these
// tests.
struct Outcome {
    int code = -1;
    QByteArray out, err;
};

// Runs the command on temporary files, so its input is no terminal and simply ends after the given
// bytes; empty input is an end of file at once.
Outcome RunWithInput(station::SignInCommand command, const SignInStore& store,
                     const QByteArray& input) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::fwrite(input.constData(), 1, static_cast<std::size_t>(input.size()), in);
    // Writing left the position at the end: without this the command would find no input.
    std::rewind(in);
    Outcome o;
    o.code = station::RunSignInCommand(command, store, in, out, err, FastIterations);
    o.out = ReadBack(out);
    o.err = ReadBack(err);
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    return o;
}

constexpr station::SignInCommand SetCommand = station::SignInCommand::Set;
constexpr station::SignInCommand ClearCommand = station::SignInCommand::Clear;

// Each test gets a new fixture and so an empty directory of its own, removed with it.
class SignInCommand : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    SignInStore Store(const QString& name) const { return SignInStore(m_dir.filePath(name)); }
    QTemporaryDir m_dir;
};

TEST_F(SignInCommand, SetsTheSignInFromPipedInput) {
    struct Case {
        const char* what;
        QByteArray input;
        std::string user, password;
    };
    // The trailing blank and the combining mark belong to the password and must survive; only the
    // line break, \n or \r\n, is cut off.
    const Case cases[] = {
        {"plain lines", "operator\nsecret\nsecret\n", "operator", "secret"},
        {"Windows line breaks", "operator\r\nsecret\r\nsecret\r\n", "operator", "secret"},
        {"no break after the last line", "operator\nsecret\nsecret", "operator", "secret"},
        {"Cyrillic with a trailing blank", "Оператор\nсекрет \nсекрет \n", "Оператор", "секрет "},
        {"blank inside the user name", "Иванова А.\nЁлка\u0308\nЁлка\u0308\n", "Иванова А.",
         "Ёлка\u0308"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // c refers into the array, so the difference is its index: 0.ini, 1.ini and so on. With a
        // file for each case, no case can pass on an earlier one's sign-in.
        const SignInStore store = Store(QString::number(&c - cases) + QStringLiteral(".ini"));
        const Outcome o = RunWithInput(SetCommand, store, c.input);
        EXPECT_EQ(o.code, 0) << o.err.toStdString();
        EXPECT_TRUE(o.out.contains(store.Location().toUtf8())) << o.out.toStdString();
        EXPECT_FALSE(o.out.contains(QByteArray::fromStdString(c.password)));
        EXPECT_FALSE(o.err.contains(QByteArray::fromStdString(c.password)));

        SettingsSignIn signIn(store);
        EXPECT_TRUE(signIn.Accepts(c.user, c.password));
        // Had the \r of a Windows line break been kept, the stored password would be this one.
        EXPECT_FALSE(signIn.Accepts(c.user, c.password + "\r"));
        EXPECT_FALSE(signIn.Accepts("", ""));
    }
}

TEST_F(SignInCommand, RefusedInputLeavesTheSignInAsItWas) {
    struct Case {
        const char* what;
        QByteArray input;
        const char* message;
    };
    // Each input has one reason to be refused: the empty and the 5000-byte passwords are given
    // twice alike, so they cannot fail as differing. The byte 0xFF never occurs in UTF-8.
    const Case cases[] = {
        {"passwords differ", "new\nsecret\nSecret\n", "не совпадают"},
        {"passwords differ by a trailing blank", "new\nsecret\nsecret \n", "не совпадают"},
        {"no input", "", "прерван"},
        {"input ends after the user name", "new\n", "прерван"},
        {"input ends after the first password", "new\nsecret\n", "прерван"},
        {"empty password", "new\n\n\n", "пустым"},
        {"password too long", "new\n" + QByteArray(5000, 'x') + "\n" + QByteArray(5000, 'x') + "\n",
         "длиннее"},
        {"user name not UTF-8", "n\xffw\nsecret\nsecret\n", "UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QString::number(&c - cases) + QStringLiteral(".ini");
        const SignInStore store = Store(name);
        // An earlier sign-in has to exist, or there would be nothing for a refused command to
        // spoil.
        ASSERT_EQ(store.Set(QStringLiteral("old"), "oldpass", FastIterations), QString());
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        const Outcome o = RunWithInput(SetCommand, store, c.input);
        EXPECT_EQ(o.code, 1);
        EXPECT_TRUE(o.err.contains(c.message)) << o.err.toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file is opened anew by its name, so a replaced file would be noticed as well as one
        // rewritten in place.
        EXPECT_EQ(file.readAll(), before);
        EXPECT_TRUE(SettingsSignIn(store).Accepts("old", "oldpass"));
    }
}

TEST_F(SignInCommand, ClearReturnsToTheEmptySignIn) {
    const SignInStore store = Store(QStringLiteral("station.ini"));
    // Something must be set first, otherwise the empty sign-in below would prove nothing about
    // clearing.
    ASSERT_EQ(RunWithInput(SetCommand, store, "operator\nsecret\nsecret\n").code, 0);
    const Outcome o = RunWithInput(ClearCommand, store, "");
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(store.Load().state, StoredSignIn::State::Default);
    EXPECT_TRUE(SettingsSignIn(store).Accepts("", ""));
    EXPECT_FALSE(SettingsSignIn(store).Accepts("operator", "secret"));
}

// On a terminal the user name is echoed and the passwords are not; echo is back afterwards.
TEST_F(SignInCommand, PasswordsAreNotEchoedOnATerminal) {
    // A pseudo-terminal: the test holds the master end as the operator, the command gets the slave
    // end. O_NOCTTY keeps it from becoming the test process's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    std::FILE* in = fdopen(slave, "r");
    // A descriptor of its own for each stream, since fclose closes it: in and err can then be
    // closed separately.
    std::FILE* err = fdopen(dup(slave), "w");
    std::FILE* out = std::tmpfile();

    // The operator at the terminal: answers each prompt once it has appeared.
    std::atomic<bool> done{false};
    // This flag and the transcript are plain variables: the main thread reads them only after
    // join. Only done is shared while both threads run.
    bool masterClosed = false;
    QByteArray transcript;
    // A second thread is needed because RunSignInCommand blocks this one until its input has come.
    std::thread operatorAtTerminal([&] {
        const std::vector<std::pair<QByteArray, QByteArray>> script = {
            {"Имя пользователя: ", "operator\n"},
            {"Пароль: ", "Tajna-77\n"},
            {"Пароль ещё раз: ", "Tajna-77\n"},
        };
        std::size_t step = 0;
        qsizetype answeredUpTo = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{master, POLLIN, 0};
            // The 50 ms limit lets the loop look at done and the deadline even when the terminal
            // is silent.
            if (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
                char buffer[512];
                const ssize_t n = read(master, buffer, sizeof buffer);
                if (n > 0) transcript.append(buffer, static_cast<qsizetype>(n));
            } else if (done) {
                // Reached only when nothing is left to read, so an echoed password would already
                // be in the transcript.
                return;
            }
            // Searches the gathered text, not the last read, as a prompt may arrive in pieces;
            // starting at answeredUpTo keeps text already answered from matching again.
            if (step < script.size() && transcript.indexOf(script[step].first, answeredUpTo) >= 0) {
                answeredUpTo = transcript.size();
                const QByteArray& answer = script[step++].second;
                EXPECT_EQ(
                    write(master, answer.constData(), static_cast<std::size_t>(answer.size())),
                    answer.size());
            }
        }
        // Gives up: the command then reads the end of its input.
        ADD_FAILURE() << "no prompt after: " << transcript.toStdString();
        close(master);
        // Keeps the main thread from closing the same descriptor twice.
        masterClosed = true;
    });

    const SignInStore store = Store(QStringLiteral("station.ini"));
    const int code = station::RunSignInCommand(SetCommand, store, in, out, err, FastIterations);
    termios after{};
    // Has to come before fclose(in), which closes slave.
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    done = true;
    operatorAtTerminal.join();
    std::fclose(in);
    std::fclose(err);
    std::fclose(out);
    if (!masterClosed) close(master);

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(transcript.contains("operator")) << transcript.toStdString();
    // Part of the password is enough to look for, so a partial echo is caught too.
    EXPECT_FALSE(transcript.contains("Tajna")) << transcript.toStdString();
    EXPECT_TRUE(after.c_lflag & ECHO) << "echo was left off";
    EXPECT_TRUE(SettingsSignIn(store).Accepts("operator", "Tajna-77"));
}

}  // namespace
