// Textures (RGBA8 pixels kept on the CPU, uploaded on first use) and sprites cut from them.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/render/color.h"

namespace aranea::render {

enum class TextureFilter { linear, nearest };
enum class TextureWrap { clamp, repeat };

class Texture {
public:
    // A texture of w x h pixels filled with c (sizes below 1 become 1).
    Texture(int w, int h, Color c = colors::white);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    // A render target: the renderer draws a camera into it; its pixels stay empty on the CPU.
    static std::shared_ptr<Texture> render_target(int w, int h);
    // Decodes PNG (or other common image) bytes; fails with the reason.
    static core::Result<std::shared_ptr<Texture>> from_image_bytes(std::string_view bytes,
                                                                   std::string name = {});
    // Reads a packaged file (relative to the package root), once a run: later loads of the same
    // file share the first texture (treat it as read-only). The size is known at once; the
    // pixels decode when first read (the first draw of the picture), once. A picture whose
    // header reads but whose data does not decodes as magenta, with a warning.
    static core::Result<std::shared_ptr<Texture>> load(std::string_view package_path);
    // A packaged image or, when it is missing or bad, a logged warning and a magenta
    // 2x2 texture so the caller goes on.
    static std::shared_ptr<Texture> load_or_placeholder(std::string_view package_path);

    int width() const { return w_; }
    int height() const { return h_; }
    bool is_render_target() const { return target_; }
    // False while a loaded picture waits for its first reader to decode it.
    bool decoded() const;
    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    // Row 0 is the top row of the picture.
    const std::vector<uint8_t>& pixels() const;
    // True when every pixel's alpha is full (a render target: false); read once a version.
    bool opaque() const;
    Color pixel(int x, int y) const;
    void set_pixel(int x, int y, Color c);
    // Replaces all pixels (rgba, w*h*4 bytes, top row first); false when the size is wrong.
    bool set_pixels(std::vector<uint8_t> rgba);
    TextureFilter filter = TextureFilter::linear;
    TextureWrap wrap = TextureWrap::clamp;
    // Call after changing pixels or settings so the GPU copy is refreshed.
    void mark_changed() { ++version_; }
    uint64_t version() const { return version_; }
    uint64_t id() const { return id_; }

private:
    Texture() = default;
    struct Decode;
    void settle() const;  // decodes a loaded picture on its first read
    mutable std::unique_ptr<Decode> decode_;
    mutable std::atomic<bool> settled_{true};
    int w_ = 1, h_ = 1;
    bool target_ = false;
    std::string name_;
    std::vector<uint8_t> pixels_;
    uint64_t id_ = 0;
    uint64_t version_ = 1;
    mutable uint64_t opaque_version_ = 0;  // the version opaque_ was read for
    mutable bool opaque_ = false;
};

using TexturePtr = std::shared_ptr<Texture>;

// A rectangle of a texture (in pixels, y down from the top row) used as a picture.
class Sprite {
public:
    Sprite(TexturePtr texture);                           // the whole texture
    Sprite(TexturePtr texture, Rect pixel_rect);          // a part of it
    // Loads a packaged picture as a whole-texture sprite (placeholder when missing).
    static std::shared_ptr<Sprite> load(std::string_view package_path);
    const TexturePtr& texture() const { return texture_; }
    Rect rect() const { return rect_; }
    // Texture coordinates of the top-left and bottom-right corners.
    glm::vec2 uv_min() const;
    glm::vec2 uv_max() const;
    std::string name;

private:
    TexturePtr texture_;
    Rect rect_;
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace aranea::render
