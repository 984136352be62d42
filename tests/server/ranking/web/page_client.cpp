#include "server/ranking/web/page_client.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace aranea::test {

PageAnswer fetch(const ServiceUnderTest& svc, const std::string& path, const std::vector<std::string>& extra) {
    std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (const auto& h : extra) req += h + "\r\n";
    req += "\r\n";
    std::string raw = svc.exchange(req);
    PageAnswer a;
    size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos || raw.compare(0, 9, "HTTP/1.1 ") != 0) {
        ADD_FAILURE() << "no HTTP answer for " << path << ": " << raw.substr(0, 200);
        return a;
    }
    a.status = std::atoi(raw.c_str() + 9);
    size_t at = raw.find("\r\n") + 2;
    while (at < end) {
        size_t eol = raw.find("\r\n", at);
        std::string line = raw.substr(at, eol - at);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            size_t v = line.find_first_not_of(' ', colon + 1);
            a.headers[name] = v == std::string::npos ? std::string() : line.substr(v);
        }
        at = eol + 2;
    }
    std::string body = raw.substr(end + 4);
    if (a.header("transfer-encoding") == "chunked") {
        std::string joined;
        size_t p = 0;
        for (;;) {
            size_t eol = body.find("\r\n", p);
            if (eol == std::string::npos) break;
            size_t n = std::stoul(body.substr(p, eol - p), nullptr, 16);
            if (n == 0) break;
            joined += body.substr(eol + 2, n);
            p = eol + 2 + n + 2;
        }
        body = joined;
    }
    a.body = body;
    return a;
}

std::string gunzip(const std::string& z) {
    z_stream s{};
    if (inflateInit2(&s, 16 + MAX_WBITS) != Z_OK) return {};
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data()));
    s.avail_in = static_cast<uInt>(z.size());
    std::string out;
    char buf[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        s.next_out = reinterpret_cast<Bytef*>(buf);
        s.avail_out = sizeof buf;
        rc = inflate(&s, Z_NO_FLUSH);
        out.append(buf, sizeof buf - s.avail_out);
    }
    inflateEnd(&s);
    return rc == Z_STREAM_END ? out : std::string();
}

void seed(ServiceUnderTest& svc, const std::vector<ranking_server::Entry>& entries) {
    auto& store = svc.service->store();
    for (const auto& e : entries) {
        ASSERT_EQ(store.register_name(e.name), ranking_server::NameOutcome::accepted) << e.name;
        for (int z = 0; z < ranking_server::kZones; ++z) {
            if (e.points[size_t(z)] == 0 && e.trophies[size_t(z)] == 0 && z > 0) continue;
            ranking_server::Upload u{e.name, z + 1, e.points[size_t(z)], e.trophies[size_t(z)], e.avatar};
            ASSERT_TRUE(store.upload(u)) << e.name;
        }
    }
}

ranking_server::Entry player(const std::string& name, int64_t points, int64_t trophies, int64_t avatar) {
    ranking_server::Entry e;
    e.name = name;
    e.points[0] = points;
    e.trophies[0] = trophies;
    e.avatar = avatar;
    return e;
}

size_t count_of(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
    return n;
}

}  // namespace aranea::test
