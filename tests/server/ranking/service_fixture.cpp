#include "server/ranking/service_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/http/blocking_get.h"
#include "platform/http/encoding.h"

namespace aranea::test {

std::string store_name(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::sqlite ? "sqlite" : "postgres";
}

ScratchDb::ScratchDb(StoreKind kind) {
    if (kind == StoreKind::postgres) {
        auto base = PgScratch::base();
        if (!base) {
            why_ = "ARANEA_TEST_PG is not set (scripts/pg_cluster.sh start gives one)";
            return;
        }
        pg_ = std::make_unique<PgScratch>(*base);
        if (!pg_->ok()) { why_ = pg_->why(); return; }
        address_ = pg_->conninfo();
        return;
    }
    static std::atomic<int> counter{0};
    // Process id and counter keep test programs running at once, and several databases within one
    // program, from sharing a file.
    file_ = (std::filesystem::temp_directory_path() /
             ("aranea-ranking-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".sqlite"))
                .string();
    // Clears a file left behind by an earlier process that had the same id.
    std::filesystem::remove(file_);
    address_ = file_;
}

ScratchDb::~ScratchDb() {
    // file_ is set for SQLite only; a PostgreSQL schema is dropped by the destructor of pg_.
    if (file_.empty()) return;
    std::error_code ec;
    // SQLite may leave its write-ahead log and shared-memory files beside the database. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file_ + suffix, ec);
}

ranking_server::ServiceOptions unlimited_options() {
    ranking_server::ServiceOptions o;
    o.limits = ranking_server::RateLimitOptions::unlimited();
    o.document.min_interval_ms = 0;
    o.refusal_delay_ms = 0;
    return o;
}

std::string ServiceUnderTest::start(const std::string& address, bool keep_log,
                                    ranking_server::ServiceOptions options) {
    auto store = ranking_server::open_store(address);
    if (!store) return store.why();
    options.access_log = keep_log;
    // The callback holds this, so the object must stay at its address for as long as the service
    // can log.
    options.access_log_sink = [this](const std::string& line) {
        std::lock_guard lock(log_mutex_);
        log_.push_back(line);
    };
    service = std::make_unique<ranking_server::RankingService>(std::move(store.value()), options);
    auto bound = service->start("127.0.0.1", 0);
    if (!bound) return bound.why();
    port = bound.value();
    return {};
}

std::string ServiceUnderTest::url(const std::string& path_and_query) const {
    return "http://127.0.0.1:" + std::to_string(port) + path_and_query;
}

http::Response ServiceUnderTest::get(const std::string& path_and_query) const {
    return http::get_blocking(url(path_and_query), 10000);
}

std::string ServiceUnderTest::body(const std::string& path_and_query) const {
    http::Response r = get(path_and_query);
    // A transport failure comes back as text, so a test comparing bodies shows the reason in its
    // failure message.
    if (!r.ok) return "<no answer: " + r.error + ">";
    return r.body;
}

namespace {
std::string with_secret(const std::string& secret) {
    // An empty secret leaves the parameter out altogether instead of sending it with no value.
    return secret.empty() ? std::string() : "&clave=" + http::percent_encode(secret);
}
}  // namespace

std::string ServiceUnderTest::register_name(const std::string& name, const std::string& secret) const {
    return body("/wp-vrk/rankingreg.php?name=" + http::percent_encode(name) + with_secret(secret));
}

std::string ServiceUnderTest::rename(const std::string& name, const std::string& name_new,
                                     const std::string& secret) const {
    return body("/wp-vrk/rankingmod.php?name=" + http::percent_encode(name) +
                "&namenew=" + http::percent_encode(name_new) + with_secret(secret));
}

std::string ServiceUnderTest::upload(const std::string& name, long points, long avatar, long trophies,
                                     long zone, const std::string& secret) const {
    return body("/wp-vrk/ranking.php?name=" + http::percent_encode(name) + "&puntos=" +
                std::to_string(points) + "&avatar=" + std::to_string(avatar) + "&cofres=" +
                std::to_string(trophies) + "&campo=" + std::to_string(zone) + with_secret(secret));
}

// Sends the request bytes exactly as given, which lets a test send what an HTTP client would not
// produce. A failure to connect or to send everything yields an empty string.
std::string ServiceUnderTest::exchange(const std::string& request) const {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{10, 0};
    // Bounds each wait for data to 10 seconds, so a connection the server keeps open cannot hang
    // the test.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string got;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buf[65536];
        for (;;) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            // End of stream, timeout and error all stop the loop, and whatever had arrived by then
            // is returned.
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return got;
}

std::string ServiceUnderTest::download() const { return body("/wp-vrk/getrankingt.php"); }

std::vector<std::string> ServiceUnderTest::log_lines() const {
    std::lock_guard lock(log_mutex_);
    return log_;
}

Answer parse(const std::string& raw) {
    Answer a;
    size_t end = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.", 0) != 0 || end == std::string::npos) return a;
    a.status = std::atoi(raw.c_str() + 9);
    size_t at = raw.find("\r\n") + 2;
    while (at < end) {
        size_t eol = raw.find("\r\n", at);
        std::string line = raw.substr(at, eol - at);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string k = line.substr(0, colon);
            std::transform(k.begin(), k.end(), k.begin(), ::tolower);
            std::string v = line.substr(colon + 1);
            while (!v.empty() && v.front() == ' ') v.erase(0, 1);
            a.headers[k] = v;
        }
        at = eol + 2;
    }
    a.body = raw.substr(end + 4);
    return a;
}

std::vector<ranking_server::Entry> read_document(const std::string& body) {
    std::vector<ranking_server::Entry> out;
    // Backslash escapes are undone before parsing. With exceptions turned off, malformed JSON
    // gives a discarded value, reported below as a test failure with an empty result.
    auto doc = nlohmann::json::parse(http::unescape_backslashes(body), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("ranking") || !doc["ranking"].is_array()) {
        ADD_FAILURE() << "not a ranking document: " << body.substr(0, 200);
        return out;
    }
    // Accepts 12 and "12" alike; other types record a failure and yield -1.
    auto number = [](const nlohmann::json& v) -> int64_t {
        if (v.is_number_integer()) return v.get<int64_t>();
        if (v.is_string()) return std::stoll(v.get<std::string>());
        ADD_FAILURE() << "not an integer: " << v.dump();
        return -1;
    };
    for (const auto& item : doc["ranking"]) {
        ranking_server::Entry e;
        e.name = item.value("name", std::string("<missing>"));
        for (int z = 0; z < ranking_server::kZones; ++z) {
            // Zones count from 0 in Entry but from 1 in the document, so index 0 reads p1 and c1.
            // If either key is missing, a failure is recorded, that zone keeps its initial values
            // and the entry is still returned.
            std::string p = "p" + std::to_string(z + 1), c = "c" + std::to_string(z + 1);
            if (!item.contains(p) || !item.contains(c)) ADD_FAILURE() << "entry lacks " << p << "/" << c;
            else { e.points[z] = number(item[p]); e.trophies[z] = number(item[c]); }
        }
        if (!item.contains("avatar")) ADD_FAILURE() << "entry lacks avatar";
        else e.avatar = number(item["avatar"]);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace aranea::test
