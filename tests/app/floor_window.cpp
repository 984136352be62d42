// The least a first frame of the game must do: the bare window, the game's programs from the
// stored-binary cache (the two scene programs and one like the UI's), one draw with each and
// one swap. Timed beside bare_window and `aranea --quit-after 0`; not a test.
// usage: floor_window DATA_DIR (its shadercache is filled on the first run)
#include <SDL2/SDL.h>
#include <GL/glew.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include <string>

#include "platform/core/files.h"
#include "platform/render/program_cache.h"
#include "platform/render/shaders.h"

namespace {

const char* ui_vs = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_proj;
out vec2 v_uv;
out vec4 v_color;
void main() { v_uv = a_uv; v_color = a_color; gl_Position = u_proj * vec4(a_pos, 0.0, 1.0); }
)";
const char* ui_fs = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
layout(location = 0) out vec4 frag;
void main() { frag = v_color * texture(u_tex, v_uv); }
)";

}  // namespace

// The wall clock after the first swap, for scripts/bench_first_frame (as the game writes it).
static void mark_first_present() {
    const char* path = std::getenv("ARANEA_FIRST_FRAME_MARK");
    if (!path || !*path) return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    if (std::FILE* f = std::fopen(path, "w")) {
        std::fprintf(f, "%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
        std::fclose(f);
    }
}

int main(int argc, char** argv) {
    if (argc > 1) aranea::core::DataDir::set(argv[1]);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* w = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                     SDL_WINDOW_OPENGL);
    if (!w) return 1;
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) return 1;
    glewExperimental = GL_TRUE;
    glewInit();
    SDL_GL_SetSwapInterval(1);
    const std::string h = aranea::render::shaders::desktop_header;
    aranea::render::ProgramCache cache;
    const GLuint programs[] = {
        cache.program("surface", h + aranea::render::shaders::surface_vs, h + aranea::render::shaders::surface_fs),
        cache.program("particle", h + aranea::render::shaders::particle_vs, h + aranea::render::shaders::particle_fs),
        cache.program("floor-ui", h + ui_vs, h + ui_fs),
    };
    // One triangle, the same bytes read by every program's first attributes.
    const float tri[] = {-1, -1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1,  //
                         1, -1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1,   //
                         0, 1, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1};
    GLuint vao = 0, vbo = 0, tex = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
    for (GLuint a = 0; a < 4; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 12 * sizeof(float), reinterpret_cast<void*>(a * 3 * sizeof(float)));
    }
    const uint32_t white = 0xffffffffu;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (GLuint p : programs) {
        if (!p) return 1;
        glUseProgram(p);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    SDL_GL_SwapWindow(w);
    mark_first_present();
    for (GLuint p : programs) glDeleteProgram(p);
    glDeleteTextures(1, &tex);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    SDL_GL_DeleteContext(c);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
