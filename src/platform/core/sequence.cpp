/*
 * Records in the coroutine's promise what a suspended sequence is waiting for, turning relative
 * seconds into absolute deadlines on the game or real clock.
 */
#include "platform/core/sequence.h"

#include "platform/core/world.h"

namespace aranea::core {

void WaitAwaiter::await_suspend(Sequence::Handle h) {
    auto& p = h.promise();
    Wait w;
    w.kind = kind;
    const Time& t = p.world->time();
    // At frame 10, a frame wait stores 10 when made inside the frame and 9 when made between
    // frames.
    switch (kind) {
        // Between frames, the coming frame is already the next one.
        case Wait::Kind::frame: w.until = double(t.frame()) - (t.in_frame() ? 0.0 : 1.0); break;
        case Wait::Kind::game_until: w.until = t.time() + seconds; break;
        case Wait::Kind::real_until: w.until = t.real_time() + seconds; break;
        case Wait::Kind::condition: w.condition = std::move(condition); break;
        case Wait::Kind::none: break;
    }
    p.wait = std::move(w);
}

}  // namespace aranea::core
