// Prints how long one sign-in check takes with the stored iteration count, to choose the count:
// the operator waits this long after Enter.

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "station/signin/settingssignin.h"

int main(int argc, char** argv) {
    const int iterations =
        argc > 1 ? std::atoi(argv[1]) : station::SignInHashing::DefaultIterations;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    QTemporaryDir dir;
    station::SignInStore store(dir.filePath(QStringLiteral("bench.ini")));
    const QString problem = store.Set(QStringLiteral("operator"), "a password", iterations);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        return 1;
    }
    station::SettingsSignIn signIn(store);
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        const bool accepted = signIn.Accepts("operator", i % 2 ? "a password" : "wrong");
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        if (accepted != (i % 2 == 1)) return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf(
        "sign-in check, PBKDF2-HMAC-SHA256 with %d iterations: median %.1f ms, min %.1f ms, "
        "max %.1f ms over %d checks\n",
        iterations, ms[ms.size() / 2], ms.front(), ms.back(), rounds);
    return 0;
}
