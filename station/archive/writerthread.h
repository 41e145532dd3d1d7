#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace archive {

// One thread that runs the jobs handed to it one after another, in the order they were handed
// over, so that the thread handing them over never waits for the disk. Every job runs, also
// those still waiting when the object goes: the destructor lets the queue run dry first.
class WriterThread {
public:
    using Job = std::function<void()>;

    // `first` runs on the new thread before any job (to make what belongs to that thread),
    // `last` after the last one (to let it go again).
    WriterThread(Job first = {}, Job last = {});
    ~WriterThread();
    WriterThread(const WriterThread&) = delete;
    WriterThread& operator=(const WriterThread&) = delete;

    void Post(Job job);
    // Returns once every job handed over before the call has run.
    void WaitUntilDone();
    // True on the writer thread itself.
    bool IsWriterThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void Run(const Job& first, const Job& last);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Job> m_jobs;
    std::uint64_t m_posted = 0;
    std::uint64_t m_finished = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace archive
