// Requests per second of the ranking service on loopback (download of a 10,000-player ranking,
// plain, compressed and not modified; uploads), beside a bare HTTP hello-world server measured
// in the same run. The load figures with many clients come from scripts/bench_ranking_load.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "platform/http/encoding.h"
#include "server/ranking/pg_scratch.h"
#include "server/ranking/ranking_document.h"
#include "server/ranking/ranking_service.h"
#include "server/ranking/service_fixture.h"

namespace {

using namespace aranea;
// Serves both as the number of seeded players and as the modulus that makes the upload benchmark
// cycle through player numbers.
constexpr int kPlayers = 10000;

// Per-request cost of the last run of each benchmark, for the ratios printed at the end.
std::map<std::string, double> g_us_per_request;

// Members are destroyed in reverse order, so the service lets go of the store before db removes
// the database behind it. A non-empty why means set-up stopped early and port is still 0; callers
// test why before using anything else.
struct Bench {
    std::unique_ptr<test::ScratchDb> db;
    std::unique_ptr<ranking_server::RankingService> service;
    int port = 0;
    std::string why;
};

// A service over a store seeded with kPlayers players (values in every zone).
Bench& service_for(test::StoreKind kind) {
    // Google Benchmark may call one benchmark function several times while it settles on an
    // iteration count, so the seeded service is kept per store kind. References into a std::map
    // stay valid when the other kind is added.
    static std::map<test::StoreKind, Bench> benches;
    auto [it, fresh] = benches.try_emplace(kind);
    Bench& b = it->second;
    // A failed set-up is cached as well: later calls get the same why back at once instead of
    // trying again.
    if (!fresh) return b;
    b.db = std::make_unique<test::ScratchDb>(kind);
    if (!b.db->available()) { b.why = b.db->why(); return b; }
    auto store = ranking_server::open_store(b.db->address());
    if (!store) { b.why = store.why(); return b; }
    for (int p = 0; p < kPlayers; ++p) {
        // Every seventh name, starting with player 0, ends in non-ASCII UTF-8 bytes, so the
        // measured documents do not hold plain ASCII names only.
        std::string name = "player " + std::to_string(p) + (p % 7 == 0 ? " \xC3\xA9\xE8\x9C\x98" : "");
        // Five uploads per player, 50,000 in all. Player 10 in zone 2, for instance, gets 1000 * 2
        // + 10 = 2010, then 2 + 10 % 9 = 3, and 10 % 64 = 10.
        for (int z = 1; z <= 5; ++z)
            (void)store.value()->upload({name, z, 1000L * z + p, z + p % 9, p % 64});
    }
    ranking_server::ServiceOptions options;
    // Keeps the cost of writing a log line per request out of the measured time.
    options.access_log = false;
    b.service = std::make_unique<ranking_server::RankingService>(std::move(store.value()), options);
    // Port 0 lets the system pick a free port; the result carries the one actually bound.
    auto port = b.service->start("127.0.0.1", 0);
    if (!port) { b.why = port.why(); return b; }
    b.port = port.value();
    return b;
}

// The plain HTTP server the service is compared with.
int hello_port() {
    // The statics start one server on the first call and share it afterwards; port doubles as the
    // "already started" flag.
    static httplib::Server server;
    static int port = 0;
    static std::thread thread;
    if (port == 0) {
        server.Get("/hello", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("Hello World!", "text/plain");
        });
        // Same socket setting as the service, so the comparison measures the work, not Nagle.
        server.set_tcp_nodelay(true);
        // Binding happens before the thread starts, so the port is known to the caller without
        // waiting for the server loop.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([] { server.listen_after_bind(); });
        // Stopping makes listen_after_bind return, which lets the join finish. Destroying a thread
        // that is still joinable would terminate the process, and this handler, registered after
        // the statics were built, runs before their destructors.
        std::atexit([] { server.stop(); thread.join(); });
    }
    return port;
}

// Runs GETs of path(i) on one keep-alive connection; records the per-request cost.
template <class PathFn>
void run_requests(benchmark::State& state, const std::string& label, int port, PathFn path,
                  const httplib::Headers& headers = {}, int want_status = 200) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_decompress(false);   // the server's cost and bytes, not the client's inflating
    size_t bytes = 0;
    // Restarts at 0 on every call, so path(i) yields the same sequence of requests in each run.
    int64_t i = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto res = client.Get(path(i++).c_str(), headers);
        // A null result is a transport failure; a wrong status counts as failure too, so a 200
        // where 304 is wanted cannot pass as a fast answer. SkipWithError does not end a range-for
        // loop, hence the return, which also leaves the label's recorded cost untouched.
        if (!res || res->status != want_status) {
            state.SkipWithError("request failed");
            return;
        }
        bytes += res->body.size();
        benchmark::DoNotOptimize(res->body.data());
    }
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    // Wall time over iterations: 1,000 requests in 250,000 us give 250 us each. Repeated calls
    // overwrite the entry, so the last one stands.
    g_us_per_request[label] = us / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["us_per_request"] = g_us_per_request[label];
}

// The label must stay "hello", because main looks it up as the baseline for the ratios.
void BM_HelloWorld(benchmark::State& state) {
    run_requests(state, "hello", hello_port(), [](int64_t) { return std::string("/hello"); });
}

void download(benchmark::State& state, test::StoreKind kind, const char* label) {
    Bench& b = service_for(kind);
    // A store that could not be set up becomes a skipped benchmark with its reason, and the others
    // still run.
    if (!b.why.empty()) { state.SkipWithError(b.why.c_str()); return; }
    run_requests(state, label, b.port, [](int64_t) { return std::string("/wp-vrk/getrankingt.php"); });
}

// The download as the game asks for it: compressed, and "not modified" while its copy is current.
void download_gzip(benchmark::State& state, test::StoreKind kind, const char* label) {
    Bench& b = service_for(kind);
    if (!b.why.empty()) { state.SkipWithError(b.why.c_str()); return; }
    run_requests(state, label, b.port, [](int64_t) { return std::string("/wp-vrk/getrankingt.php"); },
                 {{"Accept-Encoding", "gzip"}});
}

void download_not_modified(benchmark::State& state, test::StoreKind kind, const char* label) {
    Bench& b = service_for(kind);
    if (!b.why.empty()) { state.SkipWithError(b.why.c_str()); return; }
    // The probe fetches the current entity tag on a connection of its own, before timing begins.
    // It is fetched anew on each call because upload benchmarks may have changed the store since
    // the last one.
    httplib::Client probe("127.0.0.1", b.port);
    auto first = probe.Get("/wp-vrk/getrankingt.php");
    std::string tag = first ? first->get_header_value("ETag") : "";
    // Covers both a failed probe and an answer without the header.
    if (tag.empty()) { state.SkipWithError("no entity tag"); return; }
    run_requests(state, label, b.port, [](int64_t) { return std::string("/wp-vrk/getrankingt.php"); },
                 {{"Accept-Encoding", "gzip"}, {"If-None-Match", tag}}, 304);
}

void upload(benchmark::State& state, test::StoreKind kind, const char* label) {
    Bench& b = service_for(kind);
    if (!b.why.empty()) { state.SkipWithError(b.why.c_str()); return; }
    // For i = 12345 this sends player 2345 with puntos 17345, avatar 41, cofres 45 and campo 1. A
    // player comes round again after 10,000 requests with 10,000 more points and the same campo,
    // since 10,000 is a multiple of 5.
    run_requests(state, label, b.port, [](int64_t i) {
        int p = static_cast<int>(i % kPlayers);
        return "/wp-vrk/ranking.php?name=" + http::percent_encode("player " + std::to_string(p)) +
               "&puntos=" + std::to_string(5000 + i) + "&avatar=" + std::to_string(p % 64) +
               "&cofres=" + std::to_string(i % 100) + "&campo=" + std::to_string(1 + i % 5);
    });
}

// The parts of one download without the network: reading the rows, writing the document.
void BM_ReadRowsSqlite(benchmark::State& state) {
    Bench& b = service_for(test::StoreKind::sqlite);
    if (!b.why.empty()) { state.SkipWithError(b.why.c_str()); return; }
    for (auto _ : state) {
        auto rows = b.service->store().entries();
        benchmark::DoNotOptimize(rows.value().data());
    }
}

void BM_WriteDocument(benchmark::State& state) {
    Bench& b = service_for(test::StoreKind::sqlite);
    if (!b.why.empty()) { state.SkipWithError(b.why.c_str()); return; }
    // Read once outside the loop, so only the writing is timed.
    auto rows = b.service->store().entries();
    for (auto _ : state) {
        std::string doc = ranking_server::write_ranking_document(rows.value());
        benchmark::DoNotOptimize(doc.data());
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(doc.size()));
    }
}

void BM_DownloadSqlite(benchmark::State& s) { download(s, test::StoreKind::sqlite, "download sqlite"); }
void BM_UploadSqlite(benchmark::State& s) { upload(s, test::StoreKind::sqlite, "upload sqlite"); }
void BM_DownloadPostgres(benchmark::State& s) { download(s, test::StoreKind::postgres, "download postgres"); }
void BM_DownloadGzipSqlite(benchmark::State& s) { download_gzip(s, test::StoreKind::sqlite, "gzip sqlite"); }
void BM_DownloadGzipPostgres(benchmark::State& s) { download_gzip(s, test::StoreKind::postgres, "gzip postgres"); }
void BM_NotModifiedSqlite(benchmark::State& s) { download_not_modified(s, test::StoreKind::sqlite, "304 sqlite"); }
void BM_NotModifiedPostgres(benchmark::State& s) { download_not_modified(s, test::StoreKind::postgres, "304 postgres"); }
void BM_UploadPostgres(benchmark::State& s) { upload(s, test::StoreKind::postgres, "upload postgres"); }

// Uploads straight into the store from several threads at once, random players: what one
// upload costs the writer when concurrent ones share its groups (no HTTP).
void BM_StoreUploadsSqlite(benchmark::State& s) {
    Bench& b = service_for(test::StoreKind::sqlite);
    if (!b.service) { s.SkipWithError(b.why.c_str()); return; }
    auto& store = b.service->store();
    uint32_t seed = 2654435761u * uint32_t(s.thread_index() + 1);
    for (auto _ : s) {
        seed = seed * 1664525u + 1013904223u;
        const int p = int((seed >> 8) % kPlayers) / 7 * 7 + 1;   // names without the suffix
        bool ok = store.upload({"player " + std::to_string(p), 1 + p % 5, int64_t(seed % 200000), 1, p % 64});
        benchmark::DoNotOptimize(ok);
    }
    s.SetItemsProcessed(s.iterations());
}

BENCHMARK(BM_HelloWorld)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ReadRowsSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DownloadSqlite)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_UploadSqlite)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DownloadPostgres)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_UploadPostgres)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_StoreUploadsSqlite)->Unit(benchmark::kMicrosecond)->UseRealTime()->Threads(1)->Threads(8)->Threads(32);
BENCHMARK(BM_DownloadGzipSqlite)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DownloadGzipPostgres)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_NotModifiedSqlite)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_NotModifiedPostgres)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A command-line filter can leave the hello benchmark out; the table is then printed without
    // ratios.
    auto hello = g_us_per_request.find("hello");
    std::printf("\nper-request cost on loopback (one keep-alive connection, %d players):\n", kPlayers);
    // Rows come out sorted by label, and only benchmarks that went through run_requests have one.
    // A cost of 250 us prints as 4,000 requests/s.
    for (const auto& [label, us] : g_us_per_request) {
        std::printf("  %-18s %10.1f us/request %10.0f requests/s", label.c_str(), us, 1e6 / us);
        if (hello != g_us_per_request.end() && label != "hello")
            std::printf("   x%.1f the hello-world cost", us / hello->second);
        std::printf("\n");
    }
    return 0;
}
