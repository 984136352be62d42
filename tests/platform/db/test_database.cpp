// The SQLite wrapper on a real file: bound values, rows, constraints, modes, transactions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/db/database.h"

namespace aranea::db {
namespace {

// Every test gets a database file of its own, removed before and after, so no rows carry over.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep parallel runs and different tests off each
        // other's file.
        path_ = (std::filesystem::temp_directory_path() /
                 ("aranea-db-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".s3db")).string();
        std::filesystem::remove(path_);
    }
    void TearDown() override { std::filesystem::remove(path_); }

    // Uses EXPECT because ASSERT needs a function that returns void. The default mode creates the
    // file if it is not there.
    Database open_with_table() {
        auto db = Database::open(path_);
        EXPECT_TRUE(db) << db.why();
        Database d = std::move(db.value());
        // The unique name is what the constraint test violates, and the integer primary key
        // supplies the row ids.
        EXPECT_TRUE(d.exec_script("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE, n INTEGER)"));
        return d;
    }

    std::string path_;
};

TEST_F(DatabaseTest, BoundTextIsStoredLiterallyAndReadBack) {
    // The length of 10 is needed for the embedded zero: 3 letters, the zero and 6 letters. Without
    // it the string would end at "nul".
    Database d = open_with_table();
    const std::vector<std::string> names = {"o'brien", "x'); DROP TABLE t; --", std::string("nul\0inside", 10),
                                            "\xC3\xA9t\xC3\xA9", ""};
    auto ins = d.prepare("INSERT INTO t(name, n) VALUES (?1, ?2)");
    ASSERT_TRUE(ins) << ins.why();
    int64_t n = 0;
    for (const auto& name : names) {
        // Numbers the rows from 0, so sorting by n brings them back in the order of the list and n
        // equals the index.
        ASSERT_TRUE(ins.value().bind_all(name, n++));
        ASSERT_TRUE(ins.value().run()) << ins.value().last_error();
        // A statement that has run must be reset before new values are bound to it.
        ins.value().reset();
    }
    auto q = d.prepare("SELECT name, n FROM t ORDER BY n");
    ASSERT_TRUE(q);
    size_t i = 0;
    while (q.value().step() == Statement::Step::row) {
        // Stops the test before an extra row could index past the end of the list.
        ASSERT_LT(i, names.size());
        EXPECT_EQ(q.value().column_text(0), names[i]);
        EXPECT_EQ(q.value().column_int(1), static_cast<int64_t>(i));
        ++i;
    }
    EXPECT_EQ(i, names.size()) << "the table must have survived the hostile name";
}

TEST_F(DatabaseTest, ConstraintFailuresAreToldApart) {
    Database d = open_with_table();
    auto ins = d.prepare("INSERT INTO t(name) VALUES (?1)");
    ASSERT_TRUE(ins);
    // Parameters are counted from 1, while result columns are counted from 0.
    ins.value().bind(1, std::string_view("same"));
    ASSERT_TRUE(ins.value().run());
    ins.value().reset();
    ins.value().bind(1, std::string_view("same"));
    EXPECT_FALSE(ins.value().run());
    // Lets a caller tell a duplicate name from any other failure of the same run.
    EXPECT_TRUE(ins.value().failed_on_constraint());
    // The missing table is noticed when the statement is prepared, before anything runs, and the
    // reason must name it.
    auto bad = d.prepare("INSERT INTO nowhere VALUES (1)");
    EXPECT_FALSE(bad);
    EXPECT_NE(bad.why().find("nowhere"), std::string::npos) << bad.why();
}

TEST_F(DatabaseTest, NullColumnsAndChangesAndRollback) {
    Database d = open_with_table();
    auto ins = d.prepare("INSERT INTO t(name, n) VALUES (?1, ?2)");
    ASSERT_TRUE(ins);
    ins.value().bind(1, std::string_view("a"));
    ins.value().bind_null(2);
    ASSERT_TRUE(ins.value().run());
    EXPECT_EQ(d.changes(), 1);
    // The first row of an empty table gets id 1.
    EXPECT_EQ(d.last_insert_id(), 1);

    ASSERT_TRUE(d.begin());
    // Deletes every row inside the transaction, so the row can only be found below if the rollback
    // undid it.
    ASSERT_TRUE(d.exec_script("DELETE FROM t"));
    ASSERT_TRUE(d.rollback());
    auto q = d.prepare("SELECT n FROM t WHERE name = ?1");
    ASSERT_TRUE(q);
    q.value().bind(1, std::string_view("a"));
    ASSERT_EQ(q.value().step(), Statement::Step::row) << "the rollback must have restored the row";
    EXPECT_TRUE(q.value().column_is_null(0));
    // A NULL reads as 0, just like a stored zero, so only column_is_null can tell the two apart.
    EXPECT_EQ(q.value().column_int(0), 0);
    EXPECT_EQ(q.value().step(), Statement::Step::done);
}

TEST_F(DatabaseTest, ModesAndReopening) {
    // Must come first, while the file does not exist yet; the helper below creates it.
    EXPECT_FALSE(Database::open(path_, Database::Mode::read_write)) << "must not create the file";
    EXPECT_FALSE(std::filesystem::exists(path_));
    {
        Database d = open_with_table();
        ASSERT_TRUE(d.exec_script("INSERT INTO t(name, n) VALUES ('kept', 7)"));
        d.close();
        EXPECT_FALSE(d.is_open());
        // Once closed, the object must answer with a failed result.
        EXPECT_FALSE(d.prepare("SELECT 1"));
    }
    auto ro = Database::open(path_, Database::Mode::read_only);
    ASSERT_TRUE(ro) << ro.why();
    // The table exists and the name is new, so only the read-only mode can make this insert fail.
    EXPECT_FALSE(ro.value().exec_script("INSERT INTO t(name) VALUES ('no')"));
    auto q = ro.value().prepare("SELECT n FROM t WHERE name = 'kept'");
    ASSERT_TRUE(q);
    ASSERT_EQ(q.value().step(), Statement::Step::row);
    EXPECT_EQ(q.value().column_int(0), 7);
}

TEST_F(DatabaseTest, BindingOutOfRangeFails) {
    Database d = open_with_table();
    auto st = d.prepare("SELECT ?1");
    ASSERT_TRUE(st);
    EXPECT_TRUE(st.value().bind(1, int64_t{5}));
    // The statement has one parameter, so 1 is the only valid position; both neighbours, 2 and 0,
    // must be refused.
    EXPECT_FALSE(st.value().bind(2, int64_t{5}));
    EXPECT_FALSE(st.value().bind(0, std::string_view("x")));
}

}  // namespace
}  // namespace aranea::db
