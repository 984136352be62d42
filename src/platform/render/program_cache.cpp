#include "platform/render/program_cache.h"

#include <cstring>

#include <GL/glew.h>

#include "platform/core/files.h"
#include "platform/core/log.h"

namespace aranea::render {
namespace {

constexpr const char* where = "render shader";
constexpr uint32_t file_magic = 0x42505241;  // "ARPB"
constexpr uint32_t file_version = 1;

ProgramCacheStats g_stats;

struct Header {
    uint32_t magic, version, format, reserved;
    uint64_t key, size, digest;
};

uint64_t fnv(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
uint64_t fnv(const std::string& s, uint64_t h) { return fnv(s.data(), s.size() + 1, h); }

std::string gl_string(GLenum what) {
    const auto* s = reinterpret_cast<const char*>(glGetString(what));
    return s ? s : "";
}

bool binaries_offered() {
    if (!(GLEW_VERSION_4_1 || GLEW_ARB_get_program_binary)) return false;
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    return formats > 0;
}

GLuint compile(GLenum kind, const std::string& src, const std::string& what) {
    GLuint s = glCreateShader(kind);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        core::log_error(where, what + ": " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

bool linked(GLuint p) {
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    return ok != 0;
}

}  // namespace

ProgramCache::ProgramCache(std::string dir) : dir_(std::move(dir)) {
    if (dir_.empty() && core::DataDir::chosen()) dir_ = core::DataDir::path() + "/shadercache";
}

ProgramCacheStats ProgramCache::stats() { return g_stats; }

unsigned ProgramCache::program(const std::string& name, const std::string& vs, const std::string& fs) {
    const bool store = !dir_.empty() && binaries_offered();
    // The driver's identity is part of the key: a binary from another driver or version is
    // never offered to this one.
    const uint64_t key = fnv(gl_string(GL_VERSION), fnv(gl_string(GL_RENDERER), fnv(gl_string(GL_VENDOR), fnv(fs, fnv(vs, 0)))));
    const std::string path = dir_ + "/" + name + ".bin";
    if (store) {
        if (auto bytes = core::read_file(path)) {
            Header h{};
            const char* why = nullptr;
            if (bytes->size() < sizeof h) why = "shorter than its header";
            else {
                std::memcpy(&h, bytes->data(), sizeof h);
                const char* body = bytes->data() + sizeof h;
                const size_t n = bytes->size() - sizeof h;
                if (h.magic != file_magic || h.version != file_version) why = "not a program file of this version";
                else if (h.key != key) why = nullptr;  // other sources or driver: quietly rebuilt
                else if (h.size != n || h.digest != fnv(body, n)) why = "damaged";
                else {
                    GLuint p = glCreateProgram();
                    glProgramBinary(p, GLenum(h.format), body, GLsizei(n));
                    if (linked(p)) {
                        ++g_stats.loaded;
                        return p;
                    }
                    glDeleteProgram(p);
                    why = "refused by the driver";
                }
            }
            if (why) core::log_warning(where, path + ": stored program ignored, " + why);
        }
    }

    GLuint v = compile(GL_VERTEX_SHADER, vs, name + " vertex");
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, name + " fragment");
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    if (store) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    if (!linked(p)) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        core::log_error(where, name + " link: " + log);
        glDeleteProgram(p);
        return 0;
    }
    ++g_stats.built;
    if (!store) return p;
    GLint length = 0;
    glGetProgramiv(p, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return p;
    std::string file(sizeof(Header) + size_t(length), '\0');
    GLenum format = 0;
    GLsizei got = 0;
    glGetProgramBinary(p, length, &got, &format, file.data() + sizeof(Header));
    if (got <= 0) return p;
    file.resize(sizeof(Header) + size_t(got));
    Header h{file_magic, file_version, uint32_t(format), 0, key, uint64_t(got), fnv(file.data() + sizeof(Header), size_t(got))};
    std::memcpy(file.data(), &h, sizeof h);
    if (!core::make_directories(dir_)) core::log_warning(where, dir_ + ": cannot create the program cache");
    else if (auto st = core::write_file_atomic(path, file); !st) core::log_warning(where, path + ": not stored, " + st.why());
    return p;
}

}  // namespace aranea::render
