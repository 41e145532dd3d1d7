// Prints how long the station takes to put one task on screen: the task picture and the five
// answer pictures of its set, found among the embedded content and decoded.

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <vector>

#include "content/content.h"

namespace {

// Time this thread has run, so that other busy programs on the machine count less.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double MedianMs(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr int Rounds = 400;
    std::vector<double> wholeTask, taskOnly, answerOnly, wholeTaskCpu;
    volatile qsizetype sink = 0;
    for (int round = 0; round < Rounds; ++round) {
        const int task = 1 + round % 20;
        const int firstAnswer = task > 12 ? 26 : 21;
        const double c0 = CpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < 5; ++k)
            sink = sink + content::LoadPicture(firstAnswer + k).image.width();
        const auto t1 = std::chrono::steady_clock::now();
        sink = sink + content::LoadPicture(task).image.width();
        const auto t2 = std::chrono::steady_clock::now();
        const double c2 = CpuMs();
        if (round < 20)
            continue;  // warm-up: the GIF reader is loaded on first use
        auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
        answerOnly.push_back(ms(t1 - t0));
        taskOnly.push_back(ms(t2 - t1));
        wholeTask.push_back(ms(t2 - t0));
        wholeTaskCpu.push_back(c2 - c0);
    }
    std::printf("content decode, median of %zu rounds\n", wholeTask.size());
    std::printf("  task picture + 5 answer pictures: %.3f ms (limit 1 ms)\n", MedianMs(wholeTask));
    std::printf("  the same in processor time:       %.3f ms\n", MedianMs(wholeTaskCpu));
    std::printf("  task picture alone:               %.3f ms\n", MedianMs(taskOnly));
    std::printf("  5 answer pictures:                %.3f ms\n", MedianMs(answerOnly));
    return 0;
}
