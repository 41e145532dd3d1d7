// Prints what decoding the embedded pictures costs, with the station's own GIF decoder and with
// Qt's GIF reader:
//  - at start-up: task picture 1 and its five answer pictures, decoded and made into pixmaps
//    before the first frame, measured in fresh processes (nothing warmed up but the icon, which
//    the application reads before the window is built);
//  - once the reader is warm: each of the 39 pictures (30 test pictures, 9 worked examples).
//
//   content_decode_bench [rounds]

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

QString PicturePath(int n) {
    return QStringLiteral(":/content/pictures/%1.gif").arg(n, 2, 10, QLatin1Char('0'));
}

QStringList AllPictures() {
    QStringList names;
    for (int n = 1; n <= 30; ++n) names << PicturePath(n);
    for (int i = 1; i <= 4; ++i) names << QStringLiteral(":/content/examples/task%1.gif").arg(i);
    for (int i = 1; i <= 5; ++i) names << QStringLiteral(":/content/examples/answer%1.gif").arg(i);
    return names;
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage DecodeOwn(const QString& path) {
    return content::DecodeGif(Bytes(path));
}

QImage DecodeQt(const QString& path) {
    QImageReader reader(path, "gif");
    return reader.read();
}

using Decoder = QImage (*)(const QString&);

// One fresh process: the icon first, as the application does, then the six pictures of the
// first frame. Prints the milliseconds they took.
int StartUpChild(Decoder decode) {
    (void)content::MainIcon();
    const auto t0 = Clock::now();
    std::vector<QImage> images;
    for (int n : {1, 21, 22, 23, 24, 25}) images.push_back(decode(PicturePath(n)));
    const auto t1 = Clock::now();
    qint64 sink = 0;
    for (const QImage& image : images) sink += QPixmap::fromImage(image).width();
    const auto t2 = Clock::now();
    std::printf("%.4f %.4f %lld\n", Ms(t1 - t0), Ms(t2 - t0), static_cast<long long>(sink));
    return 0;
}

struct StartUp {
    std::vector<double> decode, total;
};

StartUp StartUpRuns(const QString& self, const char* which, int runs) {
    StartUp ms;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.start(self, {QStringLiteral("--start-up"), QString::fromLatin1(which)});
        if (!child.waitForFinished(30000) || child.exitCode() != 0) {
            std::fprintf(stderr, "start-up run failed: %s\n", child.readAllStandardError().constData());
            continue;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().split(' ');
        ms.decode.push_back(figures.value(0).toDouble());
        ms.total.push_back(figures.value(1).toDouble());
    }
    return ms;
}

// Median time per decode of each picture, the reader warmed up first.
std::vector<double> WarmPerPicture(Decoder decode, const QStringList& names, int rounds) {
    for (const QString& name : names) (void)decode(name);
    std::vector<double> medians;
    for (const QString& name : names) {
        std::vector<double> ms;
        for (int r = 0; r < rounds; ++r) {
            const auto t0 = Clock::now();
            const QImage image = decode(name);
            ms.push_back(Ms(Clock::now() - t0));
            if (image.isNull()) std::fprintf(stderr, "%s did not decode\n", qPrintable(name));
        }
        medians.push_back(Median(ms));
    }
    return medians;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], "--start-up") == 0) {
        QGuiApplication app(argc, argv);
        return StartUpChild(std::strcmp(argv[2], "qt") == 0 ? DecodeQt : DecodeOwn);
    }
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const QString self = QCoreApplication::applicationFilePath();

    std::printf("Start-up: task 1 and its five answers in a fresh process, %d processes each,\n"
                "median / slowest, ms\n",
                rounds);
    std::printf("  %-12s %19s %19s\n", "", "decoded", "and made pixmaps");
    for (const auto& [label, which] : {std::pair{"own decoder", "own"}, std::pair{"Qt's reader", "qt"}}) {
        const StartUp ms = StartUpRuns(self, which, rounds);
        std::printf("  %-12s %8.2f / %8.2f %8.2f / %8.2f\n", label, Median(ms.decode), Max(ms.decode),
                    Median(ms.total), Max(ms.total));
    }

    const QStringList names = AllPictures();
    const std::vector<double> own = WarmPerPicture(DecodeOwn, names, rounds);
    const std::vector<double> qt = WarmPerPicture(DecodeQt, names, rounds);
    double ownSum = 0, qtSum = 0;
    std::printf("\nEach picture once the reader is warm (median of %d decodes, ms)\n", rounds);
    std::printf("  %-36s %8s %8s\n", "picture", "own", "Qt");
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto k = static_cast<std::size_t>(i);
        std::printf("  %-36s %8.3f %8.3f\n", qPrintable(names[i]), own[k], qt[k]);
        ownSum += own[k];
        qtSum += qt[k];
    }
    std::printf("  %-36s %8.3f %8.3f\n", "all 39", ownSum, qtSum);
    return 0;
}
