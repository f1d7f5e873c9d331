#pragma once
// A builder cut into steps: each resume runs the builder up to its next
// `co_await etapeSuivante()` (or to its end), so that a long build can be
// spread over event-loop slices while its locals stay in its frame.

#include <coroutine>
#include <exception>
#include <utility>

namespace vantorel {

class EtapesConstruction {
public:
    struct promise_type {
        EtapesConstruction get_return_object() {
            return EtapesConstruction(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };

    EtapesConstruction() = default;
    EtapesConstruction(EtapesConstruction&& autre) noexcept : h_(std::exchange(autre.h_, {})) {}
    EtapesConstruction& operator=(EtapesConstruction&& autre) noexcept {
        if (this != &autre) {
            detruire();
            h_ = std::exchange(autre.h_, {});
        }
        return *this;
    }
    EtapesConstruction(const EtapesConstruction&) = delete;
    EtapesConstruction& operator=(const EtapesConstruction&) = delete;
    ~EtapesConstruction() { detruire(); }

    // True once every step ran (or for a builder never started).
    bool finie() const { return !h_ || h_.done(); }
    // Runs one step; nothing once finished.
    void avancer() {
        if (!finie()) h_.resume();
    }
    // Runs every remaining step.
    void terminer() {
        while (!finie()) h_.resume();
    }

private:
    explicit EtapesConstruction(std::coroutine_handle<promise_type> h) : h_(h) {}
    void detruire() {
        if (h_) h_.destroy();
        h_ = {};
    }
    std::coroutine_handle<promise_type> h_;
};

// The end of one step of a builder.
inline std::suspend_always etapeSuivante() { return {}; }

}  // namespace vantorel
