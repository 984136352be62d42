// The service under hostile use, on loopback for both stores: HEAD and byte ranges, who owns a
// name, the name rules, the best-kept rule, compression and "not modified", slow and garbage peers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/http/encoding.h"
#include "server/ranking/service_fixture.h"

namespace aranea::test {
namespace {

using ranking_server::Entry;

// Secrets of two different installs. Names registered with the first must stay closed to the
// second.
const std::string kMine = "install-one-0123456789abcdef";
const std::string kTheirs = "install-two-fedcba9876543210";

// extra must bring its own line ends, since the final line end here closes the header block.
// "Connection: close" lets exchange() finish when the answer is complete instead of waiting out
// its ten seconds.
std::string request(const std::string& method, const std::string& target, const std::string& extra = {}) {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n";
}

std::string gunzip(const std::string& in) {
    z_stream z{};
    // 15 is the largest window size and adding 16 makes zlib accept the gzip format only, so a
    // bare zlib stream fails.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return "<no inflate>";
    std::string out;
    char buf[65536];
    // zlib's input pointer is not const by default, although inflate does not write through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    // Each round fills the buffer afresh and appends what was produced. Cut input makes inflate
    // return an error once it can get no further, which ends the loop without Z_STREAM_END.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : "<bad gzip>";
}

// Gives each test a new database and service for both stores, and skips when the store is not
// available. The access log is not kept here.
class HardeningTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        db_ = std::make_unique<ScratchDb>(GetParam());
        if (!db_->available()) GTEST_SKIP() << db_->why();
        std::string failed = svc_.start(db_->address());
        ASSERT_TRUE(failed.empty()) << failed;
    }
    // Downloads again on every call, so it shows the state at that moment.
    std::vector<Entry> rows() { return read_document(svc_.download()); }

    // Must come before svc_, so that the service is destroyed, and thereby stopped, ahead of the
    // database.
    std::unique_ptr<ScratchDb> db_;
    ServiceUnderTest svc_;
};

TEST_P(HardeningTest, HeadAnswersButChangesNothing) {
    ASSERT_EQ(svc_.register_name("owner", kMine), "1");
    // One valid registration, rename and upload. They carry the owner's secret where it is needed,
    // so it is the method alone that gets them refused.
    const std::vector<std::string> writes = {
        "/wp-vrk/rankingreg.php?name=headless",
        "/wp-vrk/rankingmod.php?name=owner&namenew=taken%20by%20head&clave=" + kMine,
        "/wp-vrk/ranking.php?name=owner&puntos=900&avatar=5&cofres=4&campo=1&clave=" + kMine,
    };
    for (const auto& w : writes) {
        Answer a = parse(svc_.exchange(request("HEAD", w)));
        EXPECT_EQ(a.status, 405) << w;
        EXPECT_TRUE(a.body.empty()) << w;
    }
    auto after = rows();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].name, "owner");
    EXPECT_EQ(after[0].points[0], 0);
    // The read-only requests answer HEAD with their headers and no body.
    Answer down = parse(svc_.exchange(request("HEAD", "/wp-vrk/getrankingt.php")));
    EXPECT_EQ(down.status, 200);
    EXPECT_TRUE(down.body.empty());
    // HEAD must announce the size that a GET would deliver. Nothing is written between the two
    // requests, so the sizes can be compared.
    EXPECT_EQ(down.headers["content-length"], std::to_string(svc_.download().size()));
    // Other methods change nothing either.
    Answer post = parse(svc_.exchange(request("POST", "/wp-vrk/rankingreg.php?name=poster")));
    EXPECT_EQ(post.status, 405);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_P(HardeningTest, ByteRangesAreNotServed) {
    // Twenty rows make the document clearly longer than the ten bytes that the first range asks
    // for.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(svc_.register_name("ranger " + std::to_string(i)), "1");
    const std::string whole = svc_.download();
    // Asks for the whole document 801 times over in one header. Honouring it would multiply the
    // answer's size.
    std::string ranges = "Range: bytes=0-";
    for (int i = 0; i < 800; ++i) ranges += ",0-" + std::to_string(whole.size() - 1);
    // A range is ignored, not refused: the answer is a plain 200 with the whole body and no
    // content-range header.
    for (const std::string& header : {std::string("Range: bytes=0-9\r\n"), ranges + "\r\n"}) {
        Answer a = parse(svc_.exchange(request("GET", "/wp-vrk/getrankingt.php", header)));
        // A header this long may be refused; it is never multiplied.
        if (a.status == 431) continue;
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.body, whole);
        EXPECT_EQ(a.headers.count("content-range"), 0u);
    }
}

TEST_P(HardeningTest, ASecondInstallCannotRenameOrUploadABoundName) {
    ASSERT_EQ(svc_.register_name("Arachne", kMine), "1");
    ASSERT_EQ(svc_.upload("Arachne", 500, 3, 2, 1, kMine), "true");
    struct Case { const char* what; std::string secret; };
    // A missing secret and a wrong one are treated alike. The rename answers "3", the same code as
    // for an unknown name, and registering the name in another letter case still answers "2".
    for (const Case& c : {Case{"no secret", ""}, Case{"another install's", kTheirs}}) {
        EXPECT_EQ(svc_.rename("Arachne", "Stolen", c.secret), "3") << c.what;
        EXPECT_EQ(svc_.upload("Arachne", 9999, 7, 9, 1, c.secret), "false") << c.what;
        EXPECT_EQ(svc_.register_name("arachne", c.secret), "2") << c.what;
    }
    auto r = rows();
    // The name, score and avatar are those of the owner's upload, so the refused 9999 points left
    // no trace.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].name, "Arachne");
    EXPECT_EQ(r[0].points[0], 500);
    EXPECT_EQ(r[0].avatar, 3);
    // The owner still can; the binding moves with the name.
    EXPECT_EQ(svc_.rename("Arachne", "Arachne II", kMine), "1");
    // The renamed row still belongs to the first secret: the owner's 700 is stored, and the other
    // install's 800 is refused even though it is higher.
    EXPECT_EQ(svc_.upload("Arachne II", 700, 4, 3, 1, kMine), "true");
    EXPECT_EQ(svc_.upload("Arachne II", 800, 4, 3, 1, kTheirs), "false");
    EXPECT_EQ(rows()[0].points[0], 700);
    // An upload for a name nobody registered creates nothing.
    EXPECT_EQ(svc_.upload("Ghost", 100, 1, 1, 1, kTheirs), "false");
    EXPECT_EQ(rows().size(), 1u);
}

TEST_P(HardeningTest, ANameBoundToNobodyIsNeverClaimedNorRenamed) {
    ASSERT_EQ(svc_.register_name("legacy"), "1");
    EXPECT_EQ(svc_.upload("legacy", 10, 1, 1, 2), "true") << "unbound: the protocol as it was";
    // Nothing proves who owns it: a secret uploads like anyone (the best stays) and binds nothing.
    EXPECT_EQ(svc_.upload("legacy", 20, 1, 1, 2, kMine), "true");
    EXPECT_EQ(svc_.upload("legacy", 15, 1, 1, 2, kTheirs), "true");
    EXPECT_EQ(svc_.upload("legacy", 30, 1, 1, 2), "true") << "no secret was bound by the uploads above";
    for (const std::string& who : {std::string(), kMine, kTheirs})
        EXPECT_EQ(svc_.rename("legacy", "renamed", who), "3") << "secret '" << who << "'";
    EXPECT_EQ(svc_.register_name("Legacy", kMine), "2");
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].name, "legacy");
    EXPECT_EQ(rows()[0].points[1], 30);
    // A malformed secret is refused rather than taken as "none".
    EXPECT_EQ(svc_.register_name("short secret", "abc"), "3");
    EXPECT_EQ(svc_.body("/wp-vrk/rankingreg.php?name=twice&clave=" + kMine + "&clave=" + kMine), "3");
}

TEST_P(HardeningTest, NameRules) {
    ASSERT_EQ(svc_.register_name("Weaver"), "1");
    ASSERT_EQ(svc_.register_name("caf\xC3\xA9"), "1");   // café, composed
    struct Case { const char* what; std::string name; const char* code; };
    const std::vector<Case> cases = {
        {"blank", "   ", "3"},
        {"no-break spaces only", "\xC2\xA0\xC2\xA0", "3"},
        {"other letter case", "wEAVER", "2"},
        {"leading and trailing spaces", "  Weaver ", "2"},
        {"decomposed accent", "cafe\xCC\x81", "2"},
        {"full-width letters", "\xEF\xBC\xB7\xEF\xBD\x85\xEF\xBD\x81\xEF\xBD\x96\xEF\xBD\x85\xEF\xBD\x92", "2"},
        {"zero-width space inside", "Wea\xE2\x80\x8Bver", "3"},
        {"zero-width joiner", "Weaver\xE2\x80\x8D", "3"},
        {"byte-order mark", "\xEF\xBB\xBFWeaver", "3"},
        {"right-to-left override", "\xE2\x80\xAEreveaW", "3"},
        {"left-to-right isolate", "\xE2\x81\xA6Weaver\xE2\x81\xA9", "3"},
        {"right-to-left mark", "Weaver\xE2\x80\x8F", "3"},
        {"soft hyphen", "Wea\xC2\xADver", "3"},
        {"Hangul filler", "\xE3\x85\xA4", "3"},
        {"private use", "\xEE\x80\x80", "3"},
        {"unassigned", "\xF0\xAF\xBF\xBF", "3"},
        {"a new name with an inner space", "Orb  Weaver", "1"},
        {"right-to-left letters are fine", "\xD7\xA2\xD7\x9B\xD7\x91\xD7\x99\xD7\xA9", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(svc_.register_name(c.name), c.code) << c.what;
    auto r = rows();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[2].name, "Orb  Weaver");
    // Rename follows the same rules: a look-alike of another name is taken, a trimmed one stored.
    ASSERT_EQ(svc_.register_name("spare", kMine), "1");
    EXPECT_EQ(svc_.rename("spare", "WEAVER", kMine), "2");
    EXPECT_EQ(svc_.rename("spare", "Sp\xE2\x80\x8B" "are", kMine), "3");
    EXPECT_EQ(svc_.rename("spare", " Spare ", kMine), "1") << "a case change of one's own name is allowed";
    EXPECT_EQ(rows().back().name, "Spare");
}

// Every zone, for a bound name and one bound to nobody (each store has a statement per case):
// a lower upload after a higher one lowers nothing, and no zone's upload touches another zone.
TEST_P(HardeningTest, TheBestScoreAndTheMostTrophiesAreKept) {
    ASSERT_EQ(svc_.register_name("keeper", kMine), "1");
    ASSERT_EQ(svc_.register_name("open keeper"), "1");
    struct Step { long points, trophies; long best_points, best_trophies; };
    const std::vector<Step> steps = {
        {500, 3, 500, 3},
        {200, 1, 500, 3},   // after a local reset
        {500, 2, 500, 3},   // a retry from a missing zone file
        {650, 2, 650, 3},
        {100, 9, 650, 9},
        {0, 0, 650, 9},
    };
    for (const std::string& secret : {kMine, std::string()}) {
        const std::string name = secret.empty() ? "open keeper" : "keeper";
        const size_t row = secret.empty() ? 1 : 0;
        for (int zone = 1; zone <= 5; ++zone)
            for (const Step& s : steps) {
                ASSERT_EQ(svc_.upload(name, s.points + zone, 6, s.trophies + zone, zone, secret), "true");
                auto r = rows();
                ASSERT_EQ(r.size(), 2u);
                for (int z = 1; z <= 5; ++z) {
                    const bool done = z < zone, now = z == zone;
                    long points = done || now ? (now ? s.best_points : 650) + z : 0;
                    long trophies = done || now ? (now ? s.best_trophies : 9) + z : 0;
                    EXPECT_EQ(r[row].points[z - 1], points) << name << " zone " << zone << " step " << s.points << " z" << z;
                    EXPECT_EQ(r[row].trophies[z - 1], trophies) << name << " zone " << zone << " step " << s.points << " z" << z;
                }
            }
    }
}

TEST_P(HardeningTest, TheDownloadIsGzippedWhenAskedAndNotModifiedWhenCurrent) {
    // Fifty similar names give the document enough repetition to shrink below half its size.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(svc_.register_name("gzip player " + std::to_string(i)), "1");
    const std::string plain = svc_.download();
    const std::string target = "/wp-vrk/getrankingt.php";

    Answer packed = parse(svc_.exchange(request("GET", target, "Accept-Encoding: deflate, gzip\r\n")));
    EXPECT_EQ(packed.status, 200);
    EXPECT_EQ(packed.headers["content-encoding"], "gzip");
    // Checks that packing really pays off; the next line proves that the content is unchanged.
    EXPECT_LT(packed.body.size(), plain.size() / 2);
    EXPECT_EQ(gunzip(packed.body), plain);
    const std::string tag = packed.headers["etag"];
    ASSERT_FALSE(tag.empty());

    // A quality of 0 means the client does not accept gzip, so finding the word in the header is
    // not enough to compress.
    Answer refused = parse(svc_.exchange(request("GET", target, "Accept-Encoding: gzip;q=0\r\n")));
    EXPECT_EQ(refused.headers.count("content-encoding"), 0u);
    EXPECT_EQ(refused.body, plain);
    EXPECT_EQ(refused.headers["etag"], tag) << "one tag for the content, however it is sent";

    // The client sends back the tag it holds. As the content is unchanged, the answer is 304
    // without a body.
    Answer same = parse(svc_.exchange(request("GET", target, "If-None-Match: " + tag + "\r\n")));
    EXPECT_EQ(same.status, 304);
    EXPECT_TRUE(same.body.empty());
    // A tag that does not match must lead to the full document and not to an error.
    Answer other = parse(svc_.exchange(request("GET", target, "If-None-Match: \"0000\"\r\n")));
    EXPECT_EQ(other.status, 200);
    EXPECT_EQ(other.body, plain);

    // A change gives a new tag: the old one no longer matches.
    ASSERT_EQ(svc_.upload("gzip player 7", 42, 1, 1, 1), "true");
    // The old tag is sent on purpose. Had the upload not changed the tag, the client would be told
    // that its outdated copy is current.
    Answer changed = parse(svc_.exchange(request("GET", target, "If-None-Match: " + tag + "\r\n")));
    EXPECT_EQ(changed.status, 200);
    EXPECT_NE(changed.headers["etag"], tag);
    // This request did not ask for gzip, so the new score can be searched for in the body
    // directly.
    EXPECT_NE(changed.body.find("\"p1\":42"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Stores, HardeningTest, ::testing::Values(StoreKind::sqlite, StoreKind::postgres),
                         store_name);

// Returns a connected socket that the caller must close, or -1 after closing a socket whose
// connect failed.
int open_loopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when the server closed fd within timeout_ms (a read returns end of stream or an error).
bool closed_by_server(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return false;
    char c;
    // poll has reported the socket readable, so recv does not have to wait: 0 is end of stream and
    // -1 an error such as a reset. If a byte arrives instead, the result is false.
    return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

// Slow and garbage peers do not hold up anyone: the normal client is answered (the bound is its
// own client time-out, far above what it takes), and the slow ones are cut at their deadline.
TEST(HostilePeers, SlowAndGarbageConnectionsDoNotStopANormalClient) {
    ScratchDb db(StoreKind::sqlite);
    ranking_server::ServiceOptions o = unlimited_options();
    o.header_deadline_ms = 1500;
    o.worker_threads = 2;
    ServiceUnderTest svc;
    ASSERT_EQ(svc.start(db.address(), false, o), "");
    ASSERT_EQ(svc.register_name("normal"), "1");

    constexpr int kSlow = 300, kGarbage = 8;
    std::vector<int> slow;
    for (int i = 0; i < kSlow + kGarbage; ++i) {
        int fd = open_loopback(svc.port);
        ASSERT_GE(fd, 0) << i;
        const std::string start = i < kSlow ? "GET /health HTTP/1.1\r\nHost: x\r\nX-Slow: " : "\x16\x03\x01garbage";
        ASSERT_GT(::send(fd, start.data(), start.size(), MSG_NOSIGNAL), 0);
        slow.push_back(fd);
    }
    for (int round = 0; round < 3; ++round) {
        for (int fd : slow) (void)::send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        auto rows = read_document(svc.download());
        ASSERT_EQ(rows.size(), 1u) << "round " << round;
        EXPECT_EQ(svc.body("/health"), "ok");
    }
    // A trickler that never finishes its headers is closed by the server, not kept for ever.
    int cut = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (int fd : slow) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        cut += closed_by_server(fd, static_cast<int>(std::max<long>(0, left.count()))) ? 1 : 0;
    }
    EXPECT_EQ(cut, kSlow + kGarbage);
    for (int fd : slow) ::close(fd);
    // Stopping with peers still open returns (the test's own time-out would catch a hang).
    std::vector<int> idle;
    for (int i = 0; i < 50; ++i) idle.push_back(open_loopback(svc.port));
    svc.service->stop();
    EXPECT_FALSE(svc.service->running());
    for (int fd : idle)
        if (fd >= 0) ::close(fd);
}

TEST(HostilePeers, OversizedHeadersAndAnnouncedBodiesAreRefused) {
    ScratchDb db(StoreKind::sqlite);
    ServiceUnderTest svc;
    ASSERT_EQ(svc.start(db.address()), "");
    // Any error status will do for a 64 KiB header, but there must be an answer: a connection
    // dropped without one parses as status 0 and fails.
    Answer big = parse(svc.exchange(request("GET", "/health", "X-Big: " + std::string(64 * 1024, 'b') + "\r\n")));
    EXPECT_GE(big.status, 400);
    // The registration itself would be valid, so the 413 is due to the announced body. The "false"
    // from the download below shows that the name was not stored.
    Answer body = parse(svc.exchange("GET /wp-vrk/rankingreg.php?name=bodied HTTP/1.1\r\nHost: x\r\n"
                                     "Content-Length: 5\r\nConnection: close\r\n\r\nhello"));
    EXPECT_EQ(body.status, 413);
    EXPECT_EQ(svc.download(), "false") << "a refused request registers nothing";
    // The server must go on serving others after both refusals.
    EXPECT_EQ(svc.body("/health"), "ok");
}

}  // namespace
}  // namespace aranea::test
