// The advert layer of a world: its initialisation, the house inventory it serves and how long
// a load takes. Banners and interstitials (banner_view.h, interstitial_ad.h) load through it.
#pragma once
#include <string>
#include <vector>

#include "platform/core/status.h"
#include "platform/render/color.h"

namespace aranea::core { class World; }

namespace aranea::advert {

struct AdvertTunables {
    static constexpr float load_latency = 0.6f;   // s of real time from a load to its completion
    static constexpr int sort_order = 1500;       // the advert canvas draws above scene canvases and the loading screen
    static constexpr float banner_scale = 1.25f;   // canvas units per unit of banner size
    static constexpr int max_games = 8;           // games one interstitial shows
    static constexpr float canvas_width = 800;    // reference size of the advert canvas...
    static constexpr float canvas_height = 480;
    static constexpr float canvas_match = 0.5f;   // ...scaled by a blend of width and height
};

// One game the house adverts promote: a picture (package path) and its store address.
struct HouseCreative {
    std::string picture;
    std::string url;
};

class AdvertLayer {
public:
    // Starts the layer in world (once per world; a later call only replaces the identifier).
    // An empty identifier fails (logged) and loads keep failing until a good one is given.
    static core::Status initialize(core::World& world, const std::string& app_id);
    static bool initialized(const core::World& world);
    // The games the house adverts show, in order (the first max_games are used). Loads fail
    // with "no inventory" while it is empty.
    static void set_inventory(core::World& world, std::vector<HouseCreative> games);
    // Seconds of real time a load takes (the simulated network); negative values read as 0.
    static void set_load_latency(core::World& world, float seconds);
    // The screen rectangle (pixels, y up from the lower left) a standard bottom banner covers
    // on a screen of w x h pixels, shown or not; buttons keep out of it.
    static render::Rect banner_area(int w, int h);
};

}  // namespace aranea::advert
