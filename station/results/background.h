#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace results {

namespace detail {
// Hands a part of the answer over to the owner's thread while the work goes on.
using Post = std::function<void(std::function<void()>)>;
// Runs `work` on a thread of its own; what it posts runs on `owner`'s thread in order, and
// `deliver` once that thread has ended, unless `owner` is gone by then.
void StartInBackground(QObject* owner, std::function<void(const Post&)> work,
                       std::function<void()> deliver);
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
        owner, [result, work = std::move(work)](const detail::Post&) mutable { result->emplace(work()); },
        [result, done = std::move(done)]() mutable { done(std::move(**result)); });
}

// The same for work whose answer comes in parts: `work` gets a function that hands one part to
// `part` on the owner's thread while the work goes on (in the order given); `done` runs once the
// work's thread has ended. Nothing is handed over once the owner is gone.
template <typename Part, typename Work, typename OnPart, typename Done>
void InBackgroundInParts(QObject* owner, Work work, OnPart part, Done done) {
    auto onPart = std::make_shared<OnPart>(std::move(part));
    detail::StartInBackground(
        owner,
        [work = std::move(work), onPart](const detail::Post& post) mutable {
            work([&post, onPart](Part p) {
                post([onPart, p = std::make_shared<Part>(std::move(p))]() mutable { (*onPart)(std::move(*p)); });
            });
        },
        std::move(done));
}

}  // namespace results
