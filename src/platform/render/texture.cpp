#include "platform/render/texture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <stb_image.h>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/render/gpu_hooks.h"
#include "platform/render/picture_cache.h"

namespace aranea::render {

namespace {
// Starts at 1, so the default id of 0 is never given to a texture that was built. It is atomic
// because textures may be made on several threads.
std::atomic<uint64_t> next_texture_id{1};

// Clamps, then rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
uint8_t to_byte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

Texture::Texture(int w, int h, Color c) : w_(std::max(1, w)), h_(std::max(1, h)), id_(next_texture_id++) {
    pixels_.resize(size_t(w_) * size_t(h_) * 4);
    uint8_t px[4] = {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
    for (size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(&pixels_[i], px, 4);
}

struct Texture::Decode {
    std::mutex m;
    std::string bytes;   // the file as packaged, until the first reader decodes it
};

Texture::~Texture() { detail::texture_freed(id_); }

bool Texture::decoded() const { return settled_.load(std::memory_order_acquire); }

void Texture::settle() const {
    if (settled_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(decode_->m);
    if (settled_.load(std::memory_order_relaxed)) return;
    auto& self = const_cast<Texture&>(*this);
    std::vector<uint8_t> px;
    // The menu's backdrop alone took a tenth of the first frame to decode.
    std::optional<PictureCache> cache;
    if (PictureCache::worth_keeping(w_, h_)) cache.emplace();
    if (cache)
        if (auto kept = cache->find(decode_->bytes, w_, h_)) px = std::move(*kept);
    if (px.empty()) {
        const std::string& data = decode_->bytes;
        int dw = 0, dh = 0, dn = 0;
        stbi_uc* d = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(data.data()), int(data.size()), &dw, &dh,
                                           &dn, 4);
        if (d && dw == w_ && dh == h_) px.assign(d, d + size_t(dw) * size_t(dh) * 4);
        if (d) stbi_image_free(d);
        if (cache && !px.empty()) cache->store(data, w_, h_, px);
    }
    std::string().swap(decode_->bytes);
    if (px.size() != size_t(w_) * size_t(h_) * 4) {
        core::log_warning("render texture", "image " + name_ + " not decoded; drawn magenta");
        px.assign(size_t(w_) * size_t(h_) * 4, 0);
        for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 2] = px[i + 3] = 255;
    }
    self.pixels_ = std::move(px);
    settled_.store(true, std::memory_order_release);
}

const std::vector<uint8_t>& Texture::pixels() const {
    settle();
    return pixels_;
}

bool Texture::opaque() const {
    if (target_) return false;
    if (opaque_version_ != version_) {
        const std::vector<uint8_t>& px = pixels();
        bool all = true;
        for (size_t i = 3; i < px.size() && all; i += 4) all = px[i] == 255;
        opaque_ = all;
        opaque_version_ = version_;
    }
    return opaque_;
}

// settled_ keeps its default of true and pixels_ stays empty, which is why pixel gives clear and
// set_pixel does nothing on a target.
std::shared_ptr<Texture> Texture::render_target(int w, int h) {
    auto t = std::shared_ptr<Texture>(new Texture());
    t->w_ = std::max(1, w);
    t->h_ = std::max(1, h);
    t->target_ = true;
    t->id_ = next_texture_id++;
    return t;
}

core::Result<std::shared_ptr<Texture>> Texture::from_image_bytes(std::string_view bytes, std::string name) {
    int w = 0, h = 0, n = 0;
    // The final 4 asks for four channels whatever the file holds, so n is not needed for the pixel
    // size. The decode runs on the calling thread.
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()),
                                          &w, &h, &n, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        return core::Status::fail("image " + name + " not decoded: " + (why ? why : "unknown"));
    }
    auto t = std::shared_ptr<Texture>(new Texture());
    t->w_ = w;
    t->h_ = h;
    t->id_ = next_texture_id++;
    t->name_ = std::move(name);
    t->pixels_.assign(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return t;
}

core::Result<std::shared_ptr<Texture>> Texture::load(std::string_view package_path) {
    // Every scene load asked for the same few hundred pictures again; decoding them was most
    // of the frame that returned to the menu.
    static std::mutex m;
    static std::unordered_map<std::string, std::shared_ptr<Texture>> decoded;
    // Keyed by the package root too: tests switch roots.
    const std::string key = core::Package::root() + "|" + std::string(package_path);
    {
        std::lock_guard lock(m);
        if (auto it = decoded.find(key); it != decoded.end()) return it->second;
    }
    auto bytes = core::Package::read(package_path);
    if (!bytes) return core::Status::fail("image " + std::string(package_path) + " missing");
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()), int(bytes->size()), &w, &h, &n) ||
        w <= 0 || h <= 0)
        return from_image_bytes(*bytes, std::string(package_path));  // says why it does not read
    auto t = std::shared_ptr<Texture>(new Texture());
    t->w_ = w;
    t->h_ = h;
    t->id_ = next_texture_id++;
    t->name_ = std::string(package_path);
    // Most packaged pictures (avatars, flags, other scenes' art) are never shown in a run's
    // first frames: decoding them all up front was a sixth of the first frame's work.
    t->decode_ = std::make_unique<Decode>();
    t->decode_->bytes = std::move(*bytes);
    t->settled_ = false;
    {
        std::lock_guard lock(m);
        decoded.emplace(key, t);
    }
    return t;
}

// Each failure makes a new placeholder. A file with a good header but bad data does not end here;
// settle paints that one magenta at its full size.
std::shared_ptr<Texture> Texture::load_or_placeholder(std::string_view package_path) {
    auto r = load(package_path);
    if (r) return r.value();
    core::log_warning("render texture", r.why());
    auto t = std::make_shared<Texture>(2, 2, Color(1, 0, 1, 1));
    t->set_name(std::string(package_path));
    t->filter = TextureFilter::nearest;
    return t;
}

Color Texture::pixel(int x, int y) const {
    settle();
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || pixels_.empty()) return colors::clear;
    // Four bytes a pixel, row by row: in a texture 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1)
    // * 4 = 36.
    const uint8_t* p = &pixels_[(size_t(y) * size_t(w_) + size_t(x)) * 4];
    return Color(p[0], p[1], p[2], p[3]) / 255.0f;
}

// Leaves version_ alone, so that many pixels can be set before one mark_changed; set_pixels calls
// it itself.
void Texture::set_pixel(int x, int y, Color c) {
    settle();
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || pixels_.empty()) return;
    uint8_t* p = &pixels_[(size_t(y) * size_t(w_) + size_t(x)) * 4];
    p[0] = to_byte(c.r);
    p[1] = to_byte(c.g);
    p[2] = to_byte(c.b);
    p[3] = to_byte(c.a);
}

bool Texture::set_pixels(std::vector<uint8_t> rgba) {
    settle();
    if (target_ || rgba.size() != size_t(w_) * size_t(h_) * 4) return false;
    pixels_ = std::move(rgba);
    mark_changed();
    return true;
}

// A null texture is replaced by a single white pixel, so texture_ is never null after
// construction. Width and height are known before the decode ends, so making a sprite does not
// wait for it.
Sprite::Sprite(TexturePtr t) : texture_(std::move(t)) {
    if (!texture_) texture_ = std::make_shared<Texture>(1, 1);
    rect_ = Rect{0, 0, float(texture_->width()), float(texture_->height())};
    name = texture_->name();
}

Sprite::Sprite(TexturePtr t, Rect r) : texture_(std::move(t)), rect_(r) {
    if (!texture_) texture_ = std::make_shared<Texture>(1, 1);
    name = texture_->name();
}

std::shared_ptr<Sprite> Sprite::load(std::string_view package_path) {
    return std::make_shared<Sprite>(Texture::load_or_placeholder(package_path));
}

// For a rectangle with x 32 and width 16 in a texture 64 wide, u runs from 0.5 here to 0.75 in
// uv_max.
glm::vec2 Sprite::uv_min() const {
    return {rect_.x / float(texture_->width()), rect_.y / float(texture_->height())};
}

glm::vec2 Sprite::uv_max() const {
    return {(rect_.x + rect_.width) / float(texture_->width()), (rect_.y + rect_.height) / float(texture_->height())};
}

}  // namespace aranea::render
