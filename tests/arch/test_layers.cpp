// Game code reaches the machine only through the engine layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Matches an include directive whose path starts with one of the listed prefixes, in quotes or
// angle brackets and with optional spaces. Case counts, and only the start of the path is
// compared. The static keeps one compiled pattern for all the lines scanned.
const std::regex& backend_include() {
    static const std::regex re(
        R"(^\s*#\s*include\s*[<"]\s*(SDL2?/|SDL[_.]|GL/|GLES|EGL/|epoxy/|bullet/|btBullet|Bullet|BulletCollision|BulletDynamics|LinearMath|recastnavigation/|Recast|Detour|DetourCrowd|enet/|curl/|imgui|httplib|sqlite3|libpq|postgresql/|stb_|stb/))");
    return re;
}

// Walks the directory recursively and returns one "path:line: text" entry per forbidden include. A
// missing directory gives an empty list, the same as a folder with no matches.
std::vector<std::string> offenders(const fs::path& dir) {
    std::vector<std::string> out;
    if (!fs::exists(dir)) return out;
    for (auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        auto ext = e.path().extension().string();
        if (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".cc") continue;
        std::ifstream in(e.path());
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            if (std::regex_search(line, backend_include()))
                out.push_back(e.path().string() + ":" + std::to_string(n) + ": " + line);
        }
    }
    return out;
}

TEST(Layers, GameFoldersIncludeNoBackendHeaders) {
    const fs::path src = fs::path(ARANEA_SOURCE_ROOT) / "src";
    // Without this, a wrong source root would make the directory iterator throw instead of giving
    // a clear failure.
    ASSERT_TRUE(fs::exists(src));
    std::vector<std::string> bad;
    for (auto& e : fs::directory_iterator(src)) {
        if (!e.is_directory()) continue;
        const std::string name = e.path().filename().string();
        // These two folders are the only exemptions; a new folder under src is scanned without
        // being registered here.
        if (name == "platform" || name == "app") continue;
        auto found = offenders(e.path());
        bad.insert(bad.end(), found.begin(), found.end());
    }
    for (auto& b : bad) ADD_FAILURE() << b;
}

TEST(Layers, TheRuleCatchesABackendInclude) {
    // The scan itself must recognise the includes it exists to forbid.
    for (const char* line : {"#include <SDL2/SDL.h>", "#include <btBulletDynamicsCommon.h>",
                             "  #include \"imgui.h\"", "#include <curl/curl.h>", "#include <enet/enet.h>",
                             "#include <recastnavigation/DetourCrowd.h>", "#include <GL/glew.h>"})
        EXPECT_TRUE(std::regex_search(std::string(line), backend_include())) << line;
    // Near misses that must pass: glm/ is not GL/, and an engine header is reached by its
    // platform/ path.
    for (const char* line : {"#include \"platform/render/mesh.h\"", "#include <vector>", "#include <glm/glm.hpp>"})
        EXPECT_FALSE(std::regex_search(std::string(line), backend_include())) << line;
}

}  // namespace
