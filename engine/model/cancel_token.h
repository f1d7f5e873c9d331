#pragma once
// The cancellation token that long work (renders, operations, analyses,
// model runs, catalogue repairs) polls.

#include <atomic>

namespace vantorel {

// A flag that one thread raises and others poll: an atomic, so raising it
// while a render reads it on other threads is well defined (a plain or
// volatile bool would be a data race). Reads and writes are relaxed: the
// token carries no data, and a worker only needs to see it eventually, which
// it does at its next poll (once per row or step). Any thread, several at
// once. Work takes it as `const CancelToken*`, null meaning "never
// cancelled".
class CancelToken {
public:
    CancelToken() noexcept = default;
    explicit CancelToken(bool raised) noexcept : raised_(raised) {}
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    // Asks the work that polls this token to stop.
    void cancel() noexcept { raised_.store(true, std::memory_order_relaxed); }
    // Lowers the token again, for a new run; not while work still polls it
    // for the previous one.
    void reset() noexcept { raised_.store(false, std::memory_order_relaxed); }
    bool cancelled() const noexcept { return raised_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> raised_{false};
};

// True when `token` is not null and raised.
inline bool cancelRequested(const CancelToken* token) noexcept { return token != nullptr && token->cancelled(); }

}  // namespace vantorel
