// Scenes registered by name and loaded in the background with held-back activation.
#pragma once
#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace aranea::core {

class World;

// Handed to a scene builder: objects it creates go into the scene being loaded.
class SceneBuild {
public:
    SceneBuild(World& world, std::string name, int scene_id) : world_(world), name_(std::move(name)), id_(scene_id) {}
    World& world() const { return world_; }
    const std::string& name() const { return name_; }
    int scene_id() const { return id_; }
    // Heavy work (a navigation-mesh build, asset decoding) on a worker thread; then runs on
    // the main thread before activation. The work must not touch scene objects.
    void background(std::function<void()> work, std::function<void()> then = {});
private:
    friend class SceneManager;
    struct Job {
        std::future<void> future;
        std::function<void()> then;
        bool finished = false;
    };
    World& world_;
    std::string name_;
    int id_;
    std::vector<Job> jobs_;
};

using SceneBuilder = std::function<void(SceneBuild&)>;

// Progress of one asynchronous load, polled once per frame.
class LoadHandle {
public:
    // 0 to 1; stops at 0.9 while activation is held back.
    float progress() const { return progress_; }
    bool is_done() const { return done_; }
    bool failed() const { return failed_; }
    void allow_activation(bool allow) { allow_ = allow; }
    bool activation_allowed() const { return allow_; }
    const std::string& scene_name() const { return name_; }
private:
    friend class SceneManager;
    std::string name_;
    float progress_ = 0;
    bool done_ = false, failed_ = false, allow_ = true;
    bool built_ = false;
    std::unique_ptr<SceneBuild> build_;
};

class SceneManager {
public:
    explicit SceneManager(World& world) : world_(world) {}
    ~SceneManager();
    void register_scene(const std::string& name, SceneBuilder builder);
    bool has_scene(const std::string& name) const { return builders_.count(name) != 0; }
    // Starts a load; the scene is built in the next frame and activated once allowed.
    // An unknown name gives a handle that is done and failed, with one logged error.
    std::shared_ptr<LoadHandle> load_async(const std::string& name);
    // Builds and activates at once (start-up and tests).
    bool load_now(const std::string& name);
    const std::string& active_scene() const { return active_name_; }
    int active_scene_id() const { return active_id_; }
    // Scene id that newly created objects join (the one being built, else the active one).
    int creation_scene() const { return building_ ? building_->scene_id() : active_id_; }
    bool loading() const { return !pending_.empty(); }

    // Driven by the world once per frame.
    void advance();
private:
    void build(LoadHandle& h);
    void activate(LoadHandle& h);
    World& world_;
    std::map<std::string, SceneBuilder> builders_;
    std::vector<std::shared_ptr<LoadHandle>> pending_;
    SceneBuild* building_ = nullptr;
    std::string active_name_;
    int active_id_ = 0;
    int next_id_ = 1;
};

}  // namespace aranea::core
