// Linked shader programs kept on disk where the driver can hand them out as binaries, so a
// start with a warm cache skips compiling and linking. Needs a current GL context.
#pragma once
#include <cstdint>
#include <string>

namespace aranea::render {

struct ProgramCacheStats {
    int loaded = 0;  // programs taken from their stored binary
    int built = 0;   // programs compiled and linked (and stored when the driver allows)
};

class ProgramCache {
public:
    // dir: where the binaries live; empty: "<data dir>/shadercache" when the program chose a
    // data directory, else no storing at all.
    explicit ProgramCache(std::string dir = {});
    // A linked program of these complete sources (0 on a compile or link failure, logged).
    // A stored binary is used only when its sources, driver and version match and the driver
    // accepts it; otherwise the program is built and the binary replaced.
    unsigned program(const std::string& name, const std::string& vertex, const std::string& fragment);
    // Counts since the process started, over every cache.
    static ProgramCacheStats stats();

private:
    std::string dir_;
};

}  // namespace aranea::render
