/*
 * Takes a scene from its registered builder to activation, either at once through load_now or over
 * several frames through load_async and advance. Pending loads form a queue of which only the
 * front one moves: it is built in one frame, its background jobs are polled in later ones, and it
 * is activated when they are finished and activation is allowed. A load held back therefore holds
 * back those behind it.
 */
#include "platform/core/scene_manager.h"

#include "platform/core/event_log.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace aranea::core {

void SceneBuild::background(std::function<void()> work, std::function<void()> then) {
    Job j;
    // The worker starts right away, while the builder may still be running.
    j.future = std::async(std::launch::async, std::move(work));
    j.then = std::move(then);
    jobs_.push_back(std::move(j));
}

SceneManager::~SceneManager() {
    // A future already consumed by get() in advance is no longer valid and must not be waited on.
    for (auto& h : pending_)
        if (h->build_)
            for (auto& j : h->build_->jobs_)
                if (j.future.valid()) j.future.wait();
}

void SceneManager::register_scene(const std::string& name, SceneBuilder builder) {
    builders_[name] = std::move(builder);
}

std::shared_ptr<LoadHandle> SceneManager::load_async(const std::string& name) {
    auto h = std::make_shared<LoadHandle>();
    h->name_ = name;
    if (!has_scene(name)) {
        log_error("scenes", "no scene named \"" + name + "\"");
        h->done_ = h->failed_ = true;
        return h;
    }
    pending_.push_back(h);
    return h;
}

bool SceneManager::load_now(const std::string& name) {
    if (!has_scene(name)) {
        log_error("scenes", "no scene named \"" + name + "\"");
        return false;
    }
    LoadHandle h;
    h.name_ = name;
    build(h);
    for (auto& j : h.build_->jobs_) {
        // Blocks until the worker ends and rethrows an exception it threw.
        j.future.get();
        if (j.then) j.then();
    }
    activate(h);
    return true;
}

void SceneManager::build(LoadHandle& h) {
    h.build_ = std::make_unique<SceneBuild>(world_, h.name_, next_id_++);
    // creation_scene() reads this, so objects made by the builder join the new scene instead of
    // the active one.
    building_ = h.build_.get();
    builders_[h.name_](*h.build_);
    building_ = nullptr;
    h.built_ = true;
    h.progress_ = 0.1f;
}

void SceneManager::activate(LoadHandle& h) {
    int old = active_id_;
    // The old scene goes first. The new id must then be set before activate_scene, because
    // Object::is_live compares against it.
    world_.unload_scene(old);
    active_id_ = h.build_->scene_id();
    active_name_ = h.name_;
    EventLog::scene(h.name_);
    world_.activate_scene(active_id_);
    h.progress_ = 1.0f;
    h.done_ = true;
}

void SceneManager::advance() {
    if (pending_.empty()) return;
    auto h = pending_.front();
    if (!h->built_) {
        build(*h);
        return;  // a frame passes between building and activation, as a background load does
    }
    auto& jobs = h->build_->jobs_;
    size_t finished = 0;
    for (auto& j : jobs) {
        if (!j.finished && j.future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            j.future.get();
            j.finished = true;
            // Follow-ups create objects of the scene being loaded.
            building_ = h->build_.get();
            if (j.then) j.then();
            building_ = nullptr;
        }
        if (j.finished) ++finished;
    }
    // With one of four jobs finished this gives 0.1 + 0.8 * 0.25 = 0.3.
    h->progress_ = jobs.empty() ? 0.9f : 0.1f + 0.8f * float(finished) / float(jobs.size());
    if (finished < jobs.size()) return;
    h->progress_ = 0.9f;
    if (!h->allow_) return;
    // Taken off the queue before activation, so loading() no longer counts this load while the
    // scene wakes; h keeps the handle alive.
    pending_.erase(pending_.begin());
    activate(*h);
}

}  // namespace aranea::core
