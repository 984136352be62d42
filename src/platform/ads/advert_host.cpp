/*
 * Serves the house adverts of a world from one object that survives scene loads. begin_load stamps
 * a slot with a due time, update hands it to complete once that has passed, and complete settles
 * it as loaded or failed. Showing, opening, closing and destroying change the slot, and refresh
 * then works out from all slots which view is visible. Listeners are called last, after state and
 * views agree, because a handler may call back into the host. Presses on the views are traced back
 * to the slot on screen.
 */
#include "platform/ads/advert_host.h"

#include <algorithm>

#include "platform/core/device.h"
#include "platform/core/event_log.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace aranea::advert {
namespace {

constexpr const char* kHostName = "AdvertLayer";
constexpr const char* kHeadline = "More games from the Aranea team";
constexpr const char* kBannerHeadline = "More games from our team";

// The house look: near-black cards with a gold edge, the menu's red for the close button.
constexpr render::Color kCard{0.07f, 0.07f, 0.1f, 0.97f};
constexpr render::Color kEdge{0.86f, 0.66f, 0.22f, 1};
constexpr render::Color kInk{0.96f, 0.94f, 0.9f, 1};
constexpr render::Color kDim{0.72f, 0.7f, 0.66f, 1};
constexpr render::Color kClose{0.72f, 0.09f, 0.06f, 1};

core::Object* child(core::World& w, const std::string& name, core::Object* parent) {
    core::Object* o = w.create(name, parent);
    o->add<ui::RectTransform>();
    return o;
}

void place(core::Object* o, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size) {
    o->get<ui::RectTransform>()->set_anchored(anchor, offset, size);
}

ui::Text* text(core::World& w, const std::string& name, core::Object* parent, const std::string& s, float size,
               ui::TextAnchor align, render::Color color, bool bold) {
    core::Object* o = child(w, name, parent);
    auto* t = o->add<ui::Text>(s, size);
    t->alignment = align;
    t->color = color;
    t->bold = bold;
    t->wrap = false;
    return t;
}

core::Object* badge(core::World& w, core::Object* parent, glm::vec2 anchor, glm::vec2 offset) {
    core::Object* b = child(w, "AdBadge", parent);
    place(b, anchor, offset, {38, 22});
    auto* img = b->add<ui::Image>(nullptr, kEdge);
    img->corner_radius = 6;
    img->raycast_target = false;
    auto* t = text(w, "Text", b, "Ad", 15, ui::TextAnchor::middle_center, {0.1f, 0.08f, 0.05f, 1}, true);
    t->object().get<ui::RectTransform>()->set_stretch();
    return b;
}

}  // namespace

// Joins kind and action into one event name: a banner with "loaded" is recorded as banner_loaded,
// along with the npa flag.
void AdSlot::log(const char* what) const {
    core::EventLog::ad(std::string(kind_name()) + "_" + what, npa);
}

AdvertHost* AdvertHost::of(core::World& world, bool make) {
    // A host that is pending destruction or has run on_destroy is passed over, so with make set a
    // fresh one takes its place.
    for (const auto& o : world.objects())
        if (o->name() == kHostName && o->scene() == core::Object::persistent_scene && !o->is_destroy_pending())
            if (auto* h = o->get<AdvertHost>(); h && !h->gone_) return h;
    if (!make) return nullptr;
    core::Object* o = world.create(kHostName);
    o->keep_across_loads();
    auto* canvas = o->add<ui::Canvas>();
    canvas->sort_order = AdvertTunables::sort_order;
    canvas->reference_resolution = {AdvertTunables::canvas_width, AdvertTunables::canvas_height};
    canvas->match_width_or_height = AdvertTunables::canvas_match;
    o->add<ui::RectTransform>();
    return o->add<AdvertHost>();
}

void AdvertHost::awake() { build_views(); }

void AdvertHost::on_destroy() { gone_ = true; }

// Builds both views and leaves them inactive; from then on refresh decides what is seen.
void AdvertHost::build_views() {
    core::World& w = world();
    core::Object* root = &object();

    // The banner: a card with the promoted game's picture, the headline and an "Ad" badge.
    core::Object* b = child(w, "HouseBanner", root);
    auto* card = b->add<ui::Image>(nullptr, kCard);
    card->corner_radius = 10;
    card->outline = kEdge;
    b->add<ui::Button>([this] { click_banner(); });
    core::Object* pic = child(w, "BannerPicture", b);
    place(pic, {0, 0.5f}, {6, 0}, {48, 48});
    auto* picture = pic->add<ui::Image>();
    picture->preserve_aspect = true;
    picture->raycast_target = false;
    banner_picture_ = picture;
    auto* head = text(w, "BannerTitle", b, kBannerHeadline, 18, ui::TextAnchor::middle_left, kInk, true);
    // The insets clear the picture, which ends at 6 + 48 = 54, and the badge, which takes 8 + 38 =
    // 46 on the other side.
    head->object().get<ui::RectTransform>()->set_stretch(64, 26, 48, 4);
    auto* sub = text(w, "BannerLine", b, "Tap to open the store page", 14, ui::TextAnchor::middle_left, kDim, false);
    sub->object().get<ui::RectTransform>()->set_stretch(64, 6, 48, 32);
    badge(w, b, {1, 0.5f}, {-8, 0});
    b->set_active(false);
    banner_ = b;

    // The interstitial: covers the screen (and takes every press) until it is closed.
    core::Object* s = child(w, "HouseInterstitial", root);
    s->get<ui::RectTransform>()->set_stretch();
    s->add<ui::Image>(nullptr, render::Color{0.01f, 0.01f, 0.02f, 0.96f});
    core::Object* box = child(w, "InterstitialCard", s);
    place(box, {0.5f, 0.5f}, {0, -4}, {680, 392});
    auto* boximg = box->add<ui::Image>(nullptr, kCard);
    boximg->corner_radius = 22;
    boximg->outline = kEdge;
    auto* title = text(w, "InterstitialTitle", box, kHeadline, 32, ui::TextAnchor::middle_center, kInk, true);
    place(&title->object(), {0.5f, 1}, {0, -22}, {640, 44});
    title->shadow = true;
    auto* line = text(w, "InterstitialLine", box, "Tap a game to open its store page", 17, ui::TextAnchor::middle_center,
                      kDim, false);
    place(&line->object(), {0.5f, 1}, {0, -68}, {640, 26});
    badge(w, box, {0, 1}, {16, -16});
    game_buttons_.clear();
    for (int i = 0; i < AdvertTunables::max_games; ++i) {
        core::Object* g = child(w, "Game" + std::to_string(i + 1), box);
        // Four columns: for i = 5, col is 1 and row is 1, which puts the tile at x = -234 + 156 =
        // -78 and y = 12 - 138 = -126. Column positions run -234, -78, 78, 234, so a full row is
        // centred.
        const int col = i % 4, row = i / 4;
        place(g, {0.5f, 0.5f}, {-234.0f + 156.0f * float(col), 12.0f - 138.0f * float(row)}, {116, 116});
        auto* img = g->add<ui::Image>();
        img->preserve_aspect = true;
        g->add<ui::Button>([this, i] { click_game(i); });
        // Pushed in index order, so button i, inventory entry i and picture i belong together.
        game_buttons_.push_back(core::Ref<core::Object>(g));
    }
    core::Object* x = child(w, "CloseAdvert", s);
    place(x, {1, 1}, {-14, -14}, {54, 54});
    auto* ximg = x->add<ui::Image>(nullptr, kClose);
    ximg->corner_radius = 27;
    ximg->outline = {1, 1, 1, 0.85f};
    x->add<ui::Button>([this] {
        // The slot is looked up at the press, since this one button serves whichever interstitial
        // is open then.
        if (AdSlot* open = open_interstitial()) close(*open);
    });
    auto* xt = text(w, "Text", x, "X", 28, ui::TextAnchor::middle_center, kInk, true);
    xt->object().get<ui::RectTransform>()->set_stretch();
    s->set_active(false);
    interstitial_ = s;
}

void AdvertHost::set_inventory(std::vector<HouseCreative> games) {
    // There are max_games buttons, so further games could not be shown.
    if (games.size() > size_t(AdvertTunables::max_games)) games.resize(AdvertTunables::max_games);
    inventory_ = std::move(games);
    // Pictures belong to the old list; clearing the flag lets the next completed load read the new
    // ones.
    pictures_.clear();
    pictures_loaded_ = false;
    for (size_t i = 0; i < game_buttons_.size(); ++i)
        if (core::Object* b = game_buttons_[i].get()) b->set_active(i < inventory_.size());
    refresh();
}

void AdvertHost::load_pictures() {
    // Only once an advert has been served: a run that never shows one reads no picture.
    if (pictures_loaded_) return;
    pictures_loaded_ = true;
    for (const HouseCreative& g : inventory_) pictures_.push_back(render::Sprite::load(g.picture));
    for (size_t i = 0; i < game_buttons_.size() && i < pictures_.size(); ++i)
        if (core::Object* b = game_buttons_[i].get()) b->get<ui::Image>()->sprite = pictures_[i];
}

std::shared_ptr<AdSlot> AdvertHost::add_slot(AdSlot::Kind kind, std::string unit) {
    auto s = std::make_shared<AdSlot>();
    s->kind = kind;
    s->unit = std::move(unit);
    s->host = core::Ref<AdvertHost>(this);
    // Shared with the caller: the host keeps the slot until update drops it as destroyed, even if
    // the caller lets go.
    slots_.push_back(s);
    return s;
}

void AdvertHost::begin_load(AdSlot& slot, bool npa) {
    if (slot.state == AdSlot::State::destroyed) {
        core::log_warning("advert", std::string("load of a destroyed ") + slot.kind_name() + " ignored");
        return;
    }
    if (slot.state == AdSlot::State::open) {
        core::log_warning("advert", "load of an interstitial on screen ignored");
        return;
    }
    // Any other state may start over. A banner being reloaded leaves the screen, as only loaded
    // ones qualify, and returns once loaded again because shown is kept.
    slot.state = AdSlot::State::loading;
    slot.npa = npa;
    // With real time 10 and latency 0.5 the load is due at 10.5; a negative latency counts as 0.
    // Even then the result comes from update, never from inside this call.
    slot.ready_at = world().time().real_time() + std::max(0.0f, latency);
    slot.log("request");
    refresh();
}

void AdvertHost::complete(AdSlot& slot) {
    std::string why;
    // The first reason that applies is reported. Ruling out an empty inventory here also protects
    // the modulo below from dividing by zero.
    if (!initialized) why = "the advert layer is not initialised";
    else if (slot.unit.empty()) why = "no ad unit";
    else if (inventory_.empty()) why = "no inventory";
    if (!why.empty()) {
        slot.state = AdSlot::State::failed;
        slot.log("failed");
        refresh();
        if (slot.listener.failed_to_load) slot.listener.failed_to_load(why);
        return;
    }
    slot.state = AdSlot::State::loaded;
    load_pictures();
    // Banners take turns: with 3 games they get 0, 1, 2, 0. An interstitial shows the whole list
    // and does not advance the count.
    if (slot.kind == AdSlot::Kind::banner) slot.creative = next_creative_++ % int(inventory_.size());
    slot.log("loaded");
    refresh();
    if (slot.listener.loaded) slot.listener.loaded();
}

void AdvertHost::update() {
    const double now = world().time().real_time();
    // Handlers may destroy or reload any slot; walk a copy.
    auto copy = slots_;
    // The state is read at each slot's turn, so one destroyed by an earlier handler is skipped,
    // and the copy keeps it alive meanwhile.
    for (auto& s : copy)
        if (s->state == AdSlot::State::loading && now >= s->ready_at) complete(*s);
    // Destroyed slots leave the list only here, so destroy can be called from a handler without
    // changing slots_.
    slots_.erase(std::remove_if(slots_.begin(), slots_.end(),
                                [](const auto& s) { return s->state == AdSlot::State::destroyed; }),
                 slots_.end());
}

void AdvertHost::show_banner(AdSlot& slot) {
    slot.shown = true;
    // If A is shown with 1 and B with 2, B has the screen; showing A again gives it 3 and brings
    // it back. The call may come before the load completes, and the banner then appears when it
    // does.
    slot.shown_order = ++show_counter_;
    slot.log("show");
    refresh();
}

void AdvertHost::open(AdSlot& slot) {
    if (slot.state != AdSlot::State::loaded || open_interstitial()) return;
    slot.state = AdSlot::State::open;
    slot.log("show");
    refresh();
    if (slot.listener.opening) slot.listener.opening();
}

void AdvertHost::close(AdSlot& slot) {
    if (slot.state != AdSlot::State::open) return;
    // A spent slot needs another begin_load before it can open. Set before the handler runs, so
    // closed may open a second slot at once.
    slot.state = AdSlot::State::spent;
    slot.log("close");
    refresh();
    if (slot.listener.closed) slot.listener.closed();
}

void AdvertHost::destroy(AdSlot& slot) {
    if (slot.state == AdSlot::State::destroyed) return;
    slot.state = AdSlot::State::destroyed;
    slot.shown = false;
    slot.log("destroy");
    refresh();
}

AdSlot* AdvertHost::banner_on_screen() const {
    AdSlot* best = nullptr;
    for (const auto& s : slots_)
        if (s->kind == AdSlot::Kind::banner && s->state == AdSlot::State::loaded && s->shown &&
            (!best || s->shown_order > best->shown_order))
            best = s.get();
    return best;
}

AdSlot* AdvertHost::open_interstitial() const {
    for (const auto& s : slots_)
        if (s->kind == AdSlot::Kind::interstitial && s->state == AdSlot::State::open) return s.get();
    return nullptr;
}

void AdvertHost::refresh() {
    // During teardown the views may already be gone, so slots change without touching them.
    if (gone_) return;
    if (core::Object* b = banner_.get()) {
        AdSlot* on = banner_on_screen();
        if (on) {
            const glm::vec2 size = glm::vec2(float(on->size.width), float(on->size.height)) * AdvertTunables::banner_scale;
            const bool top = on->position == AdPosition::top;
            place(b, {0.5f, top ? 1.0f : 0.0f}, {0, 0}, size);
            // An index beyond the loaded pictures clears the sprite instead of reading past the
            // vector.
            if (auto* p = banner_picture_.get())
                p->sprite = on->creative < int(pictures_.size()) ? pictures_[size_t(on->creative)] : nullptr;
        }
        b->set_active(on != nullptr);
    }
    if (core::Object* s = interstitial_.get()) s->set_active(open_interstitial() != nullptr);
}

void AdvertHost::click_banner() {
    AdSlot* on = banner_on_screen();
    // The inventory may have shrunk since this banner was given its game.
    if (!on || on->creative >= int(inventory_.size())) return;
    on->log("click");
    core::Device::open_url(inventory_[size_t(on->creative)].url);
    if (on->listener.leaving_application) on->listener.leaving_application();
}

void AdvertHost::click_game(int index) {
    AdSlot* open = open_interstitial();
    // Tiles without a game stay active until the first set_inventory, so the index is checked here
    // too.
    if (!open || index < 0 || index >= int(inventory_.size())) return;
    open->log("click");
    core::Device::open_url(inventory_[size_t(index)].url);
    if (open->listener.leaving_application) open->listener.leaving_application();
}

}  // namespace aranea::advert
