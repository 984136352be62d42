// The shipped test zone's text, for the zone tests.
#pragma once
#include <stdexcept>
#include <string>

#include "platform/core/files.h"

namespace aranea::zone::test {

inline const std::string& test_zone_text() {
    static std::string text = [] {
        auto t = core::read_file(std::string(ARANEA_ASSET_SOURCE) + "/zones/test.zone.json");
        if (!t) throw std::runtime_error("assets/zones/test.zone.json missing");
        return *t;
    }();
    return text;
}

}  // namespace aranea::zone::test
