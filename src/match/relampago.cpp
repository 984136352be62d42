#include "match/relampago.h"

#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"

namespace aranea::match {
namespace {

constexpr render::Color kDark{0.2f, 0.2f, 0.2f, 1.0f};
constexpr render::Color kFlash{1.0f, 1.0f, 1.0f, 1.0f};

// Switching the renderer alone keeps the object active; only a bolt without a MeshRenderer is
// switched as a whole object.
void bolt_shown(const core::Ref<core::Object>& bolt, bool on) {
    if (!bolt) return;
    if (auto* r = bolt->get<render::MeshRenderer>()) r->set_enabled(on);
    else bolt->set_active(on);
}

}  // namespace

audio::AudioSource* WeatherBase::thunder() const { return object().get<audio::AudioSource>(); }

void WeatherBase::show_bolt(bool on) { bolt_shown(myrayo1, on); }

bool WeatherBase::bolt_visible() const {
    if (!myrayo1) return false;
    // An enabled renderer is not enough: a bolt under an inactive parent is not visible.
    if (auto* r = myrayo1->get<render::MeshRenderer>()) return r->enabled() && myrayo1->active_in_hierarchy();
    return myrayo1->active_in_hierarchy();
}

void WeatherBase::dark() { render::RenderSettings::set_ambient_light(kDark); }
void WeatherBase::white() { render::RenderSettings::set_ambient_light(kFlash); }

void WeatherBase::nuevosrayos() {
    show_bolt(false);
    ind1 = world().presentation_random().range(0, StormTunables::bolts_drawn);
    myrayo1 = ind1 < int(rayos1.size()) ? rayos1[ind1] : core::Ref<core::Object>();
}

void WeatherBase::rain(bool on) {
    if (!Mylluvia) return;
    if (auto* s = Mylluvia->get<audio::AudioSource>()) {
        if (on) s->play();
        else s->stop();
    }
    if (auto* p = Mylluvia->get<render::ParticleSystem>()) {
        if (on) p->play();
        else p->stop();
    }
}

void WeatherBase::shape_rain(render::ParticleSystem& p) {
    p.looping = true;
    p.world_space = true;   // drops keep falling where they started while the soldier walks
    p.rate = StormTunables::rain_rate;
    p.max_particles = 2400;
    p.share_on_high = 1.6f;  // a good device affords denser rain
    p.lifetime_min = p.lifetime_max = 0.75f;
    p.speed_min = 9;
    p.speed_max = 11;
    p.size_start = p.size_end = 0.07f;   // streaks a few pixels wide at arm's length
    p.color_start = {0.78f, 0.82f, 0.92f, 0.6f};
    p.color_end = {0.75f, 0.8f, 0.9f, 0.35f};
    p.shape = render::EmitShape::box;   // emits along the object's +z: turned to point down
    p.shape_size = {StormTunables::rain_area, StormTunables::rain_area, 0.3f};
    p.gravity = {0, -9.8f, 0};
    p.stretch = true;
}

void WeatherBase::follow_rain(const glm::vec3& eye) {
    if (!Mylluvia) return;
    core::Transform& t = Mylluvia->transform();
    t.set_position(eye + glm::vec3(0, StormTunables::rain_above_eye, 0));
    t.set_euler_angles({90, 0, 0});
    sheltered_ = false;
    if (auto* physics = physics::PhysicsWorld::of(world()))
        sheltered_ = physics->raycast(eye + glm::vec3(0, 0.3f, 0), {0, 1, 0}, StormTunables::roof_probe,
                                      physics::layer_bit(0)).has_value();
    if (auto* p = Mylluvia->get<render::ParticleSystem>()) {
        float share = 1.0f;
        switch (render::RenderSettings::quality()) {
        case render::GraphicsQuality::low: share = 0.3f; break;
        case render::GraphicsQuality::medium: share = 0.6f; break;
        case render::GraphicsQuality::high: break;
        }
        // Medium quality gives 1400 x 0.6 = 840 drops per second, low gives 420. Under a roof the
        // rate drops to 0 but the system is not stopped: update calls this only while raining() is
        // true, so a stopped system would not start again outside.
        p->rate = sheltered_ ? 0.0f : StormTunables::rain_rate * share;
    }
}

bool WeatherBase::raining() const {
    if (!Mylluvia) return false;
    auto* p = Mylluvia->get<render::ParticleSystem>();
    return p && p->is_playing();
}

void WeatherBase::rayosoff() {
    swtormenta = false;
    sw = false;
    dark();
    show_bolt(false);
    if (auto* t = thunder()) t->stop();
}

void WeatherBase::opening() {
    sw = swtormenta = swtiempotormenta1 = swrayo = false;
    tiempo = tiempomax = tiempo2 = tiempo3 = tiemporayo = 0;
    tiempoturmenta1 = tiempomaxtor1 = tmp_rayo = 0;
    // 0 is the value that means flash, so the first flash_step after opening lights up without
    // waiting for a lucky draw.
    randomizer = 0;
    Quetiempo = 0;
    for (size_t i = 0; i < rayos1.size() && i < 8; ++i) bolt_shown(rayos1[i], false);
    nuevosrayos();
    rain(false);
    rayosoff();
    if (auto* t = thunder()) t->stop();
}

// update calls this before flash_step, which shows the bolt again on each step of a flash. The
// flicker therefore shows after the flash's last step, while tiempo2 counts up to flickerSpeed.
void WeatherBase::after_flash_flicker() {
    if (!swrayo) return;
    tmp_rayo += world().time().delta();
    const float t = tmp_rayo;
    if (t > 0.02f && t < 0.021f) show_bolt(false);
    else if (t > 0.025f && t < 0.026f) show_bolt(true);
    else if (t > 0.028f && t < 0.029f) show_bolt(false);
    else if (t > 0.031f && t < 0.032f) show_bolt(false);
    else if (t > 0.032f) {
        tmp_rayo = 0;
        swrayo = false;
    }
}

void WeatherBase::flash_step(bool with_thunder) {
    auto& rnd = world().presentation_random();
    if (randomizer != 0) {
        dark();
        show_bolt(false);
        nuevosrayos();
        randomizer = rnd.range(0, StormTunables::flash_draw);
        tiemporayo = rnd.range(StormTunables::flash_min, StormTunables::flash_max);
        return;
    }
    if (tiempo3 == 0) ++flashes_;
    white();
    swrayo = true;
    show_bolt(true);
    int clip = rnd.range(0, StormTunables::thunders_drawn);
    if (with_thunder)
        if (auto* t = thunder(); t && !t->is_playing() && clip < int(s_truenos.size())) {
            t->set_clip(s_truenos[clip]);
            t->play();
        }
    tiempo3 += world().time().delta();
    if (tiempo3 > tiemporayo) {
        tiempo2 = 0;
        tiempo3 = 0;
        randomizer = rnd.range(0, StormTunables::flash_draw);
    }
}

void Relampago::awake() { opening(); }

void Relampago::iniciarTiempo() {
    Quetiempo = world().presentation_random().range(0, 8);
    swrayo = false;
    tmp_rayo = 0;
    dark();
    rayoson();
}

void Relampago::rayoson() {
    if (is_lightning(Quetiempo)) {
        tmp_rayo = 0;
        swrayo = false;
        sw = true;
    } else if (is_storm(Quetiempo)) {
        nuevosrayos();
        swrayo = false;
        tmp_rayo = 0;
        swtormenta = true;
        tiempomax = world().presentation_random().range(StormTunables::storm_min, StormTunables::storm_max);
        rain(true);
    } else {
        tmp_rayo = 0;
        swrayo = false;
    }
}

void Relampago::update() {
    const float dt = world().time().delta();
    if (raining()) {
        if (auto* cam = render::Camera::main(world())) follow_rain(cam->transform().position());
        else if (core::Object* p = world().find("Player")) follow_rain(p->transform().position() + glm::vec3(0, 1.6f, 0));
    }
    after_flash_flicker();
    if (swtiempotormenta1) {
        tiempoturmenta1 += dt;
        if (tiempoturmenta1 > tiempomaxtor1) {
            nuevosrayos();
            tiempoturmenta1 = 0;
            swtiempotormenta1 = false;
            tiempo = 0;
            tiempomax = world().presentation_random().range(StormTunables::storm_min, StormTunables::storm_max);
            rain(true);
            sw = false;
            swtormenta = true;
        }
    }
    if (sw) {
        tiempo2 += dt;
        if (tiempo2 > flickerSpeed) flash_step(true);
    }
    if (swtormenta) {
        tiempo += dt;
        if (tiempo >= tiempomax) {
            show_bolt(false);
            swtiempotormenta1 = true;
            tiempomaxtor1 = world().presentation_random().range(StormTunables::pause_min, StormTunables::pause_max);
            rain(true);
            sw = true;
            swtormenta = false;
            return;
        }
        tiempo2 += dt;
        if (tiempo2 > flickerSpeed) flash_step(true);
    }
}

}  // namespace aranea::match
