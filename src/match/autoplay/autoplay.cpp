#include "match/autoplay/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "match/nueva_arana.h"
#include "match/nueva_arana1.h"
#include "multiplayer/item_z.h"
#include "platform/core/config.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_input.h"
#include "world/padlock_door.h"

namespace aranea::match {
namespace {

using T = AutoplayTunables;

float yaw_of(const glm::vec3& dir) { return glm::degrees(std::atan2(dir.x, dir.z)); }
float pitch_of(const glm::vec3& dir) {
    return glm::degrees(std::atan2(dir.y, std::sqrt(dir.x * dir.x + dir.z * dir.z)));
}
float wrap180(float a) {
    while (a > 180) a -= 360;
    while (a < -180) a += 360;
    return a;
}
}  // namespace

bool Autoplay::press(const std::string& button) {
    core::Object* b = world().find(button);
    if (!b) return false;
    ++presses;
    ui::UiInput in(world());
    if (in.available() && in.tap(*b)) return true;
    // Without a UI system the button's handlers run as a click would run them.
    if (auto* btn = b->get<ui::Button>()) {
        btn->invoke();
        return true;
    }
    return false;
}

void Autoplay::axes(glm::vec2 stick, glm::vec2 pad) {
    stick_ = stick;
    pad_ = pad;
    if (auto* in = world().system<input::InputSystem>()) {
        in->set_axis("Joystick", stick.x, stick.y);
        in->set_axis("Touchpad", pad.x, pad.y);
    }
}

void Autoplay::update() {
    // The bot rides on the director's own object; elsewhere it looks the director up once.
    if (!director_) {
        auto find = [](core::Object* o) -> DirectorBase* {
            if (!o) return nullptr;
            if (auto* d1 = o->get<NuevaArana1>()) return d1;
            return o->get<Nueva_Arana>();
        };
        DirectorBase* found = find(&object());
        if (!found) found = find(world().find("nueva_arana"));
        director_ = found;
    }
    DirectorBase* d = director_.get();
    if (!d) return;
    const float dt = world().time().unscaled_delta();
    auto* single = dynamic_cast<NuevaArana1*>(d);
    auto* multi = dynamic_cast<Nueva_Arana*>(d);
    if (single && (d->PanelAbierto == "MenuCampos" || d->PanelAbierto == "PanelNoActivo")) {
        menu_timer_ += dt;
        if (menu_timer_ > T::menu_delay) {
            menu_timer_ = 0;
            menu(*single);
        }
        return;
    }
    if (multi && !multi->en_partida && d->PanelAbierto != "canvasfin") {
        menu_timer_ += dt;
        if (menu_timer_ > T::menu_delay) {
            menu_timer_ = 0;
            lobby(*multi);
        }
        return;
    }
    if (d->PanelAbierto == "panelexit") {
        press("noSalir");
        return;
    }
    if (d->PanelAbierto == "canvasfin") {
        axes({0, 0}, {0, 0});
        end_timer_ += dt;
        if (end_timer_ > T::end_delay) {
            end_timer_ = -1000;  // once
            press("salirfin");
        }
        return;
    }
    if (world().time().scale() == 0) press("b_pausa");
    if (!d->comenzando || d->ending()) {
        axes({0, 0}, {0, 0});
        return;
    }
    play(*d);
}

void Autoplay::menu(NuevaArana1& d) {
    if (d.PanelAbierto == "PanelNoActivo") {
        press("SalirNoActivo");
        zone_ = 1;
        return;
    }
    auto& rnd = world().random();
    if (skill_ < 0) skill_ = rnd.range(T::skill_min, 1.0f);
    if (level_ == 0) {
        level_ = core::Config::current().get_int("autoplay_level", 0);
        if (level_ < 1 || level_ > 3) level_ = rnd.range(1, 4);
        press("Level" + std::to_string(level_));
        return;
    }
    if (zone_ == 0) {
        zone_ = core::Config::current().get_int("autoplay_zone", 0);
        if (zone_ < 1 || zone_ > 2) zone_ = (d.sw_activo && rnd.range(0, 2) == 1) ? 2 : 1;
    }
    press(zone_ == 1 ? "Campo01" : "Campo02");
}

void Autoplay::lobby(Nueva_Arana& d) {
    auto& rnd = world().random();
    if (skill_ < 0) skill_ = rnd.range(T::skill_min, 1.0f);
    const std::string& panel = d.PanelAbierto;
    if (panel == "CanvasNOconection" || panel == "CanvasNOinternet") {
        press("Salirerrorconect");
        return;
    }
    if (panel == "PanelNoActivo") {
        press("SalirNoActivo");
        zone_ = 1;
        return;
    }
    if (panel == "MenuCampos") {
        if (zone_ == 0) {
            zone_ = core::Config::current().get_int("autoplay_zone", 0);
            if (zone_ < 1 || zone_ > 5) zone_ = rnd.range(1, 6);
        }
        press("Campo0" + std::to_string(zone_));
        return;
    }
    if (panel != "PanelZonas") return;
    // A listed room of the zone with a free place first; the new-room entry heads the list.
    core::Object* pick = nullptr;
    bool joining = false;
    for (auto& e : d.itemsCampo) {
        auto* z = e ? e->get<multiplayer::ItemZ>() : nullptr;
        if (!z) continue;
        if (z->juga >= 1 && z->juga <= 2) {
            pick = e.get();
            joining = true;
            break;
        }
        if (z->juga == 0 && !pick) pick = e.get();
    }
    if (!pick) return;
    // Bots started together would each open a room: a new one only after a wait of its own,
    // in which another's room may appear in the list.
    if (!joining) {
        if (new_room_wait_ < 0) new_room_wait_ = rnd.range(0.0f, T::new_room_wait);
        lobby_waited_ += T::menu_delay;
        if (lobby_waited_ < new_room_wait_) return;
    }
    core::Transform* b = pick->transform().find("Button");
    if (!b) return;
    ++presses;
    ui::UiInput in(world());
    if (in.available() && in.tap(b->object())) return;
    if (auto* btn = b->object().get<ui::Button>()) btn->invoke();
}

core::Object* Autoplay::camera_of(core::Object* player) {
    if (!player) return nullptr;
    if (!camera_) {
        auto* cam = player->get_in_children<render::Camera>();
        camera_ = cam ? &cam->object() : player;
    }
    return camera_.get();
}

bool Autoplay::alive(core::Object& spider) const {
    // A dead spider waiting to come back has its colliders off.
    for (auto* c : spider.get_all<physics::Collider>())
        if (c->enabled() && !c->is_trigger()) return true;
    return false;
}

bool Autoplay::ignored(core::Object* spider) {
    const float now = float(world().time().time());
    std::erase_if(ignore_, [now](const Ignored& i) { return i.until < now; });
    for (const Ignored& i : ignore_)
        if (i.who == spider) return true;
    return false;
}

bool Autoplay::visible(const glm::vec3& eye, core::Object& target) const {
    auto* phys = physics::PhysicsWorld::of(world());
    if (!phys) return true;
    glm::vec3 to = target.transform().position() + glm::vec3(0, 0.5f, 0);
    auto hit = phys->linecast(eye, to);
    if (!hit || !hit->object) return true;
    for (core::Object* o = hit->object; o; o = o->parent())
        if (o == &target) return true;
    return false;
}

glm::vec3 Autoplay::goal_position(DirectorBase& d) {
    if (d.lavida < T::hurt_health && d.botiquin) {
        goal = "medkit";
        return d.botiquin->transform().position();
    }
    if (d.swyamapa && d.mapa && d.mapa->transform().position().y > -50) {
        goal = "map";
        return d.mapa->transform().position();
    }
    goal = "trophy";
    return d.trofeo ? d.trofeo->transform().position() : glm::vec3(0.0f);
}

bool Autoplay::follow_path(DirectorBase& d, const glm::vec3& from, glm::vec2& stick, float& yaw_error) {
    const glm::vec3 target = goal_position(d);
    path_timer_ -= T::think_period;
    if (path_timer_ <= 0 || glm::distance(target, path_goal_) > 1.0f || corner_ >= path_.size()) {
        path_timer_ = T::repath_period;
        path_goal_ = target;
        path_.clear();
        corner_ = 0;
        if (auto* nav = world().system<nav::NavSystem>(); nav && nav->mesh()) {
            auto p = nav->mesh()->find_path(from - glm::vec3(0, 1.0f, 0), target, 3.0f);
            if (p) path_ = p->corners;
        }
        if (path_.empty()) path_.push_back(target);
        corner_ = path_.size() > 1 ? 1 : 0;
    }
    // A corner is passed once the soldier stands on it: near in plan and on its floor. Feet are
    // about a metre under the capsule's centre.
    const glm::vec3 feet = from - glm::vec3(0, 1.0f, 0);
    auto reached = [&](const glm::vec3& c) {
        return glm::distance(glm::vec2(c.x, c.z), glm::vec2(feet.x, feet.z)) < T::corner_reached &&
               std::abs(c.y - feet.y) < 1.2f;
    };
    while (corner_ + 1 < path_.size() && reached(path_[corner_])) ++corner_;
    glm::vec3 c = path_[std::min(corner_, path_.size() - 1)];
    glm::vec3 dir = c - from;
    if (glm::length(glm::vec2(dir.x, dir.z)) < 0.3f) {
        // Right under or over the corner (a landing): head for the one after it.
        if (corner_ + 1 < path_.size()) dir = path_[++corner_] - from;
        if (glm::length(glm::vec2(dir.x, dir.z)) < 0.3f) return false;
    }
    yaw_error = yaw_of(dir);
    stick = {0, 1};
    return true;
}

void Autoplay::play(DirectorBase& d) {
    fire_timer_ -= world().time().delta();
    think_ -= world().time().delta();
    if (think_ > 0) return;
    think_ = T::think_period;
    core::Object* player = d.player.get();
    if (!player) return;
    core::Object* cam = camera_of(player);
    const glm::vec3 eye = cam->transform().position();
    const glm::vec3 pos = player->transform().position();
    glm::vec3 look = cam->transform().forward();
    const float my_yaw = yaw_of(look), my_pitch = pitch_of(look);
    // The stick's "up" walks along the soldier's -z; the camera may be turned from it.
    const float walk_offset = wrap180(yaw_of(-player->transform().forward()) - my_yaw);

    // Spiders in sight, nearest first.
    struct Seen { core::Object* o; float dist; };
    std::vector<Seen> seen;
    for (auto& a : d.aranas) {
        core::Object* s = a.get();
        if (!s || !s->active_in_hierarchy() || !alive(*s) || ignored(s)) continue;
        float dist = glm::distance(s->transform().position(), pos);
        // Eyes see ahead only; a spider behind is noticed when it is close enough to be heard.
        const float off = std::abs(wrap180(yaw_of(s->transform().position() - eye) - my_yaw));
        if (off > T::view_half_angle && dist > T::hearing_range) continue;
        if (dist < T::sight_range && visible(eye, *s)) seen.push_back({s, dist});
    }
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.dist < b.dist; });

    glm::vec2 stick{0, 0};
    float want_yaw = my_yaw, want_pitch = 0;
    bool shoot = false, throw_grenade = false;

    // Close spiders are fought; far ones are shot only when they already stand in the sights.
    const float skill = skill_ < 0 ? 1.0f : skill_;
    // A spider newly in sight is noticed after a reaction time; a weaker player reacts later.
    if (!seen.empty() && seen.front().o != noticed_) {
        noticed_ = seen.front().o;
        notice_timer_ = (1.0f - skill) * T::max_reaction;
    }
    notice_timer_ -= T::think_period;
    const bool engage = !seen.empty() && seen.front().dist < T::engage_range && notice_timer_ <= 0;
    if (engage) {
        core::Object* s = seen.front().o;
        // A target that takes too long (out of the line of fire, behind a rail) is dropped a while.
        if (s != target_) {
            target_ = s;
            target_time_ = 0;
        }
        target_time_ += T::think_period;
        if (target_time_ > T::give_up_time) {
            ignore_.push_back({s, float(world().time().time()) + T::ignore_time});
            target_ = nullptr;
        }
        glm::vec3 to = s->transform().position() + glm::vec3(0, 0.6f, 0) - eye;
        // An unsteady hand: the aim wanders by up to a few degrees, more for a weaker player.
        if ((wobble_timer_ -= T::think_period) <= 0) {
            wobble_timer_ = T::wobble_period;
            const float w = (1.0f - skill) * T::max_wobble;
            wobble_ = {world().random().range(-w, w), world().random().range(-w, w)};
        }
        want_yaw = yaw_of(to) + wobble_.x;
        want_pitch = pitch_of(to) + wobble_.y;
        const float err = std::abs(wrap180(want_yaw - my_yaw)) + std::abs(want_pitch - my_pitch) * 0.5f;
        shoot = err < T::aim_tolerance * skill + 40.0f / std::max(seen.front().dist, 1.0f);
        // A group: two spiders close together at throwing range.
        if (seen.size() >= 2 && d.num_granada > 0 && !d.throwing()) {
            float gap = glm::distance(seen[0].o->transform().position(), seen[1].o->transform().position());
            if (gap < 3.0f && seen[0].dist > 4.0f && err < 15.0f) throw_grenade = true;
        }
        // Back off from a spider at biting range while turning to it.
        if (seen.front().dist < 2.5f && skill > 0.6f) stick = {0, -1};
    } else {
        // A padlock in the way: shoot it.
        bool aiming_lock = false;
        for (core::Object* door : d.padlock_doors()) {
            if (!door || !door->active_in_hierarchy()) continue;
            auto* pd = door->get<world::PadlockDoor>();
            if (!pd || pd->candadoRoto || !pd->candado1) continue;
            glm::vec3 lock = pd->candado1->transform().position();
            float dist = glm::distance(lock, pos);
            // The padlock hangs on the outside face: it is shot from outside only.
            const bool outside = glm::dot(eye - door->transform().position(), door->transform().forward()) > 0.3f;
            if (!outside || dist > 9.0f || dist < 1.5f || !visible(eye, *pd->candado1.get())) continue;
            glm::vec3 to = lock - eye;
            want_yaw = yaw_of(to);
            want_pitch = pitch_of(to);
            shoot = std::abs(wrap180(want_yaw - my_yaw)) < 2.0f && std::abs(want_pitch - my_pitch) < 2.0f;
            aiming_lock = true;
            break;
        }
        if (!aiming_lock) {
            float yaw_to = my_yaw;
            if (follow_path(d, pos, stick, yaw_to)) {
                want_yaw = yaw_to - walk_offset;
                const float off = std::abs(wrap180(want_yaw - my_yaw));
                if (off > 60.0f) stick = {0, 0};
                else if (off > 20.0f) stick = {0, 0.35f};
            }
            want_pitch = 0;
            for (const Seen& f : seen) {
                glm::vec3 to = f.o->transform().position() + glm::vec3(0, 0.6f, 0) - eye;
                if (std::abs(wrap180(yaw_of(to) - my_yaw)) < T::aim_tolerance) shoot = true;
            }
        }
    }

    // Stuck: no progress while walking, so sidestep for a moment.
    if (glm::length(stick) > 0.5f) {
        if (glm::distance(pos, last_pos_) < 0.15f) stuck_timer_ += T::think_period;
        else stuck_timer_ = 0;
    } else {
        stuck_timer_ = 0;
    }
    last_pos_ = pos;
    // No way forward at all for a while (turning in place, a landing): search again and step aside.
    if (!engage) {
        if (glm::distance(pos, progress_pos_) > 1.5f) {
            progress_pos_ = pos;
            progress_timer_ = 0;
        } else if ((progress_timer_ += T::think_period) > T::no_progress_time) {
            progress_timer_ = 0;
            stuck_timer_ = T::stuck_time + 1;
        }
    }
    if (stuck_timer_ > T::stuck_time) {
        sidestep_ = 1.2f;
        stuck_timer_ = 0;
        path_timer_ = 0;
    }
    if (sidestep_ > 0) {
        // Back off first, then step aside, then walk on.
        sidestep_ -= T::think_period;
        if (sidestep_ > 0.5f) stick = {0, -1};
        else stick = {sidestep_dir_, 0.3f};
    } else if (stuck_timer_ == 0 && sidestep_ <= 0) {
        sidestep_dir_ = world().random().range(0, 2) == 0 ? 1.0f : -1.0f;
    }

    const float yaw_err = wrap180(want_yaw - my_yaw);
    const float pitch_err = want_pitch - my_pitch;
    glm::vec2 pad{std::clamp(yaw_err * T::turn_gain, -T::max_turn, T::max_turn),
                  std::clamp(pitch_err * T::turn_gain, -T::max_turn, T::max_turn)};

    if (throw_grenade) {
        axes({0, 0}, {0, 0});
        ++grenades;
        press("b_granada");
        return;
    }
    if (std::getenv("ARANEA_BOT_TRACE") && int(world().time().time() * 10) % 20 == 0)
        std::fprintf(stderr, "bot t=%.1f goal=%s pos=%.1f,%.1f,%.1f corner=%zu/%zu at %.1f,%.1f,%.1f seen=%zu life=%.1f stick=%.1f,%.1f pad=%.2f\n",
                     world().time().time(), goal.c_str(), pos.x, pos.y, pos.z, corner_, path_.size(),
                     path_.empty() ? 0.0f : path_[std::min(corner_, path_.size() - 1)].x,
                     path_.empty() ? 0.0f : path_[std::min(corner_, path_.size() - 1)].y,
                     path_.empty() ? 0.0f : path_[std::min(corner_, path_.size() - 1)].z, seen.size(),
                     d.lavida, stick.x, stick.y, pad.x);
    axes(stick, pad);
    if (shoot && fire_timer_ <= 0) {
        fire_timer_ = T::fire_period / (skill_ < 0 ? 1.0f : skill_);
        press("b_disparo");
    }
}

}  // namespace aranea::match
