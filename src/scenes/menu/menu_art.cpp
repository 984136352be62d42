/*
 * Turns package paths into shared sprites and sound clips, and gathers them into the fixed sets
 * the menu shows. The sets go through sprite or sound, which each keep a static cache behind their
 * own mutex, so asking again for a path hands back the stored pointer. The numbered sets come from
 * list, which runs one of those two loaders over a file name pattern.
 */
#include "scenes/menu/menu_art.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "platform/audio/audio_clip.h"
#include "platform/core/files.h"

namespace aranea::scenes::menu {
namespace {

// The pattern must hold one int conversion, and the buffer cuts the result at 127 characters:
// "art/flags/flag_%03d.png" with 7 gives art/flags/flag_007.png.
std::string numbered(const char* pattern, int i) {
    char buf[128];
    std::snprintf(buf, sizeof buf, pattern, i);
    return buf;
}

template <class F>
auto list(int count, int first, const char* pattern, F load) {
    // decltype only inspects the call, so nothing is loaded to learn the element type.
    std::vector<decltype(load(std::string()))> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) out.push_back(load(numbered(pattern, first + i)));
    return out;
}

}  // namespace

render::SpritePtr sprite(const std::string& path) {
    static std::mutex m;
    static std::map<std::string, render::SpritePtr> cache;
    // Held through the load as well, so two threads asking for one path cannot both load it.
    std::lock_guard lock(m);
    // Keyed by the package root too, so tests that switch roots see their own files.
    const std::string key = core::Package::root() + "|" + path;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    render::SpritePtr s = render::Sprite::load(path);
    if (s) s->name = path;
    cache[key] = s;
    return s;
}

std::shared_ptr<audio::AudioClip> sound(const std::string& path) {
    static std::mutex m;
    static std::map<std::string, std::shared_ptr<audio::AudioClip>> cache;
    std::lock_guard lock(m);
    const std::string key = core::Package::root() + "|" + path;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    std::shared_ptr<audio::AudioClip> clip;
    if (core::Package::exists(path))
        if (auto c = audio::AudioClip::load(path)) clip = c.value();
    // A null clip is stored too, so a sound that is missing or fails to load is not tried again
    // under this root.
    cache[key] = clip;
    return clip;
}

std::vector<render::SpritePtr> avatars() { return list(64, 0, "art/avatars/avatar_%02d.png", sprite); }
std::vector<render::SpritePtr> flags() { return list(204, 0, "art/flags/flag_%03d.png", sprite); }
std::vector<render::SpritePtr> game_icons() { return list(8, 0, "art/icons/game_icon_%d.png", sprite); }
std::vector<render::SpritePtr> medals() {
    return {sprite("art/ui/medal_none.png"), sprite("art/ui/medal_bronze.png"), sprite("art/ui/medal_silver.png"),
            sprite("art/ui/medal_gold.png")};
}
// The files count from 1 but the vector from 0: element 0 is zone_1.png and element 4 is
// zone_5.png.
std::vector<render::SpritePtr> zone_icons() { return list(5, 1, "art/zones/zone_%d.png", sprite); }
// A tab not chosen looks pressed in; the chosen one stands out.
std::vector<render::SpritePtr> tab_looks() { return {sprite("art/ui/button_pressed.png"), sprite("art/ui/button.png")}; }
std::vector<std::shared_ptr<audio::AudioClip>> thunder() { return list(4, 0, "sound/thunder_%d.ogg", sound); }
render::SpritePtr backdrop() { return sprite("art/ui/menu_backdrop.png"); }
render::SpritePtr button_skin() { return sprite("art/ui/button.png"); }
render::SpritePtr panel_skin() { return sprite("art/ui/panel.png"); }

}  // namespace aranea::scenes::menu
