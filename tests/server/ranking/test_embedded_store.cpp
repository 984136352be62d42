// The game's own store: a damaged file is set aside once and a new store serves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/files.h"
#include "server/ranking/ranking_store.h"

namespace aranea::test {
namespace {

namespace fs = std::filesystem;

TEST(EmbeddedStore, ADamagedFileIsSetAsideAndANewStoreMade) {
    const fs::path dir = fs::temp_directory_path() / ("aranea-embedded-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "ranking-service.s3db").string();
    std::string sqlite_header_then_garbage = std::string("SQLite format 3\0", 16) + std::string(4096, '\x5A');
    struct Case { const char* what; std::string bytes; };
    const std::vector<Case> cases = {
        {"not a database", "garbage\x01\x02"},
        {"a database header over garbage", sqlite_header_then_garbage},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        { std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes; }
        auto store = ranking_server::open_embedded_store(path);
        ASSERT_TRUE(store) << store.why();
        const std::string aside = path + ".damaged" + (round ? std::to_string(round) : "");
        EXPECT_EQ(core::read_file(aside).value_or("<none>"), c.bytes) << "an earlier copy is never replaced";
        EXPECT_EQ(store.value()->register_name("Fresh"), ranking_server::NameOutcome::accepted);
        auto rows = store.value()->entries();
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows.value().size(), 1u);
        store.value().reset();
        // A sound store opens as it is.
        auto again = ranking_server::open_embedded_store(path);
        ASSERT_TRUE(again);
        EXPECT_EQ(again.value()->entries().value().size(), 1u);
        EXPECT_FALSE(fs::exists(path + ".damaged" + std::to_string(round + 1)));
        again.value().reset();
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
        ++round;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace aranea::test
