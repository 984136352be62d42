// A state-stream record: typed values written in order by the owner, read in the same order.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace aranea::net {

// Appends typed values; each carries a one-byte tag so a reader notices a mismatched order.
class StreamWriter {
public:
    StreamWriter() { bytes_.reserve(128); }  // a soldier's record fits without regrowing
    void write(std::int32_t v);
    void write(float v);
    void write(bool v);
    void write(const glm::vec3& v);
    void write(const glm::quat& q);
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    void clear() { bytes_.clear(); }
private:
    std::vector<std::uint8_t> bytes_;
};

// Reads values back in writing order; a wrong type or a short record sets failed() and yields
// zeroes (identity for quaternions) so a bad record never crashes its reader.
class StreamReader {
public:
    explicit StreamReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::int32_t read_int();
    float read_float();
    bool read_bool();
    glm::vec3 read_vec3();
    glm::quat read_quat();
    bool failed() const { return failed_; }
    bool at_end() const { return pos_ == bytes_.size(); }
private:
    bool take(std::uint8_t tag, void* out, std::size_t n);
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace aranea::net
