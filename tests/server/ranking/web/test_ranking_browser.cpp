// The ranking page in a real browser: headless Chromium loads it from a seeded service, takes
// screenshots at phone and desktop sizes, and the rendered DOM is checked.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "server/ranking/web/browser_pipe.h"
#include "server/ranking/web/html_text.h"
#include "server/ranking/web/page_client.h"

namespace aranea::test {
namespace {

namespace fs = std::filesystem;
using ranking_server::Entry;

constexpr auto kBrowserLimit = std::chrono::seconds(90);   // a hung browser fails, it never stalls CI

std::string browser_path() {
    std::vector<std::string> candidates = {"/usr/bin/chromium", "/usr/lib/chromium/chromium"};
    if (const char* p = std::getenv("ARANEA_CHROMIUM")) candidates = {p};
    for (const std::string& p : candidates)
        if (::access(p.c_str(), X_OK) == 0) return p;
    return {};
}

// Runs the browser with args; its standard output, or nullopt when it failed or ran too long.
std::optional<std::string> run_browser(const std::string& exe, const fs::path& dir, std::vector<std::string> args) {
    const fs::path out = dir / "stdout.txt";
    std::vector<std::string> all = {exe, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                    "--disable-extensions", "--disable-background-networking", "--hide-scrollbars",
                                    "--user-data-dir=" + (dir / "profile").string()};
    all.insert(all.end(), args.begin(), args.end());
    // Everything the child needs is made before fork: the service's threads may hold locks.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out_path = out.string();
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        int o = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int e = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return std::nullopt;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kBrowserLimit;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the browser ran past its limit";
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Helpers the browser left in its process group end with it.
    kill(-pid, SIGKILL);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    std::ifstream f(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class RankingBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        exe_ = browser_path();
        if (exe_.empty()) GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs it)";
        dir_ = fs::temp_directory_path() / ("aranea-browser-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_TRUE(svc_.start(db_.address()).empty());
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    std::string dom(const std::string& path) {
        auto out = run_browser(exe_, dir_, {"--dump-dom", svc_.url(path)});
        EXPECT_TRUE(out) << "the browser failed on " << path;
        return out.value_or("");
    }
    std::string exe_;
    fs::path dir_;
    ScratchDb db_{StoreKind::sqlite};
    ServiceUnderTest svc_;
};

// Names in every script the game's players write, and two that try to be markup.
const std::vector<std::string> kNames = {
    "Ana García",    "蜘蛛使い", "タランチュラ王", "عنكبوت الليل", "עכביש הלילה", "🕷Spidey🔥",
    "<img src=x onerror=alert(1)>", "<script>alert(1)</script>"};

TEST_F(RankingBrowserTest, NamesOfEveryScriptRenderAsTextOnPhoneAndDesktop) {
    std::vector<Entry> seeded;
    for (size_t i = 0; i < kNames.size(); ++i) seeded.push_back(player(kNames[i], 9000 - 100 * int64_t(i), int64_t(i * 2), int64_t(i + 3)));
    for (int i = 0; i < 140; ++i) seeded.push_back(player("weaver " + std::to_string(i), 5000 - 10 * i, i % 12, i % 64));
    seeded[8 + 117].name = "Zoë Page Three";
    seed(svc_, seeded);

    // Screenshots at both sizes: real PNGs of the window's size, with the page drawn in them.
    struct Size { int w, h; };
    for (Size s : {Size{360, 800}, Size{1280, 720}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const fs::path shot = dir_ / ("page-" + std::to_string(s.w) + ".png");
        ASSERT_TRUE(run_browser(exe_, dir_, {"--window-size=" + std::to_string(s.w) + "," + std::to_string(s.h),
                                             "--screenshot=" + shot.string(), svc_.url("/")}));
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 3);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(w, s.w);
        EXPECT_EQ(h, s.h);
        // The title's red is drawn: the stylesheet and the page arrived.
        long red = 0;
        for (long i = 0; i < long(w) * h; ++i) red += px[i * 3] > 180 && px[i * 3 + 1] < 90 && px[i * 3 + 2] < 80;
        stbi_image_free(px);
        EXPECT_GT(red, 200);
    }

    const std::string page = dom("/");
    for (const std::string& name : kNames)
        EXPECT_NE(page.find(">" + ranking_server::web::html_text(name) + "<"), std::string::npos)
            << name << " is not shown as text";
    EXPECT_EQ(count_of(page, "<img"), 0u) << "the hostile name made an element";
    EXPECT_EQ(count_of(page, "<script"), 0u);
    EXPECT_EQ(count_of(page, "onerror=\""), 0u);
    static const std::regex podium(R"re(<section class="podium"[^>]*>(.*?)</section>)re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page, m, podium));
    const std::string top = m[1];
    EXPECT_EQ(count_of(top, "class=\"medal m3\"") + count_of(top, "class=\"medal m2\"") +
                  count_of(top, "class=\"medal m1\""),
              3u);
    for (const char* medal : {"Gold medal", "Silver medal", "Bronze medal"})
        EXPECT_NE(top.find(medal), std::string::npos) << medal;
    EXPECT_NE(top.find(ranking_server::web::html_text(kNames[0])), std::string::npos);

    // The search answers with the player's page (page 3) and his row marked.
    const std::string found = dom("/?q=zo%C3%AB%20page");
    EXPECT_NE(found.find("<span aria-current=\"page\">3</span>"), std::string::npos);
    static const std::regex marked(R"re(<tr id="me" class="me" aria-current="true">.*?>([^<]*)</a></td>)re");
    ASSERT_TRUE(std::regex_search(found, m, marked));
    EXPECT_EQ(m[1], "Zoë Page Three");
}

TEST_F(RankingBrowserTest, PagesFitPhoneAndDesktopWithoutSidewaysScrolling) {
    // The longest names a player may have, in wide and right-to-left scripts.
    const std::string wide_latin(32, 'W');
    std::string wide_cjk, long_arabic;
    for (int i = 0; i < 32; ++i) wide_cjk += "蜘";
    for (int i = 0; i < 16; ++i) long_arabic += "عن";
    std::vector<Entry> seeded = {player(wide_latin, 9999, 12, 5), player(wide_cjk, 9998, 7, 6),
                                 player(long_arabic, 9997, 3, 7)};
    for (size_t i = 0; i < kNames.size(); ++i) seeded.push_back(player(kNames[i], 5000 - int64_t(i), 1, 9));
    for (int i = 0; i < 140; ++i) seeded.push_back(player("weaver " + std::to_string(i), 4000 - 10 * i, i % 12, i % 64));
    seeded[0].points = {9999, 99999999, 5, 5, 5};
    seed(svc_, seeded);

    const std::vector<std::string> paths = {"/", "/zone/1?page=3", "/trophies", "/zone/2",
                                            "/player/" + std::string(32, 'W'), "/zone/1?q=" + std::string(60, 'Q'),
                                            "/zone/1?page=99"};
    struct Size { int w, h; };
    for (Size s : {Size{360, 800}, Size{1280, 720}}) {
        BrowserPipe browser(exe_, (dir_ / ("pipe-" + std::to_string(s.w))).string(), s.w, s.h);
        ASSERT_TRUE(browser.ok()) << browser.why();
        for (const std::string& path : paths) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " " + path);
            ASSERT_TRUE(browser.load(svc_.url(path))) << browser.why();
            auto widths = browser.evaluate(
                "[document.documentElement.scrollWidth, document.documentElement.clientWidth, innerWidth]");
            ASSERT_TRUE(widths && widths->is_array()) << browser.why();
            EXPECT_EQ((*widths)[2].get<int>(), s.w) << "the page's viewport is the device's";
            EXPECT_LE((*widths)[0].get<int>(), (*widths)[1].get<int>()) << "the page scrolls sideways";
            // The stylesheet arrived under the policy: the title has the game's red.
            auto red = browser.evaluate("getComputedStyle(document.querySelector('.title')).color");
            ASSERT_TRUE(red) << browser.why();
            EXPECT_EQ(red->get<std::string>(), "rgb(235, 38, 25)");
        }
        // Each name takes the direction of its own script.
        ASSERT_TRUE(browser.load(svc_.url("/")));
        auto dirs = browser.evaluate(
            "Object.fromEntries([...document.querySelectorAll('td.name a')].map(a => [a.textContent, "
            "getComputedStyle(a).direction]))");
        ASSERT_TRUE(dirs && dirs->is_object()) << browser.why();
        EXPECT_EQ((*dirs).value(long_arabic, ""), "rtl");
        EXPECT_EQ((*dirs).value("עכביש הלילה", ""), "rtl");
        EXPECT_EQ((*dirs).value("Ana García", ""), "ltr");
        EXPECT_EQ((*dirs).value(wide_cjk, ""), "ltr");
        // Every sprite sheet and the sky loaded as pictures.
        auto images = browser.evaluate(
            "Promise.all(['avatars.jpg','flags.jpg','medals.png','sky.jpg'].map(n => new Promise(r => { "
            "const i = new Image(); i.onload = () => r(i.naturalWidth > 0); i.onerror = () => r(false); "
            "i.src = '/web/' + n; })))"
            ".then(v => v.every(x => x))");
        ASSERT_TRUE(images) << browser.why();
        EXPECT_EQ(*images, true);
    }
}

}  // namespace
}  // namespace aranea::test
