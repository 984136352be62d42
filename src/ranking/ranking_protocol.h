// The ranking service's requests as the game sends them, and how their short answers read.
#pragma once
#include <string>
#include <string_view>

#include "platform/http/response.h"

namespace aranea::ranking {

// Every path lies under this folder of the service's base address.
inline constexpr std::string_view kDownloadPath = "/wp-vrk/getrankingt.php";
inline constexpr std::string_view kUploadPath = "/wp-vrk/ranking.php";
inline constexpr std::string_view kRegisterPath = "/wp-vrk/rankingreg.php";
inline constexpr std::string_view kRenamePath = "/wp-vrk/rankingmod.php";

// The configured base address ("ranking_url"), without trailing slashes; empty when unset.
std::string base_address();
// Bound of the blocking download ("ranking_timeout_ms"), milliseconds.
long download_timeout_ms();

// Full addresses; every value is percent-encoded as UTF-8 so that "&", "=", "#", "%", "+"
// and spaces reach the service as typed. A non-empty secret (the install's, see
// Preferences::install_secret) goes last as "clave": it binds the name to this install.
std::string download_url(std::string_view base);
std::string register_url(std::string_view base, std::string_view name, std::string_view secret = {});
std::string rename_url(std::string_view base, std::string_view name, std::string_view namenew,
                       std::string_view secret = {});

// The score upload of one zone, the secret last as above.
std::string upload_url(std::string_view base, std::string_view name, long puntos, long avatar, long cofres,
                       long campo, std::string_view secret = {});

// Whether the secret may travel to base: over https, or plain http to this machine only. Anyone
// who reads one request in clear owns the name, so elsewhere it is never sent (the name then
// stays bound to nobody) and the game warns once.
bool may_send_secret(std::string_view base);

// The parameter that carries the install's secret ("&clave=..."); empty for an empty secret or
// a base the secret may not travel to (see may_send_secret).
std::string secret_param(std::string_view base, std::string_view secret);

// Result code of a nickname request: 1 accepted, 2 name taken, 3 not performed, 0 for a
// network failure or any other body (compared whole, exactly; an error status with body "1"
// still reads 1, since the body decides).
int nickname_answer(const http::Response& r);

// The download answer "false" (exactly) means there is no ranking to give.
inline bool is_no_ranking(std::string_view body) { return body == "false"; }

}  // namespace aranea::ranking
