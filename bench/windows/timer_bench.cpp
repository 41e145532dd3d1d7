// The test timer's lateness as the program sets it (station::PreciseTimer), in both builds: the
// Linux one here, the Windows one under wine (timer_bench.exe, beside the program's DLLs). Each
// round waits `ms` milliseconds (long enough for its two parts: the first wait and the short last
// one) and notes how long after its time the timer fired. With "qtimer" the same for one plain
// precise Qt timer of the whole wait, for comparison.
//   timer_bench [rounds] [ms] [qtimer]
// Prints "median best worst" of the lateness in milliseconds on one line.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "station/regional/clocks.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const long long ms = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1500;
    const bool plain = argc > 3 && std::string(argv[3]) == "qtimer";
    std::vector<double> late;
    station::PreciseTimer timer;
    for (int k = 0; k < rounds; ++k) {
        QEventLoop loop;
        QElapsedTimer since;
        qint64 firedNs = -1;
        timer.onTimeout = [&] {
            firedNs = since.nsecsElapsed();
            loop.quit();
        };
        QTimer qtimer;
        qtimer.setSingleShot(true);
        qtimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&qtimer, &QTimer::timeout, [&] { timer.onTimeout(); });
        since.start();
        if (plain)
            qtimer.start(static_cast<int>(ms));
        else
            timer.StartNs(ms * 1000000);
        loop.exec();
        late.push_back(static_cast<double>(firedNs - ms * 1000000) / 1e6);
    }
    std::sort(late.begin(), late.end());
    const std::size_t n = late.size();
    const double median = n % 2 ? late[n / 2] : (late[n / 2 - 1] + late[n / 2]) / 2;
    std::printf("%.3f %.3f %.3f\n", median, late.front(), late.back());
    return 0;
}
