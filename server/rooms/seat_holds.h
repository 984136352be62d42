// The seats of one room: who sits in each, the seat's resume token, and how long a seat whose
// player went away is kept for him. Tokens stay inside this book and go only to the seat's holder.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace aranea::rooms {

class SeatBook {
public:
    // A fresh seat for `actor`; returns its token (32 hex digits, 128 bits from the kernel's
    // random source). Empty when the random source failed: the seat then cannot be resumed.
    std::string open(int actor, const std::string& nickname);
    // The seat's player is gone for now; the seat waits until `until` (seconds, shard clock).
    void hold(int actor, double until);
    // The actor whose held seat this token opens, if any; the seat is taken again at once.
    std::optional<int> reclaim(const std::string& token);
    // The seat is freed for good (left, or the hold ran out).
    void free(int actor);
    // Actors whose hold ended by `now`; they are freed.
    std::vector<int> expire(double now);

    bool held(int actor) const;
    std::size_t held_count() const;
    // The nickname is in use by a present or held seat.
    bool nickname_taken(const std::string& nickname) const;
    const std::string* nickname(int actor) const;
    const std::string* token(int actor) const;

private:
    struct Seat {
        int actor = 0;
        std::string nickname, token;
        bool away = false;
        double until = 0;
    };
    std::vector<Seat> seats_;
};

// 32 hex digits from the kernel's random source; empty when it fails.
std::string fresh_token();

}  // namespace aranea::rooms
