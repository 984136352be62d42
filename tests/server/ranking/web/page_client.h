// Test support: raw HTTP answers of the ranking pages (status, headers, body) and a seeded service.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "server/ranking/ranking_entry.h"
#include "server/ranking/service_fixture.h"

namespace aranea::test {

struct PageAnswer {
    int status = 0;
    std::map<std::string, std::string> headers;   // names in lower case
    std::string body;                             // as sent (gzip when the answer says so)
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// One GET of path with the extra request header lines ("Name: value"), on its own connection.
PageAnswer fetch(const ServiceUnderTest& svc, const std::string& path, const std::vector<std::string>& extra = {});

// The bytes of a gzip stream inflated; empty on a broken stream.
std::string gunzip(const std::string& z);

// Every entry written straight into the service's store, in order (registration order).
void seed(ServiceUnderTest& svc, const std::vector<ranking_server::Entry>& entries);

// An entry with points and trophies in zone 1 only.
ranking_server::Entry player(const std::string& name, int64_t points, int64_t trophies = 0, int64_t avatar = 1);

// Occurrences of needle in hay.
size_t count_of(const std::string& hay, const std::string& needle);

}  // namespace aranea::test
