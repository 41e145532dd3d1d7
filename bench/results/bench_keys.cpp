// What each kind of keystroke in the results window's search box costs over an archive of many
// examinations, from the key to the window drawn again (its backing store flushed): the first key
// (the box's clear button appears), keys that narrow, a key that leaves no row, Backspace that
// widens the list again (from none, and to the whole list), a pasted text and the text cleared.
// The window is built as `orvid-figure --results` builds it (maximized, Qt's translations).
//   bench_keys ARCHIVE [rounds]
// Prints the median and the worst of each kind in ms, with the platform and the machine's load.
// Under callgrind (valgrind --tool=callgrind --collect-atstart=no bench_keys ARCHIVE 1) only the
// keys are counted, each dumped on its own under its kind's name.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <map>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

#include "station/regional/regional.h"
#include "station/regional/translations.h"
#include "station/results/resultswindow.h"
#include "station/results/statsview.h"

#include "machine_load.h"

namespace {

struct Stroke {
    const char* kind;
    Qt::Key key;
    QChar text;  // the character typed, or none
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Codes of the archive look like "А-0123": digits narrow by the code, a Latin letter matches none.
const Stroke Strokes[] = {
    {"first key", Qt::Key_1, u'1'},
    {"narrowing", Qt::Key_2, u'2'},
    {"narrowing", Qt::Key_3, u'3'},
    {"to no row", Qt::Key_Z, u'z'},
    {"widening from none", Qt::Key_Backspace, {}},
    {"widening", Qt::Key_Backspace, {}},
    {"widening", Qt::Key_Backspace, {}},
    {"to the whole list", Qt::Key_Backspace, {}},
    {"paste", Qt::Key_V, {}, Qt::ControlModifier},
    {"select all", Qt::Key_A, {}, Qt::ControlModifier},
    {"cleared", Qt::Key_Backspace, {}},
    {"first key", Qt::Key_4, u'4'},
    {"to the whole list", Qt::Key_Backspace, {}},
};

// Until nothing is pending for the window: the key handled, laid out and drawn (each a posted
// event). Timers are left alone: the chosen examination is read once the typing pauses, which is
// no part of the key.
void Drain() {
    for (int i = 0; i < 6; ++i) QCoreApplication::sendPostedEvents();
}

// Lets the window's own timers run (the chosen examination read once the typing pauses), and
// what was read be drawn (a platform may pace its frames by a timer).
void Pause(results::ResultsWindow& window, int ms) {
    QTest::qWait(ms);
    while (window.Reading()) QTest::qWait(10);
    QTest::qWait(100);
    Drain();
}

const results::NormGroup& Norms(const results::ResultsWindow& window) {
    return *window.findChild<const results::NormsPanel*>(QStringLiteral("Norms"))->Group();
}

using benchload::LoadText;

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2 || !QFile::exists(QString::fromLocal8Bit(argv[1]))) {
        out << "usage: bench_keys ARCHIVE [rounds] (an archive of bench_norms --write-archive)\n";
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
    station::LoadQtTranslations(app);
    results::ResultsWindow window(path, station::RegionalLocale());
    window.showMaximized();
    while (window.Reading() || !window.Shown() || !Norms(window).Ready())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    Pause(window, 300);
    const int total = window.Model()->rowCount();
    auto* filter = window.findChild<QLineEdit*>(QStringLiteral("Filter"));
    filter->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("петров"));
    Pause(window, 300);
    QWindow* handle = window.windowHandle();

    std::map<QString, std::vector<double>> figures, handled;
    for (int round = 0; round < rounds; ++round) {
        for (const Stroke& s : Strokes) {
            QElapsedTimer t;
            CALLGRIND_TOGGLE_COLLECT;
            t.start();
            QTest::keyClick(handle, s.key, s.modifiers);
            const double before = static_cast<double>(t.nsecsElapsed()) / 1e6;
            Drain();
            const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
            handled[QString::fromLatin1(s.kind)].push_back(before);
            CALLGRIND_TOGGLE_COLLECT;
            CALLGRIND_DUMP_STATS_AT(s.kind);
            figures[QString::fromLatin1(s.kind)].push_back(ms);
            Pause(window, 250);
        }
        if (!filter->text().isEmpty() || window.Model()->rowCount() != total) {
            out << "the keys left \"" << filter->text() << "\" and " << window.Model()->rowCount() << " rows\n";
            return 1;
        }
    }
    out << "platform " << QGuiApplication::platformName() << ", " << total << " examinations, " << rounds
        << " rounds; " << LoadText() << "\n";
    std::vector<double> all;
    for (auto& [kind, ms] : figures) {
        std::sort(ms.begin(), ms.end());
        std::vector<double>& first = handled[kind];
        std::sort(first.begin(), first.end());
        all.insert(all.end(), ms.begin(), ms.end());
        out << QStringLiteral("  %1 %2 keys: median %3 ms, worst %4 ms (before drawing: median %5 ms)\n")
                   .arg(kind, -20)
                   .arg(ms.size(), 4)
                   .arg(ms[ms.size() / 2], 6, 'f', 2)
                   .arg(ms.back(), 6, 'f', 2)
                   .arg(first[first.size() / 2], 6, 'f', 2);
    }
    std::sort(all.begin(), all.end());
    out << QStringLiteral("  every key            %1 keys: median %2 ms, worst %3 ms; %4\n")
               .arg(all.size(), 4)
               .arg(all[all.size() / 2], 6, 'f', 2)
               .arg(all.back(), 6, 'f', 2)
               .arg(LoadText());
    return 0;
}
