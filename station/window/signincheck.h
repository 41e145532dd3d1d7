#pragma once

// The operator's sign-in checked off the user-interface thread. Deriving the password's hash
// takes about half a second; meanwhile the station shows a busy cursor, and the input that
// arrives for its windows waits and is handled afterwards, in its order, as it would have been
// had the window been busy itself.

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exam/ports.h"

class QEvent;
class QThread;
class QWindow;

namespace station {

// Thrown by SignInCheck::Accepts when the answer for these texts is not known yet. The handler
// that asked ends there and runs again, from its start, once the answer is known; the
// examination asks before any effect of its own but the showing of the sign-in fields, which
// is the same when done twice.
struct SignInPending {};

class SignInCheck final : public QObject, public exam::SignInPolicy {
public:
    // Runs `work` away from the user-interface thread and then `done` with its result on it.
    using Runner = std::function<void(std::function<bool()> work, std::function<void(bool)> done)>;
    // A thread of its own for each check.
    static Runner ThreadRunner();

    // `showError` shows a message of the check once the handler that asked has run to its end.
    SignInCheck(exam::SignInPolicy& check, std::function<void(const std::string&)> showError,
                Runner runner = ThreadRunner());
    ~SignInCheck() override;

    // The answer found for exactly these texts, once; otherwise notes them and throws
    // SignInPending.
    bool Accepts(const std::string& userName, const std::string& password) override;
    // Checks the noted texts, then runs `resume` on the user-interface thread.
    void Await(std::function<void()> resume);

    // For the check's own error messages: held while the check runs, shown after the handler.
    void Report(const std::string& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Texts {
        std::string userName, password;
        bool operator==(const Texts&) const = default;
    };
    struct Answer {
        Texts texts;
        bool accepted = false;
    };
    struct HeldEvent {
        QPointer<QWindow> window;
        std::unique_ptr<QEvent> event;
    };
    void Finish(bool accepted);
    void ReplayHeld();

    exam::SignInPolicy& m_check;
    std::function<void(const std::string&)> m_showError;
    Runner m_runner;
    std::optional<Texts> m_asked;
    std::optional<Answer> m_answer;
    std::function<void()> m_resume;
    bool m_busy = false;
    std::deque<HeldEvent> m_held;
    std::vector<std::string> m_heldMessages;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace station
