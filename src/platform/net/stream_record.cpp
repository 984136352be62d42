/*
 * Turns typed values into a flat run of tag byte plus raw value bytes, and back again. Writes
 * append through one helper, and reads go through take(), which checks the tag and the remaining
 * length before copying. The two sides hold together only if reads follow the order and types of
 * the writes.
 */
#include "platform/net/stream_record.h"

#include <cstring>

namespace aranea::net {
namespace {
enum Tag : std::uint8_t { kInt = 1, kFloat = 2, kBool = 3, kVec3 = 4, kQuat = 5 };

void put(std::vector<std::uint8_t>& out, std::uint8_t tag, const void* p, std::size_t n) {
    out.push_back(tag);
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}
}  // namespace

void StreamWriter::write(std::int32_t v) { put(bytes_, kInt, &v, sizeof v); }
void StreamWriter::write(float v) { put(bytes_, kFloat, &v, sizeof v); }
void StreamWriter::write(bool v) {
    std::uint8_t b = v ? 1 : 0;
    put(bytes_, kBool, &b, 1);
}
void StreamWriter::write(const glm::vec3& v) {
    float f[3] = {v.x, v.y, v.z};
    put(bytes_, kVec3, f, sizeof f);
}
void StreamWriter::write(const glm::quat& q) {
    // Scalar part first, matching the argument order of the glm::quat constructor that read_quat()
    // uses.
    float f[4] = {q.w, q.x, q.y, q.z};
    put(bytes_, kQuat, f, sizeof f);
}

// Failure is sticky: after one mismatch every later read fails too, and neither pos_ nor `out` is
// touched. A vec3 needs 1 + 12 = 13 bytes left.
bool StreamReader::take(std::uint8_t tag, void* out, std::size_t n) {
    if (failed_ || pos_ + 1 + n > bytes_.size() || bytes_[pos_] != tag) {
        failed_ = true;
        return false;
    }
    std::memcpy(out, bytes_.data() + pos_ + 1, n);
    pos_ += 1 + n;
    return true;
}

std::int32_t StreamReader::read_int() {
    std::int32_t v = 0;
    return take(kInt, &v, sizeof v) ? v : 0;
}
float StreamReader::read_float() {
    float v = 0;
    return take(kFloat, &v, sizeof v) ? v : 0.0f;
}
bool StreamReader::read_bool() {
    std::uint8_t b = 0;
    return take(kBool, &b, 1) ? b != 0 : false;
}
glm::vec3 StreamReader::read_vec3() {
    float f[3] = {0, 0, 0};
    return take(kVec3, f, sizeof f) ? glm::vec3(f[0], f[1], f[2]) : glm::vec3(0.0f);
}
glm::quat StreamReader::read_quat() {
    float f[4] = {1, 0, 0, 0};
    return take(kQuat, f, sizeof f) ? glm::quat(f[0], f[1], f[2], f[3]) : glm::quat(1, 0, 0, 0);
}

}  // namespace aranea::net
