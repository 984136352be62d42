// Test support: a fresh PostgreSQL schema in the cluster named by ARANEA_TEST_PG, dropped after.
#pragma once
#include <optional>
#include <string>

namespace aranea::test {

class PgScratch {
public:
    // The cluster's connection string, or nullopt when the tests run without one.
    static std::optional<std::string> base();

    explicit PgScratch(const std::string& base);   // creates a schema of its own
    ~PgScratch();                                  // drops it with everything in it
    PgScratch(const PgScratch&) = delete;
    PgScratch& operator=(const PgScratch&) = delete;

    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    // base, with the new schema as the only search path (stores opened with it see only it) and
    // as the application name (so a test can find and cut exactly its own connections).
    const std::string& conninfo() const { return conninfo_; }
    const std::string& schema() const { return schema_; }
    // Runs sql on a connection of its own (to break or inspect the database under a service).
    bool exec(const std::string& sql, std::string* first_value = nullptr);

private:
    std::string base_;
    std::string schema_;
    std::string conninfo_;
    std::string why_;
};

}  // namespace aranea::test
