#pragma once
// A station on the offscreen platform with a recording workstation, a hand-driven clock, no
// modal error box and a short time limit.

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <memory>

#include "exam/ports.h"
#include "station/window/aboutbox.h"
#include "station/window/errorbox.h"
#include "station/window/mainform.h"
#include "station/window/widgets.h"
#include "station/workstation/workstation.h"

namespace fixture {

class HandClock final : public exam::IntervalClock {
public:
    std::int64_t NowMs() override { return now; }
    std::int64_t now = 1000;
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
    void ResultsChanged(const exam::TaskTable&, std::int32_t) override { ++resultsChanged; }
    void ExaminationAbandoned(const exam::TaskTable&) override { ++abandoned; }
    void TestFinished(const exam::TestScore& s, const exam::TaskTable&, const std::vector<std::string>&,
                      const exam::LocalDateTime&) override {
        ++finished;
        score = s;
    }
    int resultsChanged = 0;
    int abandoned = 0;
    int finished = 0;
    exam::TestScore score;
};

struct Station {
    explicit Station(std::chrono::milliseconds limit = std::chrono::milliseconds(60000)) {
        station::SetErrorBoxHook([this](const QString& text) { errors << text; });
        auto recording = std::make_unique<station::RecordingWorkstation>();
        workstation = recording.get();
        station::FormOptions options;
        options.workstation = std::move(recording);
        options.clock = &clock;
        options.wallClock = &wallClock;
        options.regional = &regional;
        options.journal = &journal;
        form = std::make_unique<station::TForm1>(std::move(options));
        form->UseTimeLimitForTests(limit);
        about = new station::TAboutBox(*form);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
    }
    ~Station() {
        form.reset();
        station::SetErrorBoxHook({});
    }

    QWindow* window() const { return form->windowHandle(); }
    exam::Examination& exam() const { return form->Exam(); }
    template <class W = QWidget>
    W* find(const char* name) const {
        if (QString::fromLatin1(name) == QLatin1String("AboutBox")) return qobject_cast<W*>(about);
        return form->findChild<W*>(QString::fromLatin1(name));
    }
    QLineEdit* edit(const char* name) const { return find<QLineEdit>(name); }
    QString status(int panel) const { return form->StatusBar()->PanelText(panel); }
    station::SpeedButtonWidget* answerWidget(int k) const { return form->SelectorWidget(exam().AnswerButton(k)); }
    station::SpeedButtonWidget* taskWidget(int k) const { return form->SelectorWidget(exam().TaskButton(k)); }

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
    // code and name, F1.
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
        if (stage >= 4) {
            // The running test timer, made to fire at once.
            form->TestTimer()->start(1);
            QTRY_COMPARE(exam().Stage(), 4);
        }
    }

    HandClock clock;
    FixedWallClock wallClock;
    FixedRegional regional;
    CountingJournal journal;
    station::RecordingWorkstation* workstation = nullptr;
    std::unique_ptr<station::TForm1> form;
    station::TAboutBox* about = nullptr;  // a child of the form
    QStringList errors;
};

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
