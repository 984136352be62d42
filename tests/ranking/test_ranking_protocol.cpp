// Request addresses and answer codes, against the ranking service on loopback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/http/blocking_get.h"
#include "ranking/ranking_protocol.h"
#include "server/ranking/ranking_service.h"
#include "server/ranking/sqlite_store.h"

using namespace aranea;

namespace {

class Protocol : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("aranea-rproto-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        auto store = ranking_server::SqliteStore::open((dir_ / "s.sqlite").string());
        ASSERT_TRUE(store.is_ok()) << store.why();
        ranking_server::ServiceOptions o;
        o.access_log = false;
        o.limits = ranking_server::RateLimitOptions::unlimited();   // the budgets have tests of their own
        service_ = std::make_unique<ranking_server::RankingService>(std::move(store.value()), o);
        auto port = service_->start("127.0.0.1", 0);
        ASSERT_TRUE(port.is_ok()) << port.why();
        base_ = "http://127.0.0.1:" + std::to_string(port.value());
        // A stop before the listening loop has begun would not end it: wait until it serves.
        for (int i = 0; i < 400 && !service_->running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(service_->running());
    }
    void TearDown() override {
        service_.reset();
        std::filesystem::remove_all(dir_);
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        auto entries = service_->store().entries();
        EXPECT_TRUE(entries.is_ok());
        if (entries)
            for (auto& e : entries.value()) out.push_back(e.name);
        return out;
    }
    std::filesystem::path dir_;
    std::unique_ptr<ranking_server::RankingService> service_;
    std::string base_;
};

TEST_F(Protocol, NamesWithQuerySyntaxArriveWhole) {
    // Each name breaks an unencoded query in its own way: "#e" would be cut off as a fragment,
    // "&name=x" would add a second parameter, and "f+g" could come back with a space.
    const std::string names_sent[] = {"a&b", "c=d", "#e", "50%", "f+g", "two words", "&name=x", "ünï"};
    for (const auto& n : names_sent) {
        const std::string url = ranking::register_url(base_, n);
        // A raw space would end the target early in the HTTP request line.
        EXPECT_EQ(url.find(' '), std::string::npos);
        EXPECT_EQ(ranking::nickname_answer(http::get_blocking(url, 3000)), 1) << n;
    }
    std::vector<std::string> expected(std::begin(names_sent), std::end(names_sent));
    // The vectors compare by position too, so the store has to list the names in the order they
    // were registered.
    EXPECT_EQ(names(), expected);
}

TEST_F(Protocol, EachNicknameAnswerReadsAsItsCode) {
    const std::string secret = "protocol-install-0123456789";
    auto answer = [](const std::string& url) { return ranking::nickname_answer(http::get_blocking(url, 3000)); };
    EXPECT_EQ(answer(ranking::register_url(base_, "Ana", secret)), 1);
    EXPECT_EQ(answer(ranking::register_url(base_, "Ana", secret)), 2);
    EXPECT_EQ(answer(ranking::register_url(base_, std::string(33, 'a'), secret)), 3);
    EXPECT_EQ(answer(ranking::rename_url(base_, "Ana", "Ana B", secret)), 1);
    EXPECT_EQ(answer(ranking::rename_url(base_, "Ghost", "Other", secret)), 3);
    EXPECT_EQ(names(), std::vector<std::string>{"Ana B"});
    service_->stop();
    EXPECT_EQ(ranking::nickname_answer(http::get_blocking(ranking::register_url(base_, "Late"), 1000)), 0)
        << "a network failure";
}

// The secret goes over https, or plain http to this machine; never in clear across a network.
TEST(SecretTransport, TheSecretTravelsOnlyWhereNobodyElseReadsIt) {
    struct Case { const char* base; bool sent; };
    const Case cases[] = {
        {"https://ranking.example.org", true},
        {"HTTPS://ranking.example.org:8443/sub", true},
        {"http://127.0.0.1:8088", true},
        {"http://127.4.5.6", true},
        {"http://localhost:9000", true},
        {"http://[::1]:8088", true},
        {"http://ranking.example.org", false},
        {"http://192.168.1.20:8088", false},
        {"http://127.0.0.1.example.org", false},
        {"http://user@127.0.0.1.evil.example:80", false},
        {"http://localhost.example.org", false},
        {"http://[::2]", false},
        {"ftp://127.0.0.1", false},
    };
    const std::string secret = "transport-install-0123456789";
    for (const Case& c : cases) {
        EXPECT_EQ(ranking::may_send_secret(c.base), c.sent) << c.base;
        for (const std::string& url : {ranking::register_url(c.base, "n", secret), ranking::rename_url(c.base, "n", "m", secret),
                                       ranking::upload_url(c.base, "n", 1, 2, 3, 4, secret)})
            EXPECT_EQ(url.find("clave=") != std::string::npos, c.sent) << url;
    }
    EXPECT_EQ(ranking::upload_url("http://127.0.0.1:1", "a b", 10, 2, 3, 4, secret),
              "http://127.0.0.1:1/wp-vrk/ranking.php?name=a%20b&puntos=10&avatar=2&cofres=3&campo=4&clave=" + secret);
}

TEST(NicknameAnswer, OnlyWholeExactBodiesCount) {
    struct Case { bool ok; long status; const char* body; int code; };
    // The body alone decides: "1" with status 500 still reads as 1, while "1 " is not trimmed and
    // reads as 0.
    const Case cases[] = {
        {true, 200, "1", 1}, {true, 200, "2", 2}, {true, 200, "3", 3}, {true, 200, "1 ", 0},
        {true, 200, " 2", 0}, {true, 200, "", 0}, {true, 200, "4", 0}, {true, 500, "1", 1},
        {true, 404, "<html>not found</html>", 0}, {false, 0, "", 0},
    };
    for (const Case& c : cases) {
        http::Response r;
        r.ok = c.ok;
        r.status = c.status;
        r.body = c.body;
        EXPECT_EQ(ranking::nickname_answer(r), c.code) << "'" << c.body << "' status " << c.status;
    }
    EXPECT_TRUE(ranking::is_no_ranking("false"));
    EXPECT_FALSE(ranking::is_no_ranking("False"));
    EXPECT_FALSE(ranking::is_no_ranking("false "));
}

TEST(Addresses, ValuesArePercentEncodedInTheirOrder) {
    EXPECT_EQ(ranking::download_url("http://h:1"), "http://h:1/wp-vrk/getrankingt.php");
    EXPECT_EQ(ranking::register_url("http://h", "a b&c"), "http://h/wp-vrk/rankingreg.php?name=a%20b%26c");
    EXPECT_EQ(ranking::rename_url("http://h", "x=y", "#1+"),
              "http://h/wp-vrk/rankingmod.php?name=x%3Dy&namenew=%231%2B");
}

}  // namespace
