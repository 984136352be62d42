// HTTPS: the service serves it with a certificate the test makes, and the game's client checks
// certificates (the system's plus an extra trusted file) and refuses one it cannot trust.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/config.h"
#include "platform/http/blocking_get.h"
#include "ranking/ranking_protocol.h"
#include "server/ranking/service_fixture.h"

namespace aranea::test {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A self-signed certificate for 127.0.0.1 (and a second, unrelated one), made fresh per run.
class TlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("aranea-tls-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        for (const char* who : {"service", "stranger"}) {
            const std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                    " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                    (dir_ / (std::string(who) + ".key")).string() + " -out " +
                                    (dir_ / (std::string(who) + ".pem")).string() + " >/dev/null 2>&1";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << "openssl could not make a certificate";
        }
        db_ = std::make_unique<ScratchDb>(StoreKind::sqlite);
        ranking_server::ServiceOptions o = unlimited_options();
        o.tls_cert_pem = slurp(dir_ / "service.pem");
        o.tls_key_pem = slurp(dir_ / "service.key");
        ASSERT_EQ(svc_.start(db_->address(), false, o), "");
        base_ = "https://127.0.0.1:" + std::to_string(svc_.port);
    }
    void TearDown() override {
        core::Config::current().set("ranking_ca_file", "");
        svc_.service.reset();
        db_.reset();
        fs::remove_all(dir_);
    }
    http::GetOptions trusting(const std::string& who) {
        http::GetOptions o;
        o.timeout_ms = 5000;
        o.ca_file = (dir_ / (who + ".pem")).string();
        return o;
    }
    fs::path dir_;
    std::unique_ptr<ScratchDb> db_;
    ServiceUnderTest svc_;
    std::string base_;
};

TEST_F(TlsTest, ATrustedCertificateIsServedAndAnUntrustedOneRefused) {
    http::Response trusted = http::get_blocking(base_ + "/health", trusting("service"));
    ASSERT_TRUE(trusted.ok) << trusted.error;
    EXPECT_EQ(trusted.body, "ok");

    struct Case { const char* what; std::string url; std::string ca; };
    const std::vector<Case> refused = {
        {"system store only", base_ + "/health", ""},
        {"another certificate trusted", base_ + "/health", (dir_ / "stranger.pem").string()},
        {"the name does not match", "https://localhost:" + std::to_string(svc_.port) + "/health",
         (dir_ / "service.pem").string()},
    };
    for (const Case& c : refused) {
        http::GetOptions o;
        o.timeout_ms = 5000;
        o.ca_file = c.ca;
        http::Response r = http::get_blocking(c.url, o);
        EXPECT_FALSE(r.ok) << c.what << ": " << r.body;
    }
    // Plain HTTP on the HTTPS port gets no answer of the service.
    EXPECT_NE(http::get_blocking("http://127.0.0.1:" + std::to_string(svc_.port) + "/health", 3000).body, "ok");
}

// The game's own requests over HTTPS: the config key adds the trusted file, the secret travels.
TEST_F(TlsTest, TheGameTrustsTheConfiguredFileAndSendsItsSecretOverHttps) {
    const std::string secret = "tls-install-0123456789abcdef";
    EXPECT_FALSE(http::get_blocking(ranking::register_url(base_, "Spinner", secret), 5000).ok);
    core::Config::current().set("ranking_ca_file", (dir_ / "service.pem").string());
    EXPECT_EQ(http::get_blocking(ranking::register_url(base_, "Spinner", secret), 5000).body, "1");
    // Only the holder of the secret can rename: the secret arrived.
    EXPECT_EQ(http::get_blocking(ranking::rename_url(base_, "Spinner", "Spinner II", secret), 5000).body, "1");
    http::Response doc = http::get_blocking(ranking::download_url(base_), 5000);
    ASSERT_TRUE(doc.ok) << doc.error;
    auto rows = read_document(doc.body);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "Spinner II");
}

}  // namespace
}  // namespace aranea::test
