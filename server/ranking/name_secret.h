// Who owns a nickname: the install's secret, kept by the service only as a salted digest.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace aranea::ranking_server {

// What the store keeps for a bound name; both empty: the name is bound to nobody.
struct Credential {
    std::string salt;     // 32 hex digits, random per name
    std::string digest;   // hex SHA-256 of salt bytes followed by the secret
    bool bound() const { return !digest.empty(); }
};

// A secret as the game sends it: 16 to 128 characters of letters, digits, '-' and '_'.
bool is_valid_secret(std::string_view secret);

// A new random salt and the digest of secret; nullopt when no random bytes can be had.
std::optional<Credential> make_credential(std::string_view secret);

// True when secret is the one the credential was made from (compared in constant time).
bool secret_matches(const Credential& stored, std::string_view secret);

}  // namespace aranea::ranking_server
