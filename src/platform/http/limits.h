// Tunables of the HTTP client, declared once with their defaults and units.
#pragma once
#include <cstddef>
#include <string>

namespace aranea::http {

// Blocking GET: it stalls the main thread, so it always has a bound (milliseconds).
inline constexpr long kDefaultBlockingTimeoutMs = 10000;
// Whole-transfer bound of an asynchronous GET (milliseconds).
inline constexpr long kDefaultAsyncTimeoutMs = 30000;
// Bound of the connection phase alone (milliseconds).
inline constexpr long kDefaultConnectTimeoutMs = 5000;
// A body longer than this ends the transfer as a failure (bytes); the ranking is far smaller.
inline constexpr size_t kMaxBodyBytes = 32u * 1024u * 1024u;

// What one GET may add to the plain request.
struct GetOptions {
    long timeout_ms = kDefaultAsyncTimeoutMs;   // whole transfer, connect included
    size_t max_body_bytes = kMaxBodyBytes;      // after decompression; past it the transfer fails
    // Past max_body_bytes the transfer stops and its first max_body_bytes are the body (the
    // response says truncated) instead of a failure.
    bool keep_prefix = false;
    bool accept_gzip = false;                   // ask for a compressed body (it arrives decoded)
    std::string if_none_match;                  // an entity tag: a current copy answers 304, no body
    // PEM file of certificates trusted for https besides the system's; empty: the config key
    // "ranking_ca_file" (the ranking is the game's one https peer), else the system's only.
    std::string ca_file;
};

}  // namespace aranea::http
