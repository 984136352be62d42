/*
 * Keeps one world's advert settings in the AdvertHost attached to that world. The setters ask for
 * the host with true and use it unchecked, while the query passes false and accepts null. The
 * banner rectangle needs no host: it comes from the tunables and the screen size alone.
 */
#include "platform/ads/advert_layer.h"

#include "platform/ads/advert_host.h"
#include "platform/core/log.h"
#include "platform/ui/canvas.h"

#include <algorithm>

namespace aranea::advert {

core::Status AdvertLayer::initialize(core::World& world, const std::string& app_id) {
    AdvertHost* host = AdvertHost::of(world, true);
    if (app_id.empty()) {
        core::log_warning("advert", "initialise without an application identifier; adverts will not load");
        // A failed call also switches off a layer that was running, though the earlier app_id
        // stays stored.
        host->initialized = false;
        return core::Status::fail("no application identifier");
    }
    host->app_id = app_id;
    host->initialized = true;
    return core::Status::ok();
}

bool AdvertLayer::initialized(const core::World& world) {
    AdvertHost* host = AdvertHost::of(const_cast<core::World&>(world), false);
    return host && host->initialized;
}

void AdvertLayer::set_inventory(core::World& world, std::vector<HouseCreative> games) {
    AdvertHost::of(world, true)->set_inventory(std::move(games));
}

render::Rect AdvertLayer::banner_area(int w, int h) {
    ui::Canvas c;
    c.reference_resolution = {AdvertTunables::canvas_width, AdvertTunables::canvas_height};
    c.match_width_or_height = AdvertTunables::canvas_match;
    const float s = c.scale_for(w, h);
    const AdSize size = AdSize::standard();
    // At scale 1 the standard size gives 320 * 1.25 = 400 by 50 * 1.25 = 62.5 pixels, so an 800
    // pixel wide screen puts the left edge at (800 - 400) / 2 = 200.
    const float bw = float(size.width) * AdvertTunables::banner_scale * s;
    const float bh = float(size.height) * AdvertTunables::banner_scale * s;
    return {(float(std::max(1, w)) - bw) / 2, 0, bw, bh};
}

void AdvertLayer::set_load_latency(core::World& world, float seconds) {
    AdvertHost::of(world, true)->latency = seconds < 0 ? 0 : seconds;
}

}  // namespace aranea::advert
