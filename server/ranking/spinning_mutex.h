// A mutex that spins a moment before it sleeps: the store's critical sections last a few
// microseconds, far less than putting a request thread to sleep and waking it again.
#pragma once
#include <mutex>

namespace aranea::ranking_server {

// Tries this many times (with a processor pause between) before blocking.
inline constexpr int kLockSpins = 1000;

class SpinningMutex {
public:
    // Takes the mutex, spinning up to kLockSpins tries first.
    void lock() {
        for (int i = 0; i < kLockSpins; ++i) {
            if (mutex_.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        mutex_.lock();
    }
    // Takes it only when free at once.
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

}  // namespace aranea::ranking_server
