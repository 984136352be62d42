// Timed sequences: C++20 coroutines run by the world between frames, owned by the component
// that starts them and stopped with it.
//
//   core::Sequence blink() { co_await core::wait_seconds(1.2f); ...; co_await core::next_frame(); }
//   start_sequence(blink());
#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace aranea::core {

class World;

// What a suspended sequence waits for.
struct Wait {
    enum class Kind { none, frame, game_until, real_until, condition } kind = Kind::none;
    double until = 0;                 // clock value for game_until / real_until
    std::function<bool()> condition;  // for Kind::condition
};

class Sequence {
public:
    struct promise_type {
        World* world = nullptr;
        Wait wait;
        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) { if (h_) h_.destroy(); h_ = std::exchange(o.h_, {}); }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    ~Sequence() { if (h_) h_.destroy(); }
    Handle release() { return std::exchange(h_, {}); }
private:
    Handle h_;
};

// Awaitables. Game-time waits do not advance while the game speed is 0; real-time waits do.
struct WaitAwaiter {
    Wait::Kind kind;
    double seconds = 0;
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};

inline WaitAwaiter wait_seconds(float s) { return {Wait::Kind::game_until, s, {}}; }
inline WaitAwaiter wait_real_seconds(float s) { return {Wait::Kind::real_until, s, {}}; }
inline WaitAwaiter next_frame() { return {Wait::Kind::frame, 0, {}}; }
// Resumes in the first frame (checked after the per-frame hooks) where the condition holds.
// The condition may capture only what needs no destructor (pointers, numbers, references,
// this): our compiler destroys temporaries of a co_await expression twice, so a captured
// shared_ptr or string would be released twice. Copy such values into locals and capture a
// pointer to them, or pass a named callable.
template <class F>
WaitAwaiter wait_until(F&& condition) {
    static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::decay_t<F>>,
                  "wait_until: capture pointers or references, not objects with destructors");
    return {Wait::Kind::condition, 0, std::function<bool()>(std::forward<F>(condition))};
}

}  // namespace aranea::core
