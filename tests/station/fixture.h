#pragma once
// The station as the program builds it (station/root), on the offscreen platform, with the parts
// a test drives by hand: a recording workstation, a hand-driven clock and test timer, a sign-in
// check that runs at once, a journal that counts, and no modal error box.

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <memory>

#include "exam/ports.h"
#include "station/root/stationroot.h"
#include "station/window/aboutbox.h"
#include "station/regional/clocks.h"
#include "station/window/errorbox.h"
#include "station/window/formport.h"
#include "station/window/mainform.h"
#include "station/window/selectorrows.h"
#include "station/window/widgets.h"
#include "station/workstation/workstation.h"

namespace fixture {

class HandClock final : public exam::IntervalClock {
public:
    std::int64_t NowMs() override { return now; }
    std::int64_t NanosecondsUntil(std::int64_t ms) override { return (ms - now) * 1000000 - pastTick; }
    std::int64_t now = 1000;
    // Nanoseconds since the clock's last tick to `now`.
    std::int64_t pastTick = 0;
};

// A test timer that fires when the test says so.
class HandTimer final : public station::OneShotTimer {
public:
    void Start(std::int64_t ms) override {
        active = true;
        startedWith = ms;
        ++starts;
    }
    void StartNs(std::int64_t ns) override {
        Start(ns <= 0 ? 0 : (ns + 999999) / 1000000);
        startedNs = ns;
    }
    void Stop() override { active = false; }
    bool IsActive() const override { return active; }
    // The time is up: the timer's event, as the event loop would deliver it.
    void Fire() {
        QVERIFY(active);
        active = false;
        onTimeout();
    }
    bool active = false;
    std::int64_t startedWith = -1;
    std::int64_t startedNs = -1;
    int starts = 0;
};

class FixedWallClock final : public exam::WallClock {
public:
    exam::LocalDateTime Now() override { return {2026, 12, 15, 10, 30, 5, 0}; }
};

class FixedRegional final : public exam::RegionalSettings {
public:
    std::string ShortDate(const exam::LocalDateTime& t) const override {
        return std::to_string(t.day) + "." + std::to_string(t.month) + "." + std::to_string(t.year);
    }
    std::string LongTime(const exam::LocalDateTime& t) const override {
        return std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
    }
    std::string DecimalSeparator() const override { return ","; }
};

// Counts what the examination reports, to see that a handler ran.
class CountingJournal final : public exam::ExamJournal {
public:
    void TestStarted(double) override {
        if (onTestStarted) onTestStarted();
    }
    void ResultsChanged(const exam::TaskTable&, std::int32_t) override { ++resultsChanged; }
    void ExaminationAbandoned(const exam::TaskTable&) override { ++abandoned; }
    void TestFinished(const exam::TestScore& s, const exam::TaskTable&, const std::vector<std::string>&,
                      const exam::LocalDateTime&) override {
        ++finished;
        score = s;
    }
    std::function<void()> onTestStarted;
    int resultsChanged = 0;
    int abandoned = 0;
    int finished = 0;
    exam::TestScore score;
};

// The sign-in check run at once, in the handler that asks for it.
inline station::SignInCheck::Runner AtOnce() {
    return [](std::function<bool()> work, std::function<void(bool)> done) { done(work()); };
}

struct Station {
    explicit Station(exam::SignInPolicy* signIn = nullptr, station::SignInCheck::Runner runner = AtOnce()) {
        station::SetErrorBoxHook([this](const QString& text) { errors << text; });
        auto recording = std::make_unique<station::RecordingWorkstation>();
        workstation = recording.get();
        auto handTimer = std::make_unique<HandTimer>();
        timer = handTimer.get();
        station::StationParts parts;
        parts.workstation = std::move(recording);
        parts.timer = std::move(handTimer);
        parts.clock = &clock;
        parts.wallClock = &wallClock;
        parts.regional = &regional;
        parts.journal = &journal;
        parts.signIn = signIn ? signIn : &builtInSignIn;
        parts.signInRunner = std::move(runner);
        root = std::make_unique<station::Station>(std::move(parts));
        form = &root->Form();
        about = &root->About();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->activateWindow();
    }
    ~Station() {
        root.reset();
        station::SetErrorBoxHook({});
    }

    QWindow* window() const { return form->windowHandle(); }
    exam::Examination& exam() const { return root->Exam(); }
    station::FormPort& port() const { return root->Port(); }
    template <class W = QWidget>
    W* find(const char* name) const {
        if (QString::fromLatin1(name) == QLatin1String("AboutBox")) return qobject_cast<W*>(about);
        return form->findChild<W*>(QString::fromLatin1(name));
    }
    QLineEdit* edit(const char* name) const { return find<QLineEdit>(name); }
    QString status(int panel) const { return form->StatusBar()->PanelText(panel); }
    station::SpeedButtonWidget* answerWidget(int k) const { return root->Selectors().WidgetOf(exam().AnswerButton(k)); }
    station::SpeedButtonWidget* taskWidget(int k) const { return root->Selectors().WidgetOf(exam().TaskButton(k)); }

    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(window(), k, m); }
    // Typed characters go to the element that has the focus, whatever the alphabet.
    void type(const QString& text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A character outside the basic plane is one key press of two UTF-16 units.
            const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
            i += n - 1;
        }
    }

    // The usual road up to a stage: the About command and OK (sign-in accepted), the examinee's
    // code and name, F1, the time-out.
    void openSignIn() {
        form->SystemCommand(exam::AboutCommandId);
        about->OkButton()->click();
    }
    void identify(const QString& code = QStringLiteral("A-17"),
                  const QString& name = QString::fromUtf8("Петров П.П.")) {
        type(code);
        key(Qt::Key_Tab);
        type(name);
        key(Qt::Key_Return);
    }
    void reach(int stage) {
        if (stage >= 1) openSignIn();
        if (stage >= 2) identify();
        if (stage >= 3) key(Qt::Key_F1);
        if (stage >= 4) timer->Fire();
    }

    HandClock clock;
    FixedWallClock wallClock;
    FixedRegional regional;
    CountingJournal journal;
    exam::BuiltInSignIn builtInSignIn;
    station::RecordingWorkstation* workstation = nullptr;
    HandTimer* timer = nullptr;
    std::unique_ptr<station::Station> root;
    station::TForm1* form = nullptr;
    station::TAboutBox* about = nullptr;  // a child of the form
    QStringList errors;
};

// The program's own parts but for the clock and the test timer, which the test drives by hand;
// the results archive, its reports and its fallback in `folder`.
inline station::StationParts HandDrivenParts(const QString& folder, HandClock& clock, HandTimer*& timer) {
    station::StationParts parts;
    parts.archive = archive::ArchiveConfig{folder + QStringLiteral("/results.sqlite"),
                                           folder + QStringLiteral("/reports"),
                                           folder + QStringLiteral("/fallback")};
    auto own = std::make_unique<HandTimer>();
    timer = own.get();
    parts.timer = std::move(own);
    parts.clock = &clock;
    return parts;
}

// Types the text into the window character by character, as a keyboard would.
inline void TypeText(QWindow* window, const QString& text) {
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

}  // namespace fixture

#include "station/window/application.h"

// The application as the program prepares it: its look, its title.
#define STATION_TEST_MAIN(TestClass)                      \
    int main(int argc, char* argv[]) {                    \
        QApplication app(argc, argv);                     \
        station::PrepareApplication(app);                 \
        app.setQuitOnLastWindowClosed(false);             \
        TestClass test;                                   \
        return QTest::qExec(&test, argc, argv);           \
    }
