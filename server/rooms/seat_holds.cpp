#include "server/rooms/seat_holds.h"

#include <sys/random.h>

#include <algorithm>
#include <cstdint>

namespace aranea::rooms {

namespace {
// Compares in time independent of where the first difference lies.
bool same_token(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return false;
    unsigned char d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
    return d == 0;
}
}  // namespace

std::string fresh_token() {
    std::uint8_t raw[16];
    std::size_t got = 0;
    while (got < sizeof raw) {
        ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
        if (n <= 0) return {};
        got += std::size_t(n);
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (std::uint8_t b : raw) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::string SeatBook::open(int actor, const std::string& nickname) {
    free(actor);
    Seat s;
    s.actor = actor;
    s.nickname = nickname;
    s.token = fresh_token();
    seats_.push_back(s);
    return seats_.back().token;
}

void SeatBook::hold(int actor, double until) {
    for (Seat& s : seats_)
        if (s.actor == actor) {
            s.away = true;
            s.until = until;
        }
}

std::optional<int> SeatBook::reclaim(const std::string& token) {
    for (Seat& s : seats_)
        if (s.away && same_token(s.token, token)) {
            s.away = false;
            return s.actor;
        }
    return std::nullopt;
}

void SeatBook::free(int actor) {
    std::erase_if(seats_, [&](const Seat& s) { return s.actor == actor; });
}

std::vector<int> SeatBook::expire(double now) {
    std::vector<int> gone;
    for (const Seat& s : seats_)
        if (s.away && s.until <= now) gone.push_back(s.actor);
    for (int a : gone) free(a);
    return gone;
}

bool SeatBook::held(int actor) const {
    return std::any_of(seats_.begin(), seats_.end(), [&](const Seat& s) { return s.actor == actor && s.away; });
}

std::size_t SeatBook::held_count() const {
    return std::size_t(std::count_if(seats_.begin(), seats_.end(), [](const Seat& s) { return s.away; }));
}

bool SeatBook::nickname_taken(const std::string& nickname) const {
    return std::any_of(seats_.begin(), seats_.end(), [&](const Seat& s) { return s.nickname == nickname; });
}

const std::string* SeatBook::nickname(int actor) const {
    for (const Seat& s : seats_) if (s.actor == actor) return &s.nickname;
    return nullptr;
}

const std::string* SeatBook::token(int actor) const {
    for (const Seat& s : seats_) if (s.actor == actor) return &s.token;
    return nullptr;
}

}  // namespace aranea::rooms
