// The test's last wait where the system has no timer the event loop can watch (Windows): the
// loop's own precise timer, in whole milliseconds rounded up. Qt on Windows keeps a timer of more
// than 20 ms with the window timer, to the system's tick (about 16 ms), and a shorter precise one
// with the multimedia timer, to the millisecond: the wait ends with a short one.
#include <QTimer>

#include <algorithm>

#include "clocks.h"

namespace station {

namespace {

class LoopTimerWake final : public DeadlineWake {
public:
    explicit LoopTimerWake(std::function<void()> woken) : m_woken(std::move(woken)) {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_deadline.remainingTime() > ShortWaitMs)
                Arm();
            else if (m_deadline.remainingTimeNSecs() > 0)
                m_timer.start(static_cast<int>((m_deadline.remainingTimeNSecs() + 999999) / 1000000));
            else
                m_woken();
        });
    }

    void WakeAt(const QDeadlineTimer& deadline) override {
        m_deadline = deadline;
        Arm();
    }
    void Cancel() override { m_timer.stop(); }

private:
    static constexpr qint64 ShortWaitMs = 15;

    void Arm() {
        const qint64 ns = std::max<qint64>(0, m_deadline.remainingTimeNSecs());
        const qint64 ms = (ns + 999999) / 1000000;
        m_timer.start(static_cast<int>(ms > ShortWaitMs ? ms - ShortWaitMs : ms));
    }

    std::function<void()> m_woken;
    QTimer m_timer;
    QDeadlineTimer m_deadline;
};

}  // namespace

std::unique_ptr<DeadlineWake> DeadlineWake::Create(std::function<void()> woken) {
    return std::make_unique<LoopTimerWake>(std::move(woken));
}

}  // namespace station
