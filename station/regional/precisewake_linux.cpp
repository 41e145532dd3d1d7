// The test's last wait on Linux: a timer of the kernel's own (timerfd) set to the moment itself
// and watched by the event loop. The loop's own timers count whole milliseconds, each rounded up,
// and the system's poll adds its own slack to their wait; the kernel's timer wakes the loop within
// microseconds of its time.
#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

#include "clocks.h"

namespace station {

namespace {

class TimerFdWake final : public DeadlineWake {
public:
    explicit TimerFdWake(std::function<void()> woken)
        : m_woken(std::move(woken)), m_fd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
        // Without a kernel timer (a kernel without timerfd, or one that cannot be armed), a timer
        // of the loop in whole milliseconds.
        m_fallback.setSingleShot(true);
        m_fallback.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_fallback, &QTimer::timeout, [this] { m_woken(); });
        if (m_fd < 0) return;
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            std::uint64_t expirations = 0;
            if (read(m_fd, &expirations, sizeof expirations) == sizeof expirations && expirations > 0) m_woken();
        });
    }
    ~TimerFdWake() override {
        m_notifier.reset();
        if (m_fd >= 0) close(m_fd);
    }
    TimerFdWake(const TimerFdWake&) = delete;
    TimerFdWake& operator=(const TimerFdWake&) = delete;

    void WakeAt(const QDeadlineTimer& deadline) override {
        const qint64 ns = std::max<qint64>(1, deadline.remainingTimeNSecs());
        if (m_fd < 0) {
            m_fallback.start(static_cast<int>((ns + 999999) / 1000000));
            return;
        }
        itimerspec wake{};
        wake.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        wake.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
        if (timerfd_settime(m_fd, 0, &wake, nullptr) == 0)
            m_fallback.stop();
        else
            m_fallback.start(static_cast<int>((ns + 999999) / 1000000));
    }

    void Cancel() override {
        m_fallback.stop();
        if (m_fd < 0) return;
        const itimerspec disarmed{};
        timerfd_settime(m_fd, 0, &disarmed, nullptr);
    }

private:
    std::function<void()> m_woken;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_fallback;
};

}  // namespace

std::unique_ptr<DeadlineWake> DeadlineWake::Create(std::function<void()> woken) {
    return std::make_unique<TimerFdWake>(std::move(woken));
}

}  // namespace station
