// The station as the program builds it (station/root, every part the program's own), for the
// end-to-end test only: the test ends after the number of milliseconds given as the first
// argument, and a line "state" or "rect <name>" on standard input (also "text <edit>") answers
// with what the windows show, for checks that pixels cannot make. With "--scripted-clock" as the
// second argument the station's clocks are scripted_clock.h's, so that its report can be compared
// line for line with the one report_reference writes for the same keys. With "--set-clock" the
// interval clock stands still where a line "clock <ms>" sets it (answered "ok"), and the local
// time follows it from 10:12:24 on 18 March 2024: the test sets the time of each event before it presses its key.
#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTextStream>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

#include "station/root/stationroot.h"
#include "station/window/aboutbox.h"
#include "station/window/application.h"
#include "station/window/mainform.h"
#include "station/window/widgets.h"

#include "scripted_clock.h"

namespace {

// The day of March 2024 that the local time of "--set-clock" shows (check_record.py knows it).
constexpr int SetClockDay = 18;

QString Name(const QWidget* w) { return w != nullptr ? w->objectName() : QStringLiteral("-"); }

void Answer(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    station::PrepareApplication(app);
    const long limitMs = argc > 1 ? std::stol(argv[1]) : 10000;

    e2e::ScriptedClock scriptedClock;
    e2e::ScriptedWallClock scriptedWallClock(scriptedClock);
    e2e::SetClock setClock;
    // A later day than the worked example's, which the results window's test puts beside it.
    e2e::ScriptedWallClock setWallClock(setClock, SetClockDay);
    station::StationParts parts;
    parts.timeLimit = std::chrono::milliseconds(limitMs);
    const std::string clockMode = argc > 2 ? argv[2] : "";
    if (clockMode == "--scripted-clock") {
        parts.clock = &scriptedClock;
        parts.wallClock = &scriptedWallClock;
    } else if (clockMode == "--set-clock") {
        parts.clock = &setClock;
        parts.wallClock = &setWallClock;
    }
    station::Station station(std::move(parts));
    station::TForm1& form1 = station.Form();
    station::TAboutBox& aboutBox = station.About();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            input.setEnabled(false);
            return;
        }
        const QString command = QString::fromStdString(line).trimmed();
        if (command == "state") {
            Answer(QStringLiteral("front=%1 focus=%2 stage=%3 about=%4 menu=%5 status=%6|%7|%8")
                       .arg(Name(form1.FrontScreen()), Name(QApplication::focusWidget()))
                       .arg(station.Exam().Stage())
                       .arg(aboutBox.isVisible() ? 1 : 0)
                       .arg(form1.Menu().Menu().isVisible() ? 1 : 0)
                       .arg(form1.StatusBar()->PanelText(0), form1.StatusBar()->PanelText(1),
                            form1.StatusBar()->PanelText(2)));
        } else if (command.startsWith("rect ")) {
            const QString name = command.mid(5);
            QWidget* w = name == "AboutBox" ? &aboutBox : form1.findChild<QWidget*>(name);
            if (w == nullptr && name == "Form1") w = &form1;
            if (w == nullptr) {
                Answer("none");
            } else {
                const QPoint origin = w->mapToGlobal(QPoint(0, 0));
                Answer(QStringLiteral("%1 %2 %3 %4").arg(origin.x()).arg(origin.y()).arg(w->width()).arg(w->height()));
            }
        } else if (command.startsWith("clock ") && clockMode == "--set-clock") {
            bool ok = false;
            const qint64 ms = command.mid(6).toLongLong(&ok);
            if (ok) setClock.Set(ms);
            Answer(ok ? QStringLiteral("ok") : QStringLiteral("bad clock"));
        } else if (command.startsWith("text ")) {
            auto* edit = form1.findChild<QLineEdit*>(command.mid(5));
            Answer(edit != nullptr ? edit->text() : QStringLiteral("none"));
        } else {
            Answer("unknown");
        }
    });

    station.Show();
    return QApplication::exec();
}
