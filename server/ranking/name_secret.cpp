/*
 * Makes and checks the salted digests that bind a nickname to a secret. Making one draws a random
 * salt, hashes its raw bytes followed by the secret, and stores both as lowercase hex. Checking
 * decodes the stored salt, repeats the same hash and compares the hex digests. Neither step tests
 * the form of the secret; that is a separate check for the caller.
 */
#include "server/ranking/name_secret.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

namespace aranea::ranking_server {
namespace {

constexpr size_t kSaltBytes = 16;

// Two digits a byte, high half first: 0x3f becomes "3f". The 16 salt bytes give 32 digits.
std::string hex(const unsigned char* data, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 15];
    }
    return out;
}

// Reads back only what hex writes: uppercase digits, an odd length or other characters give
// nullopt.
std::optional<std::vector<unsigned char>> unhex(std::string_view s) {
    if (s.size() % 2) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::vector<unsigned char> out(s.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        int hi = nibble(s[2 * i]), lo = nibble(s[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return out;
}

// salt is the decoded bytes, not their hex text; both callers must keep to that or no stored
// digest would match again.
std::optional<std::string> digest_of(const std::vector<unsigned char>& salt, std::string_view secret) {
    std::vector<unsigned char> input(salt);
    input.insert(input.end(), secret.begin(), secret.end());
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(input.data(), input.size(), md, &len, EVP_sha256(), nullptr) != 1) return std::nullopt;
    return hex(md, len);
}

}  // namespace

// Explicit ranges keep the test independent of the locale, which isalnum would not be.
bool is_valid_secret(std::string_view secret) {
    if (secret.size() < 16 || secret.size() > 128) return false;
    for (char c : secret) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::optional<Credential> make_credential(std::string_view secret) {
    std::vector<unsigned char> salt(kSaltBytes);
    // Anything but 1 means the buffer cannot be relied on as random, so no credential is made from
    // it.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return std::nullopt;
    auto digest = digest_of(salt, secret);
    if (!digest) return std::nullopt;
    return Credential{hex(salt.data(), salt.size()), *digest};
}

bool secret_matches(const Credential& stored, std::string_view secret) {
    auto salt = unhex(stored.salt);
    // An unbound credential matches no secret, not even an empty one.
    if (!salt || !stored.bound()) return false;
    auto digest = digest_of(*salt, secret);
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must agree
    // first.
    if (!digest || digest->size() != stored.digest.size()) return false;
    return CRYPTO_memcmp(digest->data(), stored.digest.data(), digest->size()) == 0;
}

}  // namespace aranea::ranking_server
