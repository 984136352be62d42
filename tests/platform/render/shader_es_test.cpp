// Every shader also compiles as GL ES 3.00 (the phone build) and as desktop GL 3.30, checked
// with the reference compiler so no phone is needed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/render/shaders.h"

namespace fs = std::filesystem;
namespace shaders = aranea::render::shaders;

namespace {

class ShaderCheck : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v glslangValidator >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "glslangValidator not installed (glslang-tools)";
        std::random_device rd;
        dir = fs::temp_directory_path() / ("aranea-shaders-" + std::to_string(rd()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    // Exit status of the compiler on header + body; its messages land in `log`.
    int compile(const std::string& name, bool vertex, const std::string& header, const std::string& body) {
        fs::path src = dir / (name + (vertex ? ".vert" : ".frag"));
        std::ofstream(src) << header << body;
        fs::path out = dir / (name + ".log");
        int rc = std::system(("glslangValidator '" + src.string() + "' > '" + out.string() + "' 2>&1").c_str());
        std::ifstream in(out);
        log.assign(std::istreambuf_iterator<char>(in), {});
        return rc;
    }
    fs::path dir;
    std::string log;
};

TEST_F(ShaderCheck, EveryShaderCompilesForPhonesAndDesktops) {
    int n = 0;
    for (const shaders::Source& s : shaders::all) {
        const std::string name = std::string(s.name) + "_" + std::to_string(n++);
        EXPECT_EQ(compile(name + "_es", s.vertex, shaders::es_header, s.body), 0) << s.name << " (ES 3.00)\n" << log;
        EXPECT_EQ(compile(name + "_gl", s.vertex, shaders::desktop_header, s.body), 0) << s.name << " (GL 3.30)\n" << log;
    }
    EXPECT_GE(n, 4);
}

TEST_F(ShaderCheck, WhatDesktopsForgiveButPhonesRefuseIsCaught) {
    // An int where ES wants a float: accepted by some desktop drivers, refused by ES 3.00.
    const char* body = "out vec4 frag;\nvoid main() { float x = 1; frag = vec4(x); }\n";
    EXPECT_NE(compile("loose", false, shaders::es_header, body), 0) << log;
}

}  // namespace
