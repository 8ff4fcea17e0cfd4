// Code that a database file carries (triggers, views) never runs on the
// framework's connections: a file written by someone else cannot change or
// delete rows behind the program's writes.
#include <sqlite3.h>

#include <filesystem>

#include "tests/database/DatabaseFixture.h"

namespace dbtest {
namespace {

using StoredCodeTest = DatabaseTest;

// Runs statements on the file over a plain SQLite connection, as another tool
// would.
void WithSqlite(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close_v2(db);
}

// Every row a trigger would touch, as a plain SQLite connection reads them.
std::string Log(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "select group_concat(what, ' ') from Fired", -1, &st, nullptr);
  std::string fired;
  if (st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
    fired = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close_v2(db);
  return fired;
}

const char kTriggers[] =
    "CREATE TABLE Fired(what TEXT);"
    "CREATE TRIGGER on_insert AFTER INSERT ON PassData BEGIN INSERT INTO Fired VALUES ('insert'); "
    "  DELETE FROM PassData WHERE rowid <> new.rowid; END;"
    "CREATE TRIGGER on_update AFTER UPDATE ON PassData BEGIN INSERT INTO Fired VALUES ('update'); "
    "  UPDATE PassData SET PassWord = new.PassWord WHERE rowid <> new.rowid; END;"
    "CREATE TRIGGER on_delete AFTER DELETE ON PassData BEGIN INSERT INTO Fired VALUES ('delete'); "
    "  DELETE FROM PassData; END;";

// Every kind of write, through every way the framework writes: none sets off
// a trigger, whether the file held it when it was opened or another program
// added it later.
TEST_F(StoredCodeTest, TriggersInTheFileNeverRunOnOurWrites) {
  for (bool added_while_open : {false, true}) {
    SCOPED_TRACE(added_while_open ? "added while open" : "in the file when opened");
    std::filesystem::remove(path_);
    CreateBook(Letters("abc")).reset();
    if (!added_while_open) WithSqlite(path_, kTriggers);
    auto db = Open();
    if (added_while_open) WithSqlite(path_, kTriggers);

    db->InsertRecord("PassData", RecordOf(Letters("d")[0]));
    db->Commit();
    ASSERT_FALSE(db->Error()) << db->ErrorMessage();
    auto rs = db->SQLSelect("select * from PassData where Site = 'b'");
    rs->Edit();
    rs->Field("PassWord").SetStringValue("new");
    rs->Update();
    db->Commit();
    ASSERT_FALSE(db->Error()) << db->ErrorMessage();
    db->SQLSelect("select * from PassData where Site = 'c'")->DeleteRecord();
    db->Commit();
    db->SQLExecute("update PassData set Notes = 'n' where Site = 'a'");
    db->SQLExecute("delete from PassData where Site = 'd'");
    db->Commit();
    ASSERT_FALSE(db->Error()) << db->ErrorMessage();

    std::vector<Entry> expected = Letters("ab");
    expected[0].notes = "n";
    expected[1].password = "new";
    EXPECT_EQ(AllEntries(*db), expected);
    EXPECT_EQ(Log(path_), "");
  }
}

// A view is not read: the select is refused in the engine's words, also one
// that stands in for the program's table and would hide where rows go.
TEST_F(StoredCodeTest, AViewInTheFileIsNotRead) {
  CreateBook(Letters("ab")).reset();
  WithSqlite(path_, "CREATE VIEW Everything AS SELECT * FROM PassData");
  auto db = Open();
  auto rs = db->SQLSelect("select * from Everything");
  EXPECT_TRUE(db->Error());
  EXPECT_NE(db->ErrorMessage().find("access to view \"Everything\" prohibited"), std::string::npos)
      << db->ErrorMessage();
  EXPECT_TRUE(rs->Eof());
  EXPECT_EQ(AllEntries(*db), Letters("ab"));
}

}  // namespace
}  // namespace dbtest
