// Inside the advert layer: the persistent object that completes loads and draws the house
// adverts, and the shared state of each banner or interstitial handle.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_listener.h"
#include "platform/ads/advert_layer.h"
#include "platform/ads/banner_view.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/render/texture.h"

namespace aranea::core { class Object; class World; }
namespace aranea::ui { class Image; }

namespace aranea::advert {

class AdvertHost;

struct AdSlot {
    enum class Kind { banner, interstitial };
    enum class State { idle, loading, loaded, failed, open, spent, destroyed };
    Kind kind = Kind::banner;
    std::string unit;
    AdSize size;
    AdPosition position = AdPosition::bottom;
    AdListener listener;
    State state = State::idle;
    double ready_at = 0;          // real time at which the load in flight completes
    bool npa = false;             // of the last request
    bool shown = false;           // banners: asked to be on screen
    uint64_t shown_order = 0;     // banners: the last one shown wins the screen
    int creative = 0;             // banners: the game it promotes
    core::Ref<AdvertHost> host;

    const char* kind_name() const { return kind == Kind::banner ? "banner" : "interstitial"; }
    void log(const char* what) const;
};

class AdvertHost : public core::ComponentOf<AdvertHost> {
public:
    // The host of world, made (and kept across loads) when make is set; else nullptr if none.
    static AdvertHost* of(core::World& world, bool make);

    std::string app_id;
    bool initialized = false;
    float latency = AdvertTunables::load_latency;

    void awake() override;
    void update() override;
    void on_destroy() override;
    // False once the world tears it down (handles then only change their own state).
    bool alive() const { return !gone_; }

    void set_inventory(std::vector<HouseCreative> games);
    const std::vector<HouseCreative>& inventory() const { return inventory_; }
    std::shared_ptr<AdSlot> add_slot(AdSlot::Kind kind, std::string unit);
    void begin_load(AdSlot& slot, bool npa);
    void show_banner(AdSlot& slot);
    void open(AdSlot& slot);
    void close(AdSlot& slot);
    void destroy(AdSlot& slot);
    // Puts the views in step with the slots (after every change).
    void refresh();

private:
    void build_views();
    void load_pictures();
    void complete(AdSlot& slot);
    AdSlot* banner_on_screen() const;
    AdSlot* open_interstitial() const;
    void click_banner();
    void click_game(int index);

    std::vector<std::shared_ptr<AdSlot>> slots_;
    std::vector<HouseCreative> inventory_;
    std::vector<render::SpritePtr> pictures_;
    int next_creative_ = 0;
    uint64_t show_counter_ = 0;
    core::Ref<core::Object> banner_, interstitial_;
    core::Ref<ui::Image> banner_picture_;
    std::vector<core::Ref<core::Object>> game_buttons_;
    bool gone_ = false;
    bool pictures_loaded_ = false;
};

}  // namespace aranea::advert
