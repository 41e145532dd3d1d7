#include "background.h"

#include <QCoreApplication>
#include <QEvent>

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace results::detail {

namespace {

// The threads whose owner went away while they worked: joined when the program ends, before
// the libraries they use are torn down.
class Abandoned {
public:
    static Abandoned& Get() {
        static Abandoned threads;
        return threads;
    }
    void Add(std::thread thread) {
        std::lock_guard lock(m_mutex);
        m_threads.push_back(std::move(thread));
    }
    ~Abandoned() {
        for (std::thread& thread : m_threads) thread.join();
    }

private:
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};

// What the worker posts when it is done. A plain event, built and later destroyed by Qt alone: a
// posted function object would be built by the worker and read by the owner's thread before the
// join that orders the two.
const QEvent::Type WorkDone = static_cast<QEvent::Type>(QEvent::registerEventType());
// What the worker posts when it has put a part of its answer in the shared queue.
const QEvent::Type PartReady = static_cast<QEvent::Type>(QEvent::registerEventType());

// A child of the owner, on its thread: owns the worker thread. Once it is gone (with the owner),
// the worker hands nothing over.
class Task final : public QObject {
public:
    Task(QObject* owner, std::function<void()> deliver)
        : QObject(owner), m_deliver(std::move(deliver)), m_shared(std::make_shared<Shared>()) {}

    ~Task() override {
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->abandoned = true;
        }
        if (m_thread.joinable()) Abandoned::Get().Add(std::move(m_thread));
    }

    void Start(std::function<void(const Post&)> work) {
        m_thread = std::thread([shared = m_shared, task = this, work = std::move(work)]() mutable {
            // A part goes through the queue under the lock, which orders the worker's writes
            // before the owner's reads as the join does for the whole answer.
            const Post post = [&shared, task](std::function<void()> part) {
                std::lock_guard lock(shared->mutex);
                if (shared->abandoned) return;
                shared->parts.push_back(std::move(part));
                QCoreApplication::postEvent(task, new QEvent(PartReady));
            };
            work(post);
            work = nullptr;  // what it held is let go on this thread
            // Under the lock the task cannot be destroyed: posting to it is safe.
            std::lock_guard lock(shared->mutex);
            if (!shared->abandoned) QCoreApplication::postEvent(task, new QEvent(WorkDone));
        });
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == PartReady) {
            DeliverParts();
            return true;
        }
        if (e->type() != WorkDone) return QObject::event(e);
        Finish();
        return true;
    }

private:
    void DeliverParts() {
        std::deque<std::function<void()>> parts;
        {
            std::lock_guard lock(m_shared->mutex);
            parts.swap(m_shared->parts);
        }
        for (std::function<void()>& part : parts) part();
    }

    void Finish() {
        m_thread.join();
        DeliverParts();
        const std::function<void()> deliver = std::move(m_deliver);
        m_deliver = nullptr;
        deleteLater();
        deliver();
    }

    struct Shared {
        std::mutex mutex;
        bool abandoned = false;
        std::deque<std::function<void()>> parts;
    };
    std::function<void()> m_deliver;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

}  // namespace

void StartInBackground(QObject* owner, std::function<void(const Post&)> work,
                       std::function<void()> deliver) {
    auto* task = new Task(owner, std::move(deliver));
    task->Start(std::move(work));
}

}  // namespace results::detail
