// Test support: a loopback HTTP server that answers the ranking download with a body the test
// sets (bodies the real service never sends: "False", broken documents), and /health with "ok".
#pragma once
#include <memory>
#include <string>

namespace aranea::test {

class ScriptedRanking {
public:
    ScriptedRanking();
    ~ScriptedRanking();
    bool start();
    std::string base() const;
    void set_download_body(const std::string& body);
    int downloads() const;
private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace aranea::test
