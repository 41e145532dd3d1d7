/*
 * Sets or clears the operator's sign-in from a terminal and returns 0 on success or 1 on failure.
 * Setting reads a user name and then the password twice, one line each, and hands them to the
 * store only when all three reads succeeded and the passwords agree. Prompts and problems go to
 * the error stream, and only the final confirmation goes to the output stream. Clearing asks
 * nothing and reads no input.
 */
#include "signincommand.h"

#include <QByteArray>
#include <QString>

#include <cstring>

#include "terminal.h"

namespace station {

namespace {

// Longer lines are refused rather than cut: a cut password would not be the one typed.
constexpr qsizetype MaxLineBytes = 1024;

enum class LineResult { Ok, Ended, TooLong };

// One line without its line break; a last line without a break counts.
LineResult ReadLine(std::FILE* in, QByteArray& line) {
    line.clear();
    int c = 0;
    bool any = false;
    while ((c = std::getc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        // Checked before the byte is added, so 1024 bytes fit and a 1025th refuses the line. A
        // carriage return counts too: 1024 characters ended by CR LF are refused.
        if (line.size() >= MaxLineBytes) {
            // The rest of the long line is read away, so a later read would start at the next line
            // and not in the middle of this one.
            while ((c = std::getc(in)) != EOF && c != '\n') {
            }
            return LineResult::TooLong;
        }
        line.append(static_cast<char>(c));
    }
    // An empty line still counts as read, because its line break set `any`; only input that ends
    // before the first byte is Ended.
    if (!any) return LineResult::Ended;
    if (line.endsWith('\r')) line.chop(1);
    return LineResult::Ok;
}

void Say(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    // A prompt has no line break, so without the flush a buffered stream could hold it back while
    // the read already waits.
    std::fflush(stream);
}

// Overwrites a secret before its memory is given back.
void Wipe(QByteArray& secret) {
    if (!secret.isEmpty()) std::memset(secret.data(), 0, static_cast<std::size_t>(secret.size()));
    secret.clear();
}

LineResult Ask(std::FILE* in, std::FILE* err, const QString& prompt, bool secret,
               QByteArray& line) {
    if (!secret) {
        Say(err, prompt);
        return ReadLine(in, line);
    }
    // Echo goes off before the prompt asks for anything, so no typed character is shown.
    const EchoOff echoOff(in);
    Say(err, prompt);
    const LineResult result = ReadLine(in, line);
    // The Enter typed without echo left the cursor on the prompt's line.
    if (echoOff.Active()) Say(err, QStringLiteral("\n"));
    return result;
}

// Expects a failed result: whatever is not TooLong is reported as interrupted input.
QString LineProblem(LineResult result) {
    return result == LineResult::TooLong
               ? QStringLiteral("Строка длиннее %1 байт. Настройки входа не изменены.\n")
                     .arg(MaxLineBytes)
               : QStringLiteral("Ввод прерван. Настройки входа не изменены.\n");
}

int SetSignIn(const SignInStore& store, std::FILE* in, std::FILE* out, std::FILE* err,
              int iterations) {
    QByteArray user;
    QByteArray first;
    QByteArray second;
    // Each return below goes through `finish`, directly or by way of `fail`, so both password
    // buffers are wiped on success and failure alike.
    const auto finish = [&](int code) {
        Wipe(first);
        Wipe(second);
        return code;
    };
    const auto fail = [&](const QString& text) {
        Say(err, text);
        return finish(1);
    };
    LineResult r = Ask(in, err, QStringLiteral("Имя пользователя: "), false, user);
    if (r != LineResult::Ok) return fail(LineProblem(r));
    // Decoding replaces invalid bytes, so encoding again gives different bytes exactly when the
    // input was not valid UTF-8.
    if (QString::fromUtf8(user).toUtf8() != user)
        return fail(
            QStringLiteral("Имя пользователя не является текстом в кодировке UTF-8. "
                           "Настройки входа не изменены.\n"));
    r = Ask(in, err, QStringLiteral("Пароль: "), true, first);
    if (r != LineResult::Ok) return fail(LineProblem(r));
    r = Ask(in, err, QStringLiteral("Пароль ещё раз: "), true, second);
    if (r != LineResult::Ok) return fail(LineProblem(r));
    if (first != second)
        return fail(QStringLiteral("Пароли не совпадают. Настройки входа не изменены.\n"));

    // Two empty passwords match above and are refused only here, by the store, whose message is
    // then shown.
    const QString problem = store.Set(QString::fromUtf8(user), first, iterations);
    if (!problem.isEmpty()) return fail(problem + QLatin1Char('\n'));
    Say(out, QStringLiteral("Вход настроен: имя пользователя и пароль сохранены в %1.\n")
                 .arg(store.Location()));
    return finish(0);
}

int ClearSignIn(const SignInStore& store, std::FILE* out, std::FILE* err) {
    const QString problem = store.Clear();
    if (!problem.isEmpty()) {
        Say(err, problem + QLatin1Char('\n'));
        return 1;
    }
    Say(out, QStringLiteral("Настройки входа удалены из %1: вход открывается с пустыми полями.\n")
                 .arg(store.Location()));
    return 0;
}

}  // namespace

int RunSignInCommand(SignInCommand command) {
    return RunSignInCommand(command, SignInStore(), stdin, stdout, stderr);
}

int RunSignInCommand(SignInCommand command, const SignInStore& store, std::FILE* in,
                     std::FILE* out, std::FILE* err, int iterations) {
    return command == SignInCommand::Set ? SetSignIn(store, in, out, err, iterations) : ClearSignIn(store, out, err);
}

}  // namespace station
