#include "writerthread.h"

namespace archive {

WriterThread::WriterThread(Job first, Job last)
    : m_thread([this, first = std::move(first), last = std::move(last)] { Run(first, last); }) {}

WriterThread::~WriterThread() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void WriterThread::Post(Job job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        ++m_posted;
    }
    m_wake.notify_one();
}

void WriterThread::WaitUntilDone() {
    if (IsWriterThread()) return;
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_posted;
    m_done.wait(lock, [&] { return m_finished >= target; });
}

void WriterThread::Run(const Job& first, const Job& last) {
    if (first) first();
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) break;  // stopping, and nothing left to do
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        ++m_finished;
        m_done.notify_all();
    }
    lock.unlock();
    if (last) last();
}

}  // namespace archive
