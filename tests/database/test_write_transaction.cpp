// The scoped write: it holds the file's write lock from its start, ends in a
// Commit or is undone, and keeps the reason of a refusal after undoing it.
#include <chrono>
#include <filesystem>
#include <optional>

#include "framework/database/DatabaseSeams.h"
#include "framework/database/WriteTransaction.h"
#include "tests/database/DatabaseFixture.h"

namespace dbtest {
namespace {

class WriteTransactionTest : public DatabaseTest {
 protected:
  // Another program's locks are waited for briefly, so that a refusal comes soon.
  void SetUp() override { fw::seams::SetDatabaseLockWait(std::chrono::milliseconds(150)); }
  void TearDown() override { fw::seams::SetDatabaseLockWait(std::chrono::milliseconds(0)); }

  // Whether another connection can write now: the write lock is free. What it
  // writes is undone again.
  bool OthersCanWrite() {
    auto other = Open();
    other->SQLExecute("BEGIN IMMEDIATE");
    const bool free = !other->Error();
    other->SQLExecute("ROLLBACK");
    return free;
  }

  // The database is fit for the next write, and that write's Commit is told
  // of nothing that happened before it.
  void ExpectANextWriteGoesInCleanly(fw::SqlDatabase& db, const Entry& e) {
    fw::WriteTransaction next(db);
    ASSERT_TRUE(next.Check()) << next.ErrorMessage();
    db.InsertRecord("PassData", RecordOf(e));
    EXPECT_TRUE(next.Check()) << next.ErrorMessage();
    EXPECT_TRUE(next.Commit()) << next.ErrorMessage();
    EXPECT_FALSE(db.Error()) << db.ErrorMessage();
  }
};

TEST_F(WriteTransactionTest, HoldsTheWriteLockFromItsStartAndCommitsOnRequest) {
  auto db = CreateBook(Letters("a"));
  {
    fw::WriteTransaction write(*db);
    ASSERT_TRUE(write.Check()) << write.ErrorMessage();
    // Before anything is written, no other connection can write: what is read
    // inside the write stays as read.
    EXPECT_FALSE(OthersCanWrite());
    db->InsertRecord("PassData", RecordOf(Letters("b")[0]));
    ASSERT_TRUE(write.Check()) << write.ErrorMessage();
    EXPECT_EQ(AllEntries(*Open()), Letters("a")) << "not visible before the Commit";
    EXPECT_TRUE(write.Commit()) << write.ErrorMessage();
    EXPECT_FALSE(write.Error());
    EXPECT_EQ(write.ErrorMessage(), "");
    // Committed once: a second Commit and the end of the scope change nothing.
    EXPECT_TRUE(write.Commit());
    EXPECT_TRUE(write.Check());
    EXPECT_TRUE(OthersCanWrite());
  }
  EXPECT_EQ(AllEntries(*Open()), Letters("ab"));
}

// Leaving the scope without a Commit, or rolling back on purpose, undoes the
// write and lets go of the lock; neither is a refusal, and the next write is
// told of nothing.
TEST_F(WriteTransactionTest, IsUndoneUnlessCommitted) {
  for (const bool explicit_rollback : {false, true}) {
    SCOPED_TRACE(explicit_rollback ? "an explicit Rollback" : "the scope left");
    std::filesystem::remove(path_);
    auto db = CreateBook(Letters("a"));
    {
      fw::WriteTransaction write(*db);
      db->InsertRecord("PassData", RecordOf(Letters("b")[0]));
      db->SQLExecute("update PassData set PassWord = 'changed'");
      ASSERT_TRUE(write.Check()) << write.ErrorMessage();
      if (explicit_rollback) {
        write.Rollback();
        EXPECT_TRUE(OthersCanWrite()) << "undone at once";
        EXPECT_FALSE(write.Check());
        EXPECT_FALSE(write.Error()) << "a rollback on purpose is no refusal";
        EXPECT_FALSE(write.Commit());
      }
    }
    EXPECT_TRUE(OthersCanWrite());
    EXPECT_EQ(AllEntries(*Open()), Letters("a"));
    ExpectANextWriteGoesInCleanly(*db, Letters("c")[0]);
    EXPECT_EQ(AllEntries(*Open()), Letters("ac"));
  }
}

// A statement the database refuses undoes the whole write at once, before the
// caller tells anyone (nothing stays pending to hold the file for others),
// and the write keeps the database's reason.
TEST_F(WriteTransactionTest, ARefusedStatementUndoesTheWholeWriteAndKeepsTheReason) {
  auto db = CreateBook(Letters("ab"));
  const auto before = Snapshot::Of(path_);
  {
    fw::WriteTransaction write(*db);
    db->InsertRecord("PassData", RecordOf(Letters("c")[0]));
    ASSERT_TRUE(write.Check()) << write.ErrorMessage();
    auto rs = db->SQLSelect("select * from PassData where Site = 'b'");
    rs->Edit();
    rs->Field("Site").SetStringValue("a");
    rs->Update();  // UNIQUE
    EXPECT_FALSE(write.Check());
    EXPECT_TRUE(write.Error());
    EXPECT_NE(write.ErrorMessage().find("UNIQUE"), std::string::npos) << write.ErrorMessage();
    EXPECT_FALSE(write.ErrorIsBusy());
    EXPECT_FALSE(write.ErrorIsDamage());
    // Undone already, inside the scope.
    EXPECT_TRUE(OthersCanWrite());
    EXPECT_EQ(AllEntries(*Open()), Letters("ab"));
    // Refused is over: a Commit stores nothing, even of writes made after it.
    db->InsertRecord("PassData", RecordOf(Letters("d")[0]));
    EXPECT_FALSE(write.Commit());
    EXPECT_NE(write.ErrorMessage().find("UNIQUE"), std::string::npos) << write.ErrorMessage();
    db->Rollback();  // the caller's own stray write
  }
  EXPECT_TRUE(Snapshot::Of(path_) == before);
  ExpectANextWriteGoesInCleanly(*db, Letters("e")[0]);
  EXPECT_EQ(AllEntries(*Open()), Letters("abe"));
}

// The file held by another program: at the start (it holds the write lock),
// or at the Commit (it reads, so the file cannot be written). Either way the
// write is refused as busy, nothing of it stays, and once the other program
// lets go a write goes in without a word about the refusal.
TEST_F(WriteTransactionTest, AFileHeldElsewhereRefusesTheWriteAsBusyAndLeavesNothingPending) {
  struct Case {
    const char* name;
    const char* other_holds;  // run by the other connection before the write
    bool refused_at_begin;
  };
  const Case cases[] = {
      {"held at the start", "BEGIN IMMEDIATE", true},
      {"read during the Commit", "BEGIN; SELECT count(*) FROM PassData", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path_);
    auto db = CreateBook(Letters("a"));
    const auto before = Snapshot::Of(path_);
    auto other = Open();
    other->SQLExecute(c.other_holds);
    ASSERT_FALSE(other->Error()) << other->ErrorMessage();
    {
      fw::WriteTransaction write(*db);
      if (c.refused_at_begin) {
        EXPECT_FALSE(write.Check());
      } else {
        ASSERT_TRUE(write.Check()) << write.ErrorMessage();
        db->InsertRecord("PassData", RecordOf(Letters("b")[0]));
        ASSERT_TRUE(write.Check()) << write.ErrorMessage();
      }
      EXPECT_FALSE(write.Commit());
      EXPECT_TRUE(write.Error());
      EXPECT_TRUE(write.ErrorIsBusy());
      EXPECT_NE(write.ErrorMessage().find("database is locked"), std::string::npos) << write.ErrorMessage();
      other->SQLExecute("ROLLBACK");
      // Nothing of the write holds the file: the other program writes at once.
      EXPECT_TRUE(OthersCanWrite());
    }
    EXPECT_TRUE(Snapshot::Of(path_) == before);
    ExpectANextWriteGoesInCleanly(*db, Letters("c")[0]);
    EXPECT_EQ(AllEntries(*Open()), Letters("ac"));
  }
}

// One write at a time: a write begun while another transaction is open on the
// database (a WriteTransaction, or writes not yet committed) is refused and
// leaves that one alone, whose Commit then stores its writes and reports
// nothing of the refusal.
TEST_F(WriteTransactionTest, ASecondWriteInsideAnOpenOneIsRefusedAndLeavesItAlone) {
  struct Case {
    const char* name;
    bool outer_is_scoped;
  };
  for (const Case& c : {Case{"inside a WriteTransaction", true}, Case{"inside writes not yet committed", false}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path_);
    auto db = CreateBook(Letters("a"));
    std::optional<fw::WriteTransaction> outer;
    if (c.outer_is_scoped) outer.emplace(*db);
    db->InsertRecord("PassData", RecordOf(Letters("b")[0]));
    ASSERT_FALSE(db->Error()) << db->ErrorMessage();
    {
      fw::WriteTransaction inner(*db);
      EXPECT_FALSE(inner.Check());
      EXPECT_TRUE(inner.Error());
      EXPECT_NE(inner.ErrorMessage().find("Another write"), std::string::npos) << inner.ErrorMessage();
      EXPECT_FALSE(inner.Commit());
      inner.Rollback();
    }  // and its end undoes nothing
    EXPECT_TRUE(db->InTransaction());
    db->InsertRecord("PassData", RecordOf(Letters("c")[0]));
    if (outer) {
      EXPECT_TRUE(outer->Check()) << outer->ErrorMessage();
      EXPECT_TRUE(outer->Commit()) << outer->ErrorMessage();
    } else {
      db->Commit();
    }
    EXPECT_FALSE(db->Error()) << db->ErrorMessage();
    EXPECT_EQ(AllEntries(*Open()), Letters("abc"));
  }
}

}  // namespace
}  // namespace dbtest
