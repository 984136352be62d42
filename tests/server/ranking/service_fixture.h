// Test support: the ranking service on loopback over a real store (SQLite file or PostgreSQL).
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/http/response.h"
#include "server/ranking/pg_scratch.h"
#include "server/ranking/ranking_entry.h"
#include "server/ranking/ranking_service.h"

namespace aranea::test {

enum class StoreKind { sqlite, postgres };
std::string store_name(const ::testing::TestParamInfo<StoreKind>& info);

// A database for one test: a temp SQLite file, or a fresh schema of the test cluster.
class ScratchDb {
public:
    explicit ScratchDb(StoreKind kind);
    ~ScratchDb();
    bool available() const { return !address_.empty(); }
    const std::string& address() const { return address_; }   // the --db value
    const std::string& why() const { return why_; }
    PgScratch* pg() { return pg_.get(); }
private:
    std::string address_;
    std::string why_;
    std::string file_;
    std::unique_ptr<PgScratch> pg_;
};

// Options for tests of everything but the limits: no request budget, refusals answered at once,
// and every download after a change sees it (the limits, the refusal delay and the rebuild
// interval have tests of their own).
ranking_server::ServiceOptions unlimited_options();

// One running service; requests go through the game's own client code.
class ServiceUnderTest {
public:
    ServiceUnderTest() = default;
    ~ServiceUnderTest() { if (service) service->stop(); }
    // Opens the store at address and starts on 127.0.0.1:0; a failure message or empty.
    std::string start(const std::string& address, bool keep_log = false,
                      ranking_server::ServiceOptions options = unlimited_options());

    std::string url(const std::string& path_and_query) const;
    http::Response get(const std::string& path_and_query) const;
    std::string body(const std::string& path_and_query) const;   // "<no answer: ...>" on failure

    // The four requests with percent-encoded values, as the game sends them; a non-empty secret
    // goes as the install's extra parameter.
    std::string register_name(const std::string& name, const std::string& secret = {}) const;
    std::string rename(const std::string& name, const std::string& name_new, const std::string& secret = {}) const;
    std::string upload(const std::string& name, long points, long avatar, long trophies, long zone,
                       const std::string& secret = {}) const;
    std::string download() const;

    // One raw request (its whole text) on a new connection; everything read until the server
    // closes it or 10 s pass. Empty when nothing could be sent.
    std::string exchange(const std::string& request) const;

    std::vector<std::string> log_lines() const;

    std::unique_ptr<ranking_server::RankingService> service;
    int port = 0;

private:
    mutable std::mutex log_mutex_;
    std::vector<std::string> log_;
};

// Status code, headers (lower-case names, the last of each) and body of one raw answer.
struct Answer {
    int status = 0;
    std::map<std::string, std::string> headers;
    std::string body;
};
Answer parse(const std::string& raw);

// The download read as the game reads it: backslash escapes replaced, then JSON. Integers may
// be numbers or digit strings. Fails the test (and returns empty) on a body that is no document.
std::vector<ranking_server::Entry> read_document(const std::string& body);

}  // namespace aranea::test
