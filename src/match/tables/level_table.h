// The level tables: floor heights and item positions of a zone, and a spider's own positions.
#pragma once
#include <array>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string_view>

namespace aranea::match {

// Lists filled by leertablas; slots that no row fills stay at zero.
struct LevelTable {
    std::array<glm::vec2, 5> lev_pisos{};      // (lower, upper) height of each floor
    std::array<glm::vec3, 6> pos_botiquin{};   // medkit
    std::array<glm::vec3, 11> pos_esqueleto{}; // skeleton decoration
    std::array<glm::vec3, 8> pos_cofre{};      // trophy chest
    std::array<glm::vec3, 6> pos_mapa{};       // map item
    int num_pisos = 0;
    int num_botiquin = 0;
    int num_esqueleto = 0;
    int num_cofre = 0;
    int num_mapa = 0;
};

// Positions filled by posiciones for one spider.
struct SpiderPositions {
    std::array<glm::vec3, 4> pos_arana{};
    int num_arana = 0;
};

// Reads the rows of zone key (field 0 equal to key as whole text) from the table text.
// Lines end in LF or CRLF; fields are separated by ';'. A row beyond its list's capacity,
// with too few fields or with a field that is not a number is skipped with one warning naming
// table_name, the zone and the line number. Changes no locale.
LevelTable leertablas(std::string_view text, std::string_view key,
                      std::string_view table_name = "level table");

// Reads the rows of zone key whose field 1 is spider_name (case-sensitive), fields 3 to 5
// as x, y, z, with the same rules as leertablas.
SpiderPositions posiciones(std::string_view text, std::string_view key, std::string_view spider_name,
                           std::string_view table_name = "level table");

}  // namespace aranea::match
