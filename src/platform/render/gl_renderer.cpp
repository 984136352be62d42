// The OpenGL renderer: frames are drawn straight into the window's back buffer, which is
// read back for screenshots before the swap; a full-screen copy per frame cost more than it saved.
// On low quality the screen's cameras draw into a smaller target first, stretched onto the
// back buffer before the UI, which keeps every pixel of the window.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <GL/glew.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stb_image_write.h>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/gpu.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mip_chain.h"
#include "platform/render/particle_system.h"
#include "platform/render/program_cache.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_backend.h"
#include "platform/render/renderer.h"
#include "platform/render/shaders.h"
#include "platform/render/smooth_motion.h"
#include "platform/render/window.h"

namespace aranea::render {

namespace {

// Upper bounds of the light uniforms filled for a camera. Surplus directional lights are dropped
// in the order they are found; point lights are ranked by nearness first.
constexpr int max_dir_lights = 2;
constexpr int max_point_lights = 8;

// GL objects of one mesh, keyed by its id in g_meshes. A vao of 0 means nothing was created yet,
// and version tells which state of the mesh was uploaded last. count is the number of indices, not
// triangles.
struct GpuMesh {
    std::weak_ptr<Mesh> mesh;
    uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
};

// GL objects of one texture, keyed by its id in g_textures. fbo and depth stay 0 for ordinary
// pictures.
struct GpuTexture {
    uint64_t version = 0;
    GLuint tex = 0;
    bool translucent = false;    // some pixel's alpha is below 1
    GLuint fbo = 0, depth = 0;   // render targets
};

// A linked program with its uniform locations, each looked up once by name. An unknown name caches
// -1, which glUniform calls silently ignore. Set id before the first lookup, as the cached
// locations belong to that program.
struct Program {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> loc;
    GLint operator[](const std::string& n) {
        auto it = loc.find(n);
        if (it != loc.end()) return it->second;
        GLint l = glGetUniformLocation(id, n.c_str());
        loc[n] = l;
        return l;
    }
};

// One GL context per process: the caches are process-wide so the UI backend can reach them.
std::unordered_map<uint64_t, GpuTexture> g_textures;
std::unordered_map<uint64_t, GpuMesh> g_meshes;
std::vector<uint64_t> g_freed_textures, g_freed_meshes;
bool g_available = false;
GLuint g_gui_program = 0;
bool g_gui_failed = false;   // logged once, not tried again each frame

// Only queues the id: deleting GL objects needs the current context, which the place that drops a
// texture need not have.
void on_texture_freed(uint64_t id) { g_freed_textures.push_back(id); }
void on_mesh_freed(uint64_t id) { g_freed_meshes.push_back(id); }

// Deletes the GL objects of freed textures and meshes; the context must be current. An id that was
// never uploaded, or is queued twice, is not found in the map and is skipped.
void release_freed() {
    for (uint64_t id : g_freed_textures) {
        auto it = g_textures.find(id);
        if (it == g_textures.end()) continue;
        glDeleteTextures(1, &it->second.tex);
        if (it->second.fbo) glDeleteFramebuffers(1, &it->second.fbo);
        if (it->second.depth) glDeleteRenderbuffers(1, &it->second.depth);
        g_textures.erase(it);
    }
    g_freed_textures.clear();
    for (uint64_t id : g_freed_meshes) {
        auto it = g_meshes.find(id);
        if (it == g_meshes.end()) continue;
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        g_meshes.erase(it);
    }
    g_freed_meshes.clear();
}

// Every smaller level of the bound texture, made here rather than by the driver.
void upload_mip_levels(const Texture& t) {
    static std::vector<uint8_t> a, b;   // the GL thread's scratch, kept between uploads
    const uint8_t* src = t.pixels().data();
    int w = t.width(), h = t.height();
    for (int level = 1; w > 1 || h > 1; ++level) {
        std::vector<uint8_t>& dst = level % 2 ? a : b;
        next_mip_level(src, w, h, dst);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, dst.data());
        src = dst.data();
    }
}

GpuTexture& upload_texture(const Texture& t) {
    GpuTexture& g = g_textures[t.id()];
    if (g.tex && g.version == t.version()) return g;
    if (!g.tex) glGenTextures(1, &g.tex);
    glBindTexture(GL_TEXTURE_2D, g.tex);
    GLint filter_min = t.filter == TextureFilter::nearest ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    GLint filter_mag = t.filter == TextureFilter::nearest ? GL_NEAREST : GL_LINEAR;
    GLint wrap = t.wrap == TextureWrap::repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    if (t.is_render_target()) {
        filter_min = filter_mag;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        if (!g.fbo) {
            glGenFramebuffers(1, &g.fbo);
            glGenRenderbuffers(1, &g.depth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, t.width(), t.height());
        glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.tex, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            core::log_warning("render target", "incomplete frame buffer for " + t.name());
    } else {
        // Texture rows are stored top row first; GL's first row is v = 0, so uv (0,0) is the
        // top-left of the picture, as the UI and the meshes' uvs expect.
        g.translucent = !t.opaque();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t.pixels().data());
        if (t.filter != TextureFilter::nearest) upload_mip_levels(t);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter_min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter_mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.version = t.version();
    return g;
}

// Both programs through the stored-binary cache: compiling them was a quarter of the CPU of
// a first frame.
GLuint link(const char* vs, const char* fs, const std::string& what) {
    ProgramCache cache;
    return cache.program(what, std::string(shaders::desktop_header) + vs, std::string(shaders::desktop_header) + fs);
}

// One corner of a particle quad. init() describes this layout to GL through offsetof as attributes
// 0, 1 and 2, so a change of members must be made there and in the particle shader.
struct ParticleVertex {
    glm::vec3 pos;
    glm::vec2 uv;
    glm::vec4 color;
};

class GlRenderer final : public RenderBackend {
public:
    explicit GlRenderer(Window& w) : window_(w) {}
    ~GlRenderer() override {
        window_.make_current();
        for (auto& [id, m] : g_meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        for (auto& [id, t] : g_textures) {
            glDeleteTextures(1, &t.tex);
            if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
            if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        }
        g_meshes.clear();
        g_textures.clear();
        g_freed_meshes.clear();
        g_freed_textures.clear();
        gpu::set_release_hooks(nullptr, nullptr);
        g_available = false;
        if (g_gui_program) glDeleteProgram(g_gui_program);
        g_gui_program = 0;
        g_gui_failed = false;
        glDeleteProgram(surface_.id);
        glDeleteProgram(particle_.id);
        if (depth_.id) glDeleteProgram(depth_.id);
        free_scene_target();
        free_shadow_map();
        glDeleteTextures(1, &no_shadow_);
        glDeleteVertexArrays(1, &pvao_);
        glDeleteBuffers(1, &pvbo_);
        glDeleteTextures(1, &white_);
    }

    bool init() {
        window_.make_current();
        surface_.id = link(shaders::surface_vs, shaders::surface_fs, "surface");
        particle_.id = link(shaders::particle_vs, shaders::particle_fs, "particle");
        if (!surface_.id || !particle_.id) return false;
        glGenVertexArrays(1, &pvao_);
        glGenBuffers(1, &pvbo_);
        glBindVertexArray(pvao_);
        glBindBuffer(GL_ARRAY_BUFFER, pvbo_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, pos));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, uv));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, color));
        glBindVertexArray(0);
        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        uint32_t px = 0xffffffffu;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The shadow sampler always has a depth texture to read: a lit 1x1 one without shadows.
        no_shadow_ = make_depth_texture(1);
        glUseProgram(surface_.id);
        glUniform1i(surface_["u_shadow_map"], 1);
        glUseProgram(0);
        gpu::set_release_hooks(on_texture_freed, on_mesh_freed);
        g_available = true;
        return ensure_frame(window_.width(), window_.height());
    }

    int width() const override { return fw_; }
    int height() const override { return fh_; }

    bool drawn() const override { return drawn_; }

    void draw(core::World& world, RenderStats& stats, bool screen_covered,
              const std::function<void(int, int)>& overlays) override {
        window_.make_current();
        release_freed();
        ensure_frame(window_.width(), window_.height());
        stats_ = &stats;
        stats_->cameras = stats_->draw_calls = stats_->triangles = stats_->particles = 0;
        stats_->shadow_casters = 0;
        choose_scene_target();
        stats_->scene_width = sw_;
        stats_->scene_height = sh_;

        std::vector<Camera*> cams;
        for (Camera* c : world.find_components<Camera>())
            if (c->enabled() && (c->target || !screen_covered)) cams.push_back(c);
        // Cameras drawing into textures go first, so screen cameras can show their pictures.
        std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
            if (bool(a->target) != bool(b->target)) return bool(a->target);
            return a->depth < b->depth;
        });
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, fw_, fh_);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const bool scene_pass = screen_ != fbo_ && !screen_covered;
        if (scene_pass) {
            glBindFramebuffer(GL_FRAMEBUFFER, screen_);
            glViewport(0, 0, sw_, sh_);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }

        Scene scene = collect(world);
        for (Camera* c : cams) draw_camera(*c, scene);

        if (scene_pass) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, screen_);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
            glBlitFramebuffer(0, 0, sw_, sh_, 0, 0, fw_, fh_, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, fw_, fh_);
        overlays(fw_, fh_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        drawn_ = true;
    }

    // Writes the current back buffer as a PNG, so it belongs between draw() and present().
    core::Status save_png(const std::string& path) override {
        std::vector<uint8_t> rgba;
        read_pixels(0, 0, fw_, fh_, rgba);
        // GL rows run bottom-up; image files top-down.
        std::vector<uint8_t> flipped(rgba.size());
        size_t row = size_t(fw_) * 4;
        // With three rows, output row 0 copies GL row 2, row 1 copies row 1, and row 2 copies row
        // 0.
        for (int y = 0; y < fh_; ++y)
            std::copy_n(&rgba[size_t(fh_ - 1 - y) * row], row, &flipped[size_t(y) * row]);
        // Blending and clear colours leave varying alpha in the buffer, which would make parts of
        // the picture transparent.
        for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
        if (!stbi_write_png(path.c_str(), fw_, fh_, 4, flipped.data(), int(row)))
            return core::Status::fail("screenshot not written to " + path);
        return core::Status::ok();
    }

    // Reads a rectangle whose origin is the lower-left corner, bottom row first. Negative sizes
    // count as 0, and rgba always ends up holding w * h * 4 bytes.
    void read_pixels(int x, int y, int w, int h, std::vector<uint8_t>& rgba) override {
        w = std::max(0, w);
        h = std::max(0, h);
        rgba.assign(size_t(w) * size_t(h) * 4, 0);
        if (!w || !h) return;
        window_.make_current();
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glReadBuffer(GL_BACK);
        // The default alignment of 4 is replaced so that rows are packed without gaps, as the
        // vector is sized.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }

    void present() override {
        window_.present();
        drawn_ = false;  // the back buffer's content is undefined after a swap
    }

private:
    struct Item {
        MeshRenderer* r;
        glm::mat4 model;
        float dist = 0;
    };
    struct PointLight { glm::vec3 pos; float range; glm::vec3 color; uint32_t layer_bit; };
    struct Scene {
        std::vector<MeshRenderer*> renderers;
        std::vector<MeshRenderer*> casters;   // of the renderers, those casting shadows
        std::vector<ParticleSystem*> particles;
        std::vector<glm::vec3> dir_dirs, dir_colors;
        std::vector<PointLight> points;
    };

    Scene collect(core::World& world) {
        Scene s;
        for (MeshRenderer* r : world.find_components<MeshRenderer>())
            if (r->enabled() && r->visible && r->mesh && r->material && !r->mesh->positions.empty()) {
                s.renderers.push_back(r);
                if (r->cast_shadows) s.casters.push_back(r);
            }
        for (ParticleSystem* p : world.find_components<ParticleSystem>())
            if (p->enabled() && p->particle_count() > 0) s.particles.push_back(p);
        for (Light* l : world.find_components<Light>()) {
            if (!l->enabled()) continue;
            // Light colours are sRGB like every colour; the shader adds light in linear space.
            glm::vec3 c = glm::pow(glm::max(glm::vec3(l->color), glm::vec3(0.0f)), glm::vec3(2.2f)) * l->intensity;
            if (l->type == LightType::directional) {
                if (int(s.dir_dirs.size()) >= max_dir_lights) continue;
                s.dir_dirs.push_back(glm::normalize(l->transform().forward()));
                s.dir_colors.push_back(c);
            } else {
                s.points.push_back({SmoothMotion::drawn_position(l->transform()), std::max(0.01f, l->range), c, 0});
            }
        }
        return s;
    }

    // Returns the GL copy of a mesh, rebuilding its buffers when the version differs. As with
    // textures, the reference holds until release_freed() erases the entry.
    GpuMesh& upload_mesh(const MeshPtr& m) {
        GpuMesh& g = g_meshes[m->id()];
        if (g.vao && g.version == m->version()) return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        g.mesh = m;
        g.version = m->version();
        size_t n = m->positions.size();
        std::vector<glm::vec3> normals = m->normals;
        // Normals that do not match the vertices one to one are computed on a temporary mesh, so
        // the caller's mesh and its version stay untouched.
        if (normals.size() != n) {
            Mesh tmp;
            tmp.positions = m->positions;
            tmp.indices = m->indices;
            tmp.recalculate_normals();
            normals = tmp.normals;
        }
        // Interleaved: position, normal, uv, colour.
        std::vector<float> data;
        // Twelve floats a vertex: 3 + 3 + 2 + 4.
        data.reserve(n * 12);
        for (size_t i = 0; i < n; ++i) {
            const glm::vec3& p = m->positions[i];
            // Missing uvs become (0, 0) and missing colours white, so short arrays never cause a
            // read past their end.
            glm::vec2 uv = i < m->uvs.size() ? m->uvs[i] : glm::vec2(0);
            glm::vec4 c = i < m->colors.size() ? m->colors[i] : glm::vec4(1);
            data.insert(data.end(), {p.x, p.y, p.z, normals[i].x, normals[i].y, normals[i].z, uv.x, uv.y, c.r, c.g, c.b, c.a});
        }
        std::vector<uint32_t> idx;
        idx.reserve(m->indices.size());
        // Keeps only whole triangles whose three indices exist, as GL would otherwise read outside
        // the buffer. Seven indices give two triangles; the leftover one also triggers the warning
        // below.
        for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
            uint32_t a = m->indices[i], b = m->indices[i + 1], c = m->indices[i + 2];
            if (a < n && b < n && c < n) idx.insert(idx.end(), {a, b, c});
        }
        if (idx.size() != m->indices.size())
            core::log_warning("render mesh", "dropped triangles with indices out of range");
        // The vertex array goes first because it stores the index buffer binding made while it is
        // bound; draw_item() then binds only the vertex array.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
        // 48 bytes a vertex, with the normal at byte 12, the uv at 24 and the colour at 32,
        // matching the order of insertion above.
        GLsizei stride = 12 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)(6 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, (void*)(8 * sizeof(float)));
        glBindVertexArray(0);
        g.count = GLsizei(idx.size());
        return g;
    }

    // Chooses the pass of a material. Explicit modes decide at once; automatic blends when the
    // colour's alpha is below 0.999 or the texture has a translucent pixel, which may upload the
    // texture to find out. Render targets are not scanned, so they count as opaque here.
    static bool blended(const Material& m) {
        switch (m.blend) {
        case BlendMode::opaque: return false;
        case BlendMode::alpha:
        case BlendMode::additive: return true;
        case BlendMode::automatic: break;
        }
        if (m.color().a < 0.999f) return true;
        // Cut-out pictures (markers, icons) blend on their own alpha.
        return m.texture && !m.texture->is_render_target() && upload_texture(*m.texture).translucent;
    }

    void draw_camera(Camera& cam, const Scene& s) {
        int sw = sw_, sh = sh_;
        GLuint target = screen_;
        if (cam.target) {
            GpuTexture& g = upload_texture(*cam.target);
            target = g.fbo;
            sw = cam.target->width();
            sh = cam.target->height();
        }
        Rect px = cam.pixel_rect(sw, sh);
        int x = int(std::lround(px.x)), y = int(std::lround(px.y));
        int w = int(std::lround(px.x + px.width)) - x, h = int(std::lround(px.y + px.height)) - y;
        if (w <= 0 || h <= 0) return;
        ++stats_->cameras;
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(x, y, w, h);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        glDepthMask(GL_TRUE);
        if (cam.clear == ClearMode::solid_color) {
            glClearColor(cam.background.r, cam.background.g, cam.background.b, cam.background.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (cam.clear == ClearMode::depth_only) {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        const glm::vec3 eye = SmoothMotion::drawn_position(cam.transform());
        const glm::quat cam_rot = SmoothMotion::drawn_rotation(cam.transform());
        glm::mat4 view = glm::inverse(glm::translate(glm::mat4(1.0f), eye) * glm::mat4_cast(cam_rot));
        glm::mat4 vp = cam.projection_matrix(float(w) / float(h)) * view;
        glm::vec3 fwd = cam_rot * glm::vec3(0, 0, 1);
        // Pictures into textures (the map) go without shadows: nobody sees them there.
        const bool shadowed = !cam.target && !cam.orthographic && draw_shadow_map(s, eye, fwd, cam.culling_mask);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(x, y, w, h);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);

        std::vector<Item> opaque, blend;
        for (MeshRenderer* r : s.renderers) {
            if (!(cam.culling_mask & (1u << r->object().layer()))) continue;
            glm::mat4 model = SmoothMotion::drawn_matrix(r->transform());
            glm::vec3 lo = r->mesh->bounds_min(), hi = r->mesh->bounds_max();
            glm::vec3 centre = glm::vec3(model * glm::vec4((lo + hi) * 0.5f, 1));
            if (!visible(vp, model, lo, hi)) continue;
            Item it{r, model, glm::dot(centre - eye, fwd)};
            (blended(*r->material) ? blend : opaque).push_back(it);
        }
        std::stable_sort(blend.begin(), blend.end(), [](const Item& a, const Item& b) {
            if (a.r->material->render_queue != b.r->material->render_queue)
                return a.r->material->render_queue < b.r->material->render_queue;
            return a.dist > b.dist;
        });

        glUseProgram(surface_.id);
        glUniformMatrix4fv(surface_["u_view_proj"], 1, GL_FALSE, glm::value_ptr(vp));
        glm::vec3 amb = glm::vec3(RenderSettings::ambient_light());
        glUniform3fv(surface_["u_ambient"], 1, glm::value_ptr(amb));
        int nd = int(s.dir_dirs.size());
        glUniform1i(surface_["u_dir_count"], nd);
        if (nd) {
            glUniform3fv(surface_["u_dir_dir[0]"], nd, glm::value_ptr(s.dir_dirs[0]));
            glUniform3fv(surface_["u_dir_color[0]"], nd, glm::value_ptr(s.dir_colors[0]));
        }
        // The nearest point lights to the camera.
        std::vector<PointLight> pts = s.points;
        std::sort(pts.begin(), pts.end(), [&](const PointLight& a, const PointLight& b) {
            return glm::distance(a.pos, eye) - a.range < glm::distance(b.pos, eye) - b.range;
        });
        int np = std::min<int>(std::min(max_point_lights, RenderSettings::max_point_lights()), int(pts.size()));
        std::vector<glm::vec4> pr;
        std::vector<glm::vec3> pc;
        for (int i = 0; i < np; ++i) {
            pr.push_back(glm::vec4(pts[i].pos, pts[i].range));
            pc.push_back(pts[i].color);
        }
        glUniform1i(surface_["u_point_count"], np);
        if (np) {
            glUniform4fv(surface_["u_point_pos_range[0]"], np, glm::value_ptr(pr[0]));
            glUniform3fv(surface_["u_point_color[0]"], np, glm::value_ptr(pc[0]));
        }
        glm::vec3 fc = glm::vec3(RenderSettings::fog_color());
        glUniform3fv(surface_["u_fog_color"], 1, glm::value_ptr(fc));
        glUniform1f(surface_["u_fog_density"], RenderSettings::fog() && cam.fog ? RenderSettings::fog_density() : 0.0f);
        glUniform1f(surface_["u_exposure"], RenderSettings::exposure() * std::max(0.0f, cam.exposure));
        glUniform3fv(surface_["u_cam_pos"], 1, glm::value_ptr(eye));
        glUniform1i(surface_["u_tex"], 0);
        glUniform1i(surface_["u_shadow"], shadowed ? 1 : 0);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowed ? shadow_tex_ : no_shadow_);
        if (shadowed) {
            // Clip space to texture space: [-1, 1] to [0, 1] on every axis.
            const glm::mat4 bias = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
            const glm::mat4 to_map = bias * shadow_vp_;
            const float texel = 1.0f / float(QualityTunables::shadow_map_size);
            glUniformMatrix4fv(surface_["u_shadow_mat"], 1, GL_FALSE, glm::value_ptr(to_map));
            glUniform1f(surface_["u_shadow_texel"], texel);
            glUniform1f(surface_["u_shadow_offset"], 2.0f * texel * 2.0f * QualityTunables::shadow_reach);
            glUniform1f(surface_["u_shadow_ambient"], QualityTunables::shadow_ambient);
        }
        glActiveTexture(GL_TEXTURE0);

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glFrontFace(GL_CW);   // meshes are wound clockwise seen from the front
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        for (auto& it : opaque) draw_item(it);
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        for (auto& it : blend) {
            if (it.r->material->blend == BlendMode::additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            draw_item(it);
        }
        draw_particles(cam_rot, s, vp, eye, cam.culling_mask);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glBindVertexArray(0);
    }

    // Box-versus-frustum test in clip space: false only when all eight corners lie outside
    // one plane.
    static bool visible(const glm::mat4& vp, const glm::mat4& model, glm::vec3 lo, glm::vec3 hi) {
        glm::mat4 m = vp * model;
        int out[6] = {0, 0, 0, 0, 0, 0};
        // The bits of i pick the low or high side of each axis: i = 5 takes hi.x, lo.y and hi.z.
        for (int i = 0; i < 8; ++i) {
            glm::vec4 c = m * glm::vec4((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z, 1);
            // Compares against w instead of dividing by it, so corners behind the camera are
            // judged correctly.
            out[0] += c.x < -c.w;
            out[1] += c.x > c.w;
            out[2] += c.y < -c.w;
            out[3] += c.y > c.w;
            out[4] += c.z < -c.w;
            out[5] += c.z > c.w;
        }
        // A large box near a corner of the view may pass although it is out of sight, which costs
        // a draw but loses nothing.
        for (int k : out)
            if (k == 8) return false;
        return true;
    }

    // Draws one mesh with its material. The surface program must be in use with the camera's
    // uniforms set, and the caller chooses the blend state.
    void draw_item(const Item& it) {
        const Material& mat = *it.r->material;
        GpuMesh& g = upload_mesh(it.r->mesh);
        // Zero when the mesh has no valid triangle.
        if (!g.count) return;
        if (mat.double_sided) glDisable(GL_CULL_FACE);
        else glEnable(GL_CULL_FACE);
        // The inverse transpose keeps normals perpendicular under uneven scale: where x is
        // stretched by 2, a normal's x is halved.
        glm::mat3 nm = glm::inverseTranspose(glm::mat3(it.model));
        glUniformMatrix4fv(surface_["u_model"], 1, GL_FALSE, glm::value_ptr(it.model));
        glUniformMatrix3fv(surface_["u_normal_mat"], 1, GL_FALSE, glm::value_ptr(nm));
        glUniform2fv(surface_["u_uv_scale"], 1, glm::value_ptr(mat.texture_scale));
        glm::vec4 c = mat.color();
        glUniform4fv(surface_["u_color"], 1, glm::value_ptr(c));
        // Alpha acts as the strength of the emission.
        glm::vec3 e = glm::vec3(mat.emission) * mat.emission.a;
        glUniform3fv(surface_["u_emission"], 1, glm::value_ptr(e));
        glUniform1i(surface_["u_lit"], mat.lit ? 1 : 0);
        if (mat.texture) {
            glBindTexture(GL_TEXTURE_2D, upload_texture(*mat.texture).tex);
            glUniform1i(surface_["u_use_tex"], 1);
        } else {
            glBindTexture(GL_TEXTURE_2D, white_);
            glUniform1i(surface_["u_use_tex"], 0);
        }
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        ++stats_->draw_calls;
        stats_->triangles += g.count / 3;
    }

    // Builds camera-facing quads for each particle system on the CPU and draws each system with
    // one call. Depth is tested but not written. r is the camera's drawn rotation, and mask its
    // culling mask.
    void draw_particles(const glm::quat& r, const Scene& s, const glm::mat4& vp, glm::vec3 eye, uint32_t mask) {
        if (s.particles.empty()) return;
        glm::vec3 right = r * glm::vec3(1, 0, 0), up = r * glm::vec3(0, 1, 0);
        glUseProgram(particle_.id);
        glUniformMatrix4fv(particle_["u_view_proj"], 1, GL_FALSE, glm::value_ptr(vp));
        glUniform1i(particle_["u_tex"], 0);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glBindVertexArray(pvao_);
        glBindBuffer(GL_ARRAY_BUFFER, pvbo_);
        for (ParticleSystem* ps : s.particles) {
            if (!(mask & (1u << ps->object().layer()))) continue;
            glm::mat4 to_world = ps->world_space ? glm::mat4(1.0f) : SmoothMotion::drawn_matrix(ps->transform());
            // Emptied but not freed, so its memory serves the next system and the next frame.
            verts_.clear();
            for (const Particle& p : ps->particles()) {
                glm::vec3 c = glm::vec3(to_world * glm::vec4(p.position, 1));
                // Half the size, since the corners lie on both sides of the centre.
                float size = ps->size_of(p) * 0.5f;
                glm::vec4 col = ps->color_of(p);
                glm::vec3 ax = right * size, ay = up * size;
                // Nearly still particles stay plain squares, as a zero velocity cannot be
                // normalized.
                if (ps->stretch && glm::length(p.velocity) > 1e-4f) {
                    // Streaks: long along the velocity, thin across it, facing the camera.
                    glm::vec3 v = glm::mat3(to_world) * p.velocity;
                    // Half the streak's length: at speed 10 with a half size of 0.1 it is 0.4 +
                    // 0.1 = 0.5, so the streak is 1 long and 0.05 wide.
                    glm::vec3 along = v * 0.04f + glm::normalize(v) * size;
                    glm::vec3 side = glm::cross(glm::normalize(v), glm::normalize(c - eye));
                    // A particle flying straight towards or away from the eye has no sideways
                    // direction, and normalizing a zero vector would give NaN.
                    if (glm::length(side) < 1e-4f) side = right;
                    ax = glm::normalize(side) * size * 0.25f;
                    ay = along;
                }
                // The lower corners take v = 1, because uv (0, 0) is the top-left of a picture.
                ParticleVertex a{c - ax - ay, {0, 1}, col}, b{c - ax + ay, {0, 0}, col};
                ParticleVertex d{c + ax + ay, {1, 0}, col}, e{c + ax - ay, {1, 1}, col};
                // Two triangles that share the diagonal a to d; face culling is off, so their
                // winding does not matter.
                verts_.insert(verts_.end(), {a, b, d, a, d, e});
            }
            if (verts_.empty()) continue;
            if (ps->additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            if (ps->texture) {
                glBindTexture(GL_TEXTURE_2D, upload_texture(*ps->texture).tex);
                glUniform1i(particle_["u_use_tex"], 1);
            } else {
                glBindTexture(GL_TEXTURE_2D, white_);
                glUniform1i(particle_["u_use_tex"], 0);
            }
            // Replaces the whole buffer, so its size follows the current system.
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts_.size() * sizeof(ParticleVertex)), verts_.data(), GL_STREAM_DRAW);
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts_.size()));
            ++stats_->draw_calls;
            // Six vertices make one particle.
            stats_->particles += int(verts_.size() / 6);
        }
        glUseProgram(surface_.id);
    }

    // The square around the eye that shadows fall in, seen along the first directional light;
    // false (and nothing drawn) when nothing there casts one.
    bool draw_shadow_map(const Scene& s, glm::vec3 eye, glm::vec3 fwd, uint32_t mask) {
        if (!RenderSettings::shadows() || s.dir_dirs.empty() || s.casters.empty()) return false;
        const glm::vec3 l = s.dir_dirs[0];
        const float reach = QualityTunables::shadow_reach, depth = QualityTunables::shadow_depth;
        const int size = QualityTunables::shadow_map_size;
        // More of the square lies ahead of the eye than behind it.
        const glm::vec3 centre = eye + fwd * (reach * 0.5f);
        const glm::vec3 up = std::abs(l.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        const glm::mat4 turn = glm::lookAt(glm::vec3(0), l, up);
        // Whole texels: the square moves with the eye in texel steps, so shadow edges hold
        // still instead of crawling as the soldier walks.
        glm::vec3 c = glm::vec3(turn * glm::vec4(centre, 1));
        const float texel = 2.0f * reach / float(size);
        c.x = std::floor(c.x / texel) * texel;
        c.y = std::floor(c.y / texel) * texel;
        const glm::mat4 proj = glm::ortho(c.x - reach, c.x + reach, c.y - reach, c.y + reach, -c.z - depth, -c.z + depth);
        shadow_vp_ = proj * turn;

        casting_.clear();
        for (MeshRenderer* r : s.casters) {
            if (!(mask & (1u << r->object().layer())) || blended(*r->material)) continue;
            glm::mat4 model = SmoothMotion::drawn_matrix(r->transform());
            if (visible(shadow_vp_, model, r->mesh->bounds_min(), r->mesh->bounds_max())) casting_.push_back({r, model, 0});
        }
        if (casting_.empty()) return false;
        if (!ensure_shadow_map()) return false;
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, size, size);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        // Both faces: the thin legs are open meshes; the slope-scaled offset keeps lit faces
        // off their own shadow without lifting the shadow off the ground.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(depth_.id);
        glUniformMatrix4fv(depth_["u_view_proj"], 1, GL_FALSE, glm::value_ptr(shadow_vp_));
        for (const Item& it : casting_) {
            GpuMesh& g = upload_mesh(it.r->mesh);
            if (!g.count) continue;
            glUniformMatrix4fv(depth_["u_model"], 1, GL_FALSE, glm::value_ptr(it.model));
            glBindVertexArray(g.vao);
            glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
            ++stats_->draw_calls;
            stats_->triangles += g.count / 3;
            ++stats_->shadow_casters;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindVertexArray(0);
        return true;
    }

    static GLuint make_depth_texture(int size) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        // A lit 1x1 texture reads depth 1: nothing stands in front of anything.
        const uint32_t far_depth = 0xffffffffu;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     size == 1 ? &far_depth : nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        return t;
    }

    // Made the first time shadows are drawn: weaker qualities never pay its memory.
    bool ensure_shadow_map() {
        if (shadow_fbo_) return true;
        if (shadows_broken_) return false;
        // Linked here, not at start: the first frame of a weaker quality never waits for it.
        depth_.id = link(shaders::depth_vs, shaders::depth_fs, "depth");
        if (!depth_.id) {
            shadows_broken_ = true;
            return false;
        }
        shadow_tex_ = make_depth_texture(QualityTunables::shadow_map_size);
        glGenFramebuffers(1, &shadow_fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex_, 0);
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            core::log_warning("renderer", "no shadow map on this driver; drawing without shadows");
            free_shadow_map();
            shadows_broken_ = true;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        return !shadows_broken_;
    }

    void free_shadow_map() {
        if (shadow_fbo_) glDeleteFramebuffers(1, &shadow_fbo_);
        if (shadow_tex_) glDeleteTextures(1, &shadow_tex_);
        shadow_fbo_ = shadow_tex_ = 0;
    }

    // The 3D pass's surface this frame: the back buffer, or on low quality a smaller target.
    void choose_scene_target() {
        sw_ = RenderSettings::scene_size(fw_);
        sh_ = RenderSettings::scene_size(fh_);
        if ((sw_ == fw_ && sh_ == fh_) || !ensure_scene_target(sw_, sh_)) {
            if (scene_fbo_) free_scene_target();
            sw_ = fw_;
            sh_ = fh_;
            screen_ = fbo_;
            return;
        }
        screen_ = scene_fbo_;
    }

    bool ensure_scene_target(int w, int h) {
        if (scene_fbo_ && scene_w_ == w && scene_h_ == h) return true;
        free_scene_target();
        glGenTextures(1, &scene_color_);
        glBindTexture(GL_TEXTURE_2D, scene_color_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenRenderbuffers(1, &scene_depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, scene_depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glGenFramebuffers(1, &scene_fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scene_color_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, scene_depth_);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        if (!ok) {
            core::log_warning("renderer", "no smaller scene target on this driver; drawing at full size");
            free_scene_target();
            return false;
        }
        scene_w_ = w;
        scene_h_ = h;
        return true;
    }

    void free_scene_target() {
        if (scene_fbo_) glDeleteFramebuffers(1, &scene_fbo_);
        if (scene_depth_) glDeleteRenderbuffers(1, &scene_depth_);
        if (scene_color_) glDeleteTextures(1, &scene_color_);
        scene_fbo_ = scene_depth_ = scene_color_ = 0;
        scene_w_ = scene_h_ = 0;
    }

    // Follows the window's size, at least 1 x 1 so a window without area still gives valid sizes.
    // A change clears drawn_, since the earlier picture no longer fits; there is nothing to
    // allocate, so it always returns true.
    bool ensure_frame(int w, int h) {
        w = std::max(1, w);
        h = std::max(1, h);
        if (w == fw_ && h == fh_) return true;
        fw_ = w;
        fh_ = h;
        drawn_ = false;
        return true;
    }

    Window& window_;
    Program surface_, particle_, depth_;
    GLuint pvao_ = 0, pvbo_ = 0, white_ = 0;
    const GLuint fbo_ = 0;  // the window's own frame buffer
    int fw_ = 0, fh_ = 0;
    // The screen cameras' surface this frame (fbo_ or the smaller scene target) and its size.
    GLuint screen_ = 0;
    int sw_ = 0, sh_ = 0;
    GLuint scene_fbo_ = 0, scene_color_ = 0, scene_depth_ = 0;
    int scene_w_ = 0, scene_h_ = 0;
    GLuint shadow_fbo_ = 0, shadow_tex_ = 0, no_shadow_ = 0;
    bool shadows_broken_ = false;
    glm::mat4 shadow_vp_{1.0f};
    std::vector<Item> casting_;
    bool drawn_ = false;
    std::vector<ParticleVertex> verts_;
    // The caller's counters, set at the start of draw() and used only while it runs.
    RenderStats* stats_ = nullptr;
};

}  // namespace

namespace gpu {
uint32_t texture_name(const Texture& t) {
    if (!g_available) return 0;
    return upload_texture(t).tex;
}
bool available() { return g_available; }
uint32_t gui_program() {
    if (!g_available) return 0;
    if (!g_gui_program && !g_gui_failed) {
        g_gui_program = link(shaders::gui_vs, shaders::gui_fs, "gui");
        g_gui_failed = !g_gui_program;
    }
    return g_gui_program;
}
}  // namespace gpu

// Returns null when the shaders fail to build; the half-made renderer is destroyed on the way out
// and resets the shared state.
std::unique_ptr<RenderBackend> make_gl_backend(Window& window) {
    auto r = std::make_unique<GlRenderer>(window);
    if (!r->init()) {
        core::log_error("renderer", "OpenGL renderer not available; drawing nothing");
        return nullptr;
    }
    return r;
}

}  // namespace aranea::render
