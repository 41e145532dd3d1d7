#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace results {

namespace detail {
// Runs `work` on a thread of its own; `deliver` runs on `owner`'s thread once that thread has
// ended, unless `owner` is gone by then.
void StartInBackground(QObject* owner, std::function<void()> work, std::function<void()> deliver);
}  // namespace detail

// Work of the results window done off the UI thread (the reads of the examinations and of the
// norms, the check of the sign-in): `work` runs on a thread of its own and what it returns goes
// to `done` on the thread of `owner`, unless the owner is gone by then. The work gets copies
// only. Its result is handed over by the end of its thread (a join), which ThreadSanitizer sees
// as well as the compiler does; Qt's thread pool and futures hand theirs over behind locks of
// Qt's own, which the sanitizer cannot see, so that no thread of the window could be checked.
template <typename Work, typename Done>
void InBackground(QObject* owner, Work work, Done done) {
    using Result = decltype(work());
    auto result = std::make_shared<std::optional<Result>>();
    detail::StartInBackground(
        owner, [result, work = std::move(work)]() mutable { result->emplace(work()); },
        [result, done = std::move(done)]() mutable { done(std::move(**result)); });
}

}  // namespace results
