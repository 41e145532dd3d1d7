// The report the Linux station writes for a given examination, as the reference for the Windows
// station's (windows_station_e2e.sh): the station as the program builds it, with the clocks of
// scripted_clock.h and a test timer that ends the test when the keys are done, on the offscreen
// platform. Its results archive and report go to <folder>; the report file's path is printed.
//   report_reference <folder> <code> <name> <key>...
// Keys: F1, Left, Right, Up, Down or a digit.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <memory>

#include "scripted_clock.h"
#include "station/root/stationroot.h"
#include "station/window/aboutbox.h"
#include "station/window/application.h"
#include "station/regional/clocks.h"
#include "station/window/mainform.h"

namespace {

// The test's timer, fired once the keys are done.
class EndTimer final : public station::OneShotTimer {
public:
    void Start(std::int64_t) override { m_active = true; }
    void Stop() override { m_active = false; }
    bool IsActive() const override { return m_active; }
    bool Fire() {
        if (!m_active) return false;
        m_active = false;
        onTimeout();
        return true;
    }

private:
    bool m_active = false;
};

void Type(QWindow* window, const QString& text) {
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

int KeyOf(const QString& name) {
    if (name == "F1") return Qt::Key_F1;
    if (name == "Left") return Qt::Key_Left;
    if (name == "Right") return Qt::Key_Right;
    if (name == "Up") return Qt::Key_Up;
    if (name == "Down") return Qt::Key_Down;
    if (name.size() == 1 && name.at(0).isDigit()) return Qt::Key_0 + name.at(0).digitValue();
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    station::PrepareApplication(app);
    if (argc < 4) {
        std::fprintf(stderr, "usage: report_reference <folder> <code> <name> <key>...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    e2e::ScriptedClock clock;
    e2e::ScriptedWallClock wallClock(clock);
    exam::BuiltInSignIn signIn;
    auto ownTimer = std::make_unique<EndTimer>();
    EndTimer* timer = ownTimer.get();
    {
        station::StationParts parts;
        parts.clock = &clock;
        parts.wallClock = &wallClock;
        parts.timer = std::move(ownTimer);
        parts.signIn = &signIn;
        parts.signInRunner = [](std::function<bool()> work, std::function<void(bool)> done) { done(work()); };
        parts.archive = archive::ArchiveConfig{folder + "/results.sqlite", folder + "/reports", folder + "/fallback"};
        station::Station station(std::move(parts));
        station::TForm1& form = station.Form();
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) {
            std::fprintf(stderr, "report_reference: the station's window was not shown\n");
            return 1;
        }
        form.activateWindow();
        QWindow* window = form.windowHandle();

        // The About command and its OK sign in; then the examinee, the instruction, the keys.
        form.SystemCommand(exam::AboutCommandId);
        station.About().OkButton()->click();
        Type(window, QString::fromLocal8Bit(argv[2]));
        QTest::keyClick(window, Qt::Key_Tab);
        Type(window, QString::fromLocal8Bit(argv[3]));
        QTest::keyClick(window, Qt::Key_Return);
        for (int i = 4; i < argc; ++i) {
            const int key = KeyOf(QString::fromLocal8Bit(argv[i]));
            if (key == 0) {
                std::fprintf(stderr, "report_reference: unknown key '%s'\n", argv[i]);
                return 2;
            }
            QTest::keyClick(window, static_cast<Qt::Key>(key));
        }
        if (!timer->Fire()) {
            std::fprintf(stderr, "report_reference: the test never started (no F1?)\n");
            return 1;
        }
    }  // closing the station leaves everything on disk

    QDirIterator reports(folder + "/reports", QDir::Files);
    if (!reports.hasNext()) {
        std::fprintf(stderr, "report_reference: no report file in %s/reports\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", reports.next().toLocal8Bit().constData());
    return 0;
}
