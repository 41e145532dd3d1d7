#include "signincheck.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <utility>

namespace station {

namespace {

bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

}  // namespace

SignInCheck::Runner SignInCheck::ThreadRunner() {
    return [](std::function<bool()> work, std::function<void(bool)> done) {
        // The answer crosses as an atomic: Qt's signal that the thread finished orders it too,
        // but behind Qt's own locks, which ThreadSanitizer cannot see (CONTRIBUTING.md).
        auto result = std::make_shared<std::atomic<bool>>(false);
        QThread* thread = QThread::create(
            [work = std::move(work), result] { result->store(work(), std::memory_order_release); });
        QObject::connect(thread, &QThread::finished, qApp, [thread, result, done = std::move(done)] {
            const bool accepted = result->load(std::memory_order_acquire);
            thread->deleteLater();
            done(accepted);
        });
        thread->start();
    };
}

SignInCheck::SignInCheck(exam::SignInPolicy& check, std::function<void(const std::string&)> showError,
                         Runner runner)
    : m_check(check), m_showError(std::move(showError)), m_runner(std::move(runner)) {}

SignInCheck::~SignInCheck() {
    *m_alive = false;
    if (m_busy) {
        qApp->removeEventFilter(this);
        QGuiApplication::restoreOverrideCursor();
    }
    // The windows cannot close while a check runs (their close waits with the other input), so
    // no check outlives the station.
}

bool SignInCheck::Accepts(const std::string& userName, const std::string& password) {
    const Texts texts{userName, password};
    if (m_answer && m_answer->texts == texts) {
        const bool accepted = m_answer->accepted;
        m_answer.reset();
        return accepted;
    }
    m_answer.reset();
    m_asked = texts;
    throw SignInPending{};
}

void SignInCheck::Await(std::function<void()> resume) {
    if (!m_asked || m_busy) return;
    m_busy = true;
    m_resume = std::move(resume);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
    const Texts texts = *m_asked;
    m_asked.reset();
    std::weak_ptr<bool> alive = m_alive;
    m_runner([this, texts] { return m_check.Accepts(texts.userName, texts.password); },
             [this, texts, alive](bool accepted) {
                 if (alive.expired()) return;
                 m_answer = Answer{texts, accepted};
                 Finish(accepted);
             });
}

void SignInCheck::Finish(bool) {
    qApp->removeEventFilter(this);
    QGuiApplication::restoreOverrideCursor();
    m_busy = false;
    const std::function<void()> resume = std::move(m_resume);
    m_resume = nullptr;
    if (resume) resume();
    for (const std::string& message : std::exchange(m_heldMessages, {})) m_showError(message);
    ReplayHeld();
}

void SignInCheck::ReplayHeld() {
    // A replayed key may start another check: the rest waits for that one.
    while (!m_held.empty() && !m_busy) {
        HeldEvent held = std::move(m_held.front());
        m_held.pop_front();
        if (held.window) QCoreApplication::sendEvent(held.window, held.event.get());
    }
}

void SignInCheck::Report(const std::string& message) {
    if (QThread::currentThread() != qApp->thread() || m_busy)
        m_heldMessages.push_back(message);
    else
        m_showError(message);
}

bool SignInCheck::eventFilter(QObject* watched, QEvent* event) {
    if (m_busy && watched->isWindowType() && IsInput(event->type())) {
        m_held.push_back({static_cast<QWindow*>(watched), std::unique_ptr<QEvent>(event->clone())});
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace station
