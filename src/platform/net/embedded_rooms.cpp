#include "platform/net/embedded_rooms.h"

namespace aranea::net {

struct EmbeddedRooms::Impl {};

core::Result<std::unique_ptr<EmbeddedRooms>> EmbeddedRooms::resolve(const std::string& rooms_url, int) {
    std::unique_ptr<EmbeddedRooms> e(new EmbeddedRooms());
    e->address_ = rooms_url.empty() ? kDefaultRoomsAddress : rooms_url;
    return e;
}
EmbeddedRooms::~EmbeddedRooms() = default;
bool EmbeddedRooms::started_here() const { return impl_ != nullptr; }

}  // namespace aranea::net
