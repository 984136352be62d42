// Build step: writes the packaged ranking cache, an SQLite file holding an empty table.
#include <cstdio>
#include <filesystem>

#include "platform/db/database.h"
#include "ranking/ranking_cache.h"

int main(int argc, char** argv) {
    using namespace aranea;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.s3db\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out.parent_path(), ec);
    // Built aside and renamed, so a failed run never leaves half a database in the assets.
    const std::filesystem::path tmp = out.string() + ".building";
    std::filesystem::remove(tmp, ec);
    {
        auto db = db::Database::open(tmp.string());
        if (!db) {
            std::fprintf(stderr, "cannot create %s: %s\n", tmp.c_str(), db.why().c_str());
            return 1;
        }
        core::Status s = ranking::RankingCache::recreate_table(db.value());
        if (!s) {
            std::fprintf(stderr, "cannot create the table: %s\n", s.why().c_str());
            return 1;
        }
    }
    std::filesystem::rename(tmp, out, ec);
    if (ec) {
        std::fprintf(stderr, "cannot move %s into place: %s\n", tmp.c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}
