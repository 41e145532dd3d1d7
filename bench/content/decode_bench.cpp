// Prints what decoding the embedded pictures costs with the content loader (Qt's GIF reader):
//  - at start-up: task picture 1 and its five answer pictures, decoded and made into pixmaps
//    before the first frame, measured in fresh processes (nothing warmed up but the icon, which
//    the application reads before the window is built);
//  - once the reader is warm: each of the 39 pictures (30 test pictures, 9 worked examples).
//
//   content_decode_bench [rounds]

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "content/content.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double Max(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

struct Picture {
    std::string name;
    std::function<QImage()> load;
};

std::vector<Picture> AllPictures() {
    std::vector<Picture> pictures;
    for (int n = 1; n <= 30; ++n)
        pictures.push_back({"picture " + std::to_string(n), [n] { return content::LoadPicture(n).image; }});
    for (int i = 1; i <= 4; ++i)
        pictures.push_back({"example task " + std::to_string(i), [i] { return content::ExampleTaskPicture(i); }});
    for (int i = 1; i <= 5; ++i)
        pictures.push_back(
            {"example answer " + std::to_string(i), [i] { return content::ExampleAnswerPicture(i); }});
    return pictures;
}

// One fresh process: the icon first, as the application does, then the six pictures of the
// first frame. Prints the milliseconds they took to decode, and with the pixmaps made.
int StartUpChild() {
    (void)content::MainIcon();
    const auto t0 = Clock::now();
    std::vector<QImage> images;
    for (int n : {1, 21, 22, 23, 24, 25}) images.push_back(content::LoadPicture(n).image);
    const auto t1 = Clock::now();
    qint64 sink = 0;
    for (const QImage& image : images) sink += QPixmap::fromImage(image).width();
    const auto t2 = Clock::now();
    std::printf("%.4f %.4f %lld\n", Ms(t1 - t0), Ms(t2 - t0), static_cast<long long>(sink));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--start-up") == 0) return StartUpChild();
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

    std::vector<double> decoded, total;
    for (int i = 0; i < rounds; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-up")});
        if (!child.waitForFinished(30000) || child.exitCode() != 0) {
            std::fprintf(stderr, "start-up run failed: %s\n", child.readAllStandardError().constData());
            continue;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().split(' ');
        decoded.push_back(figures.value(0).toDouble());
        total.push_back(figures.value(1).toDouble());
    }
    std::printf("Start-up: task 1 and its five answers in a fresh process (%d processes)\n", rounds);
    std::printf("  decoded:                  median %7.2f ms, slowest %7.2f ms\n", Median(decoded),
                Max(decoded));
    std::printf("  decoded and made pixmaps: median %7.2f ms, slowest %7.2f ms\n", Median(total),
                Max(total));

    const std::vector<Picture> pictures = AllPictures();
    for (const Picture& p : pictures) (void)p.load();
    double sum = 0;
    std::printf("\nEach picture once the reader is warm (median of %d decodes)\n", rounds);
    for (const Picture& p : pictures) {
        std::vector<double> ms;
        for (int r = 0; r < rounds; ++r) {
            const auto t0 = Clock::now();
            const QImage image = p.load();
            ms.push_back(Ms(Clock::now() - t0));
            if (image.isNull()) std::fprintf(stderr, "%s did not decode\n", p.name.c_str());
        }
        sum += Median(ms);
        std::printf("  %-18s %7.3f ms\n", p.name.c_str(), Median(ms));
    }
    std::printf("  %-18s %7.3f ms\n", "all 39", sum);
    return 0;
}
