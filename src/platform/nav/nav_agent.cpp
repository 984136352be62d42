#include "platform/nav/nav_agent.h"

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/nav/nav_crowd_impl.h"
#include "platform/nav/nav_mesh_impl.h"

namespace aranea::nav {
namespace {

// Gives null unless the slot holds an active agent. The pointer leads into the crowd's own
// storage, so fetch it anew for each query.
const dtCrowdAgent* crowd_agent(NavSystem* sys, int slot, NavSystem::Crowd* crowd) {
    if (!sys || slot < 0 || !crowd) return nullptr;
    const dtCrowdAgent* a = crowd->crowd->getAgent(slot);
    return a && a->active ? a : nullptr;
}

}  // namespace

// Settings only: a clone is placed by its own on_enable.
NavAgent::NavAgent(const NavAgent& o)
    : core::ComponentOf<NavAgent>(o),
      speed(o.speed), acceleration(o.acceleration), angular_speed(o.angular_speed),
      stopping_distance(o.stopping_distance), radius(o.radius), height(o.height),
      base_offset(o.base_offset), update_rotation(o.update_rotation), avoid_others(o.avoid_others),
      separation(o.separation) {}

NavAgent::~NavAgent() {
    if (system_) system_->detach(*this);
}

void NavAgent::on_enable() {
    if (NavSystem* s = world().system<NavSystem>()) s->attach(*this);
}

void NavAgent::on_disable() {
    if (system_) system_->detach(*this);
    has_destination_ = false;
}

void NavAgent::on_destroy() {
    if (system_) system_->detach(*this);
    // Nulled so that the destructor does not detach a second time.
    system_ = nullptr;
}

// Snaps p to the nearest polygon and keeps the snapped point as the destination. Every failure
// returns before the fields change, so an earlier destination stays. Success means the request was
// accepted; the path itself is found during later crowd updates.
bool NavAgent::set_destination(const glm::vec3& p) {
    if (!system_ || slot_ < 0 || !system_->crowd_ || !system_->mesh_) return false;
    glm::vec3 on;
    float r = system_->settings_.placement_search;
    dtPolyRef ref = system_->mesh_->impl().nearest(p, glm::vec3(r, r * 2, r), &on);
    if (!ref) return false;
    if (!system_->crowd_->crowd->requestMoveTarget(slot_, ref, &on.x)) return false;
    destination_ = on;
    has_destination_ = true;
    return true;
}

void NavAgent::reset_path() {
    if (system_ && slot_ >= 0 && system_->crowd_) system_->crowd_->crowd->resetMoveTarget(slot_);
    has_destination_ = false;
}

// The next corner of the path, or the agent's own position when there is none, which leaves a
// caller no direction to turn to.
glm::vec3 NavAgent::steering_target() const {
    const dtCrowdAgent* a = crowd_agent(system_, slot_, system_ ? system_->crowd_.get() : nullptr);
    if (!a || a->ncorners == 0) return transform().position();
    return {a->cornerVerts[0], a->cornerVerts[1], a->cornerVerts[2]};
}

// Sums the legs from the agent through the known corners. Legs of 3 and 4 give 7 if the last
// corner ends the path; if not, a straight 5 on to the destination makes 12. Zero also means no
// agent or no destination, so check has_path() before reading it as arrival.
float NavAgent::remaining_distance() const {
    const dtCrowdAgent* a = crowd_agent(system_, slot_, system_ ? system_->crowd_.get() : nullptr);
    if (!a || !has_destination_) return 0.0f;
    glm::vec3 at(a->npos[0], a->npos[1], a->npos[2]);
    float d = 0;
    for (int i = 0; i < a->ncorners; ++i) {
        glm::vec3 c(a->cornerVerts[i * 3], a->cornerVerts[i * 3 + 1], a->cornerVerts[i * 3 + 2]);
        d += glm::distance(at, c);
        at = c;
    }
    // Corners beyond the first few are not known; the straight rest is a lower bound.
    if (a->ncorners == 0 || !(a->cornerFlags[a->ncorners - 1] & DT_STRAIGHTPATH_END))
        d += glm::distance(at, destination_);
    return d;
}

// Already true while the request is pending, since only the states for no target and a failed one
// are excluded.
bool NavAgent::has_path() const {
    const dtCrowdAgent* a = crowd_agent(system_, slot_, system_ ? system_->crowd_.get() : nullptr);
    return a && has_destination_ && a->targetState != DT_CROWDAGENT_TARGET_NONE &&
           a->targetState != DT_CROWDAGENT_TARGET_FAILED;
}

bool NavAgent::path_pending() const {
    const dtCrowdAgent* a = crowd_agent(system_, slot_, system_ ? system_->crowd_.get() : nullptr);
    return a && (a->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                 a->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                 a->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
}

bool NavAgent::path_partial() const {
    const dtCrowdAgent* a = crowd_agent(system_, slot_, system_ ? system_->crowd_.get() : nullptr);
    return a && a->partial;
}

glm::vec3 NavAgent::velocity() const {
    const dtCrowdAgent* a = crowd_agent(system_, slot_, system_ ? system_->crowd_.get() : nullptr);
    if (!a) return glm::vec3(0.0f);
    return {a->vel[0], a->vel[1], a->vel[2]};
}

// The crowd keeps its own position for an agent, so moving the transform is not enough: the agent
// is removed and attached again. Its target goes with the old slot, so callers must set the
// destination anew. Outside a crowd only the transform moves, and the result is true.
bool NavAgent::warp(const glm::vec3& p) {
    transform().set_position(p);
    if (!system_ || slot_ < 0) return true;
    system_->crowd_->crowd->removeAgent(slot_);
    slot_ = -1;
    has_destination_ = false;
    return system_->attach(*this);
}

}  // namespace aranea::nav
